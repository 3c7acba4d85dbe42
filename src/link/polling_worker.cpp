#include "polling_worker.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

#include "logs.h"
#include "protocol.h"
#include "text_utils.h"

namespace lcr {

namespace {

constexpr int kBaud = 9600;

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

TsmThread::TsmThread(std::string port, ReadingSink* sink)
    : Fcom(std::move(port)), mSink(sink), mAbandonFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
    mOpen = OpenCommPort(Fcom, kBaud);
    for (int attempt = 1; attempt < kOpenAttempts && !mOpen.ok(); ++attempt) {
        WriteLog(PortLogText(mOpen.handle));
        mOpen = OpenCommPort(Fcom, kBaud);
    }
    WriteLog(PortLogText(mOpen.handle));
    mycomm = mOpen.handle;
}

TsmThread::~TsmThread() {
    stopPolling();
    if (mThread.joinable()) {
        mThread.join();
    }
    closePort();
    if (mAbandonFd >= 0) {
        ::close(mAbandonFd);
    }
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

void TsmThread::stopPolling() {
    mQuit = true;
    WakeSleepers();
}

void TsmThread::abandonExchange() {
    ++mAbandoned;
    if (mAbandonFd >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(mAbandonFd, &one, sizeof one);
    }
}

// Called with gPortLock held, before the exchange writes anything. Clears the
// wake-up of an earlier abandonment first, so that one coming later still
// ends this exchange's wait for its reply.
bool TsmThread::wasAbandoned(unsigned ticket) {
    if (mAbandonFd >= 0) {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t got = ::read(mAbandonFd, &count, sizeof count);
    }
    return mAbandoned != ticket;
}

std::string TsmThread::send(std::string_view sdata) {
    const unsigned ticket = mAbandoned;
    std::lock_guard lock(gPortLock);
    IdleOnExit idle;  // destroyed before the lock is left

    if (wasAbandoned(ticket)) {
        return {};
    }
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
    const ReadResult reply = ReadReply(mycomm, kReplySeconds, mAbandonFd);
    if (reply.status == ReadStatus::HungUp) {
        markVanished();
        return {};
    }
    if (reply.status == ReadStatus::Abandoned) {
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

// Sleeps until the run's first exchange has ended; false when polling ends first.
bool TsmThread::waitForPortIdle() const {
    return WaitForPortIdle([this] {
        SleepUntil([this] { return gPortIdle || !keepPolling(); });
        return keepPolling();
    });
}

// Sleeps until the next cycle is due, HOLD ends or polling ends: every change
// of those flags wakes it, so it looks at nothing in between.
void TsmThread::Execute() {
    using Clock = std::chrono::steady_clock;
    auto cycleEnd = Clock::now();
    while (keepPolling()) {
        if (gHoldOn) {
            SleepUntil([this] { return !gHoldOn || !keepPolling(); });
            continue;
        }
        // A cycle starts only when more than the interval has passed.
        const auto due = cycleEnd + kCycleInterval;
        if (Clock::now() <= due) {
            SleepUntil(due + std::chrono::milliseconds(1), [this] { return !keepPolling(); });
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
    if (!waitForPortIdle()) {
        return;
    }
    const std::string Tmpdata = Exchange(*this, cmd::kFetch);
    const bool stopping = !keepPolling();
    const bool error = IsErrorReply(Tmpdata);
    ReadingParts parts;
    if (!stopping && !error) {
        parts = GetPV(Tmpdata);
        if (mSink != nullptr) {
            mSink->readingArrived(parts);
        }
    }
    // Only now, so that a slow disk never delays the display.
    if (!mVanished) {
        WriteLog(Tmpdata);
    }
    if (stopping) {
        return;
    }
    if (error) {
        if (++mErrorsInRow >= kErrorsBeforePacing) {
            cycleEnd = std::chrono::steady_clock::now();
        }
        return;
    }
    mErrorsInRow = 0;
    WriteLog(ReadingLogLine(parts), kReadingLogSuffix);
    if (const std::string extra = send3(); !extra.empty() && waitForPortIdle()) {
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
        // replies at once until the window lets it go.
        mRunning = false;
        if (mSink != nullptr) {
            mSink->portLost();
        }
        return;
    }
    if (!gStopPolling) {
        // The owner's stop: the port stays open for a last exchange.
        mRunning = false;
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
    WakeSleepers();  // the polling loop ends at once, even under HOLD
}

}  // namespace lcr
