#include "polling_worker.h"

#include <cstdint>

#include "logs.h"
#include "protocol.h"
#include "text_utils.h"

namespace lcr {

namespace {

constexpr int kBaud = 9600;
// Short enough that a stop or HOLD is seen at once, long enough to cost nothing.
constexpr std::chrono::milliseconds kCheckPause{20};
constexpr std::chrono::milliseconds kIdlePause{5};

// The port as the log names it: the descriptor, or all 32 bits set for none.
std::string PortLogText(PortHandle handle) {
    const auto value = handle == kInvalidPort ? UINT32_MAX : static_cast<std::uint32_t>(handle);
    return "串口" + std::to_string(value);
}

// gPortIdle is set and the lock left on every way out of an exchange.
struct IdleOnExit {
    ~IdleOnExit() { gPortIdle = true; }
};

}  // namespace

TsmThread::TsmThread(std::string port, ReadingSink* sink) : Fcom(std::move(port)), mSink(sink) {
    mOpen = OpenCommPort(Fcom, kBaud);
    for (int attempt = 1; attempt < kOpenAttempts && !mOpen.ok(); ++attempt) {
        WriteLog(PortLogText(mOpen.handle));
        mOpen = OpenCommPort(Fcom, kBaud);
    }
    WriteLog(PortLogText(mOpen.handle));
    mycomm = mOpen.handle;
}

TsmThread::~TsmThread() {
    mQuit = true;
    if (mThread.joinable()) {
        mThread.join();
    }
    closePort();
    TsmThread* self = this;
    gPortThread.compare_exchange_strong(self, nullptr);
}

void TsmThread::start() {
    if (!portOpen() || mThread.joinable()) {
        return;
    }
    mRunning = true;
    mThread = std::thread(&TsmThread::Execute, this);
}

std::string TsmThread::send(std::string_view sdata) {
    std::lock_guard lock(gPortLock);
    IdleOnExit idle;  // destroyed before the lock is left

    if (mycomm == kInvalidPort) {
        WriteLog("send bad.");
        return {};
    }
    // A reply that came after its limit must not pass for this one's.
    if (!DiscardInput(mycomm)) {
        markVanished();
        return {};
    }
    switch (WriteAll(mycomm, sdata)) {
        case WriteStatus::Ok:
            break;
        case WriteStatus::HungUp:
            markVanished();
            return {};
        case WriteStatus::Failed:
            WriteLog("send bad.");
            return {};
    }
    const ReadResult reply = ReadReply(mycomm, kReplySeconds);
    if (reply.status == ReadStatus::HungUp) {
        markVanished();
        return {};
    }
    if (reply.dropped > 0) {
        WriteLog("reply too long: " + std::to_string(reply.dropped) + " bytes dropped");
    }
    if (!reply.partial.empty()) {
        // Never shown as a reply, but kept for whoever reads the log.
        WriteLog("no line end: " + TrimText(reply.partial));
    }
    return TrimText(reply.text);
}

void TsmThread::setSend3(std::string command) {
    std::lock_guard lock(mSend3Lock);
    Send3 = std::move(command);
}

std::string TsmThread::send3() const {
    std::lock_guard lock(mSend3Lock);
    return Send3;
}

bool TsmThread::keepPolling() const {
    return !gStopPolling && !mQuit && !mVanished;
}

bool TsmThread::pauseUnlessStopped(std::chrono::milliseconds pause) const {
    std::this_thread::sleep_for(pause);
    return keepPolling();
}

void TsmThread::Execute() {
    using Clock = std::chrono::steady_clock;
    auto cycleEnd = Clock::now();
    while (keepPolling()) {
        const auto due = cycleEnd + kCycleInterval;
        const auto now = Clock::now();
        if (gHoldOn) {
            pauseUnlessStopped(kCheckPause);
            continue;
        }
        if (now <= due) {
            pauseUnlessStopped(
                std::min(kCheckPause, std::chrono::ceil<std::chrono::milliseconds>(
                                          due - now + std::chrono::milliseconds(1))));
            continue;
        }
        pollOnce(cycleEnd);
    }
    endPolling();
}

// One cycle: the reading, its display and logs, and the recorded value while
// a recording mode is on. `cycleEnd` is left alone after a first error reply,
// so the next query follows at once; a meter that keeps answering with errors
// is asked at the normal pace, not as fast as it can answer.
void TsmThread::pollOnce(std::chrono::steady_clock::time_point& cycleEnd) {
    const auto waitIdle = [this] { return pauseUnlessStopped(kIdlePause); };
    if (!WaitForPortIdle(waitIdle)) {
        return;
    }
    const std::string Tmpdata = Exchange(*this, cmd::kFetch);
    // Logged also when a stop came during the exchange: the meter did answer.
    if (!mVanished) {
        WriteLog(Tmpdata);
    }
    if (!keepPolling()) {
        return;
    }
    if (IsErrorReply(Tmpdata)) {
        if (++mErrorsInRow >= kErrorsBeforePacing) {
            cycleEnd = std::chrono::steady_clock::now();
        }
        return;
    }
    mErrorsInRow = 0;
    const ReadingParts parts = GetPV(Tmpdata);
    if (mSink != nullptr) {
        mSink->readingArrived(parts);
    }
    WriteLog(ReadingLogLine(parts), kReadingLogSuffix);
    if (const std::string extra = send3(); !extra.empty() && WaitForPortIdle(waitIdle)) {
        // Shown beside the reading, never logged.
        const std::string recorded = Exchange(*this, extra);
        if (mSink != nullptr && keepPolling()) {
            mSink->recordedValueArrived(recorded);
        }
    }
    cycleEnd = std::chrono::steady_clock::now();
}

void TsmThread::closePort() {
    std::lock_guard lock(gPortLock);
    CloseCommPort(mycomm);
    mycomm = kInvalidPort;
}

void TsmThread::endPolling() {
    if (mVanished) {
        // The worker stays published, so senders keep getting their empty
        // replies at once until the operator disconnects.
        mRunning = false;
        if (mSink != nullptr) {
            mSink->portLost();
        }
        return;
    }
    closePort();
    mRunning = false;
    TsmThread* self = this;
    gPortThread.compare_exchange_strong(self, nullptr);
}

// Called with gPortLock held.
void TsmThread::markVanished() {
    if (!mVanished.exchange(true)) {
        WriteLog("port lost: " + Fcom);
    }
    CloseCommPort(mycomm);
    mycomm = kInvalidPort;
}

}  // namespace lcr
