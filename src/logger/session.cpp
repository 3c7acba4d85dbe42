/*
 * Runs one logging session through a TsmThread worker. run() opens the port, then connects:
 * remote, measurement page and identification, then each --set. After that poll() fetches one
 * reading per interval and hands each row to RowOutput. When the device vanishes,
 * recoverFromLoss() writes a lost row and, if reconnecting is allowed, waitForReturn() reopens and
 * reconnects once a second until a stop request comes. mExit carries the exit status out of those
 * paths. A normal end, a refused setting or a failed write in poll() calls sendLocal() while the
 * port can still be used.
 */
#include "session.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "permission_advice.h"
#include "polling_worker.h"
#include "protocol.h"

namespace lcr::logger {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// How often a lost device's path is looked for.
constexpr auto kReturnCheck = 1s;

// lcrdesk-log speaks English only (the window's language 1).
constexpr int kEnglish = 1;

// What the operator can do about a port that would not open: for permission
// the window's advice, on lines of its own.
std::string OpenHint(PortError error, const std::string& device) {
    switch (error) {
        case PortError::PermissionDenied: {
            DeviceAccess access = ProbeDeviceAccess(device);
            // The probed group name goes through PrintableText before it appears in the advice.
            access.group = PrintableText(access.group);
            return "\n" + PermissionAdvice(access, kEnglish);
        }
        case PortError::NotFound:
            return "; --list-ports shows the ports there are";
        case PortError::Busy:
            return "; another program holds it";
        case PortError::NotATerminal:
            return "; it is no serial device";
        // These get no hint; only the reason text is shown.
        case PortError::None:
        case PortError::Other:
            break;
    }
    return {};
}

bool PathExists(const std::string& path) {
    std::error_code ec;
    // The error_code overload keeps a failed check from throwing, and such a failure counts as the
    // path being absent.
    return std::filesystem::exists(path, ec);
}

}  // namespace

LoggingSession::LoggingSession(const LogOptions& options, std::string device, RowOutput& output,
                               Console& console, const StopSignal& stop)
    : mOptions(options),
      mDevice(std::move(device)),
      mOutput(output),
      mConsole(console),
      mStop(stop) {}

LoggingSession::~LoggingSession() = default;

int LoggingSession::run() {
    if (!openPort()) {
        const PortOpenResult& open = mWorker->openResult();
        mConsole.error("cannot open " + portText() + ": " + open.reason +
                       OpenHint(open.error, mDevice));
        // A port that will not open ends with the usage status (2), not the failure status.
        return kExitUsage;
    }
    switch (connect()) {
        case Connect::Connected:
            mConsole.note("logging " + PrintableText(mMeter.model) + " (serial " +
                          PrintableText(mMeter.serial) + ") on " + portText());
            break;
        case Connect::Lost:
            // A loss during the first connect is handled as one during polling: a lost row, then a
            // wait for the device if reconnecting is allowed.
            if (!recoverFromLoss()) {
                return mExit;
            }
            break;
        case Connect::NoIdentification:
            reportNoIdentification();
            return kExitFailure;
        case Connect::Refused:
            reportRefusal();
            sendLocal();
            return kExitFailure;
    }
    return poll();
}

bool LoggingSession::openPort() {
    // Each open makes a new worker, and the assignment destroys any earlier one.
    mWorker = std::make_unique<TsmThread>(mDevice, nullptr);
    return mWorker->portOpen();
}

bool LoggingSession::exchange(std::string_view command, std::string& reply) {
    reply = Exchange(*mWorker, command);
    // Only a vanished device fails here; whether an empty reply or an error reply is acceptable is
    // left to the caller.
    return !mWorker->vanished();
}

// The window's connect sequence, then the settings in the order given.
LoggingSession::Connect LoggingSession::connect() {
    std::string reply;
    // Short-circuit: the first exchange that loses the device stops the sequence, and on success
    // reply holds the identification answer.
    if (!exchange(cmd::kRemote, reply) || !exchange(cmd::kMeasPage, reply) ||
        !exchange(cmd::kIdentify, reply)) {
        return Connect::Lost;
    }
    const Identification id = ParseIdentification(reply);
    // A missing or empty model counts as no identification; the raw reply is kept for the message.
    if (!id.model || id.model->empty()) {
        mIdentifyReply = reply;
        return Connect::NoIdentification;
    }
    mMeter = {*id.model, id.serial.value_or("")};
    for (const Setting& setting : mOptions.settings) {
        if (!exchange(setting.command, reply)) {
            return Connect::Lost;
        }
        // An empty reply counts as a refusal, just like one that IsErrorReply flags; the first
        // refused setting stops the ones after it.
        if (reply.empty() || IsErrorReply(reply)) {
            mRefused = setting.argument;
            mRefusalReply = reply;
            return Connect::Refused;
        }
    }
    return Connect::Connected;
}

int LoggingSession::poll() {
    const auto start = Clock::now();
    // Without --duration the end is time_point::max, so only the count, a stop request or a fault
    // ends the loop.
    const auto end = mOptions.duration ? start + *mOptions.duration : Clock::time_point::max();
    auto next = start;
    // Example: interval 500 ms, duration 1200 ms gives readings at 0, 500 and 1000 ms; the next
    // one is due at 1500, so the wait stops at 1200, and the clock check then ends the loop.
    while (!mStop.waitUntil(std::min(next, end)) && Clock::now() < end) {
        std::string reply;
        if (!exchange(cmd::kFetch, reply)) {
            if (!recoverFromLoss()) {
                return mExit;
            }
            // After a reconnect the next reading is taken at once, without waiting out an
            // interval.
            next = Clock::now();
            continue;
        }
        const LogRow row = RowFromReply(reply, mMeter, std::chrono::system_clock::now());
        if (!mOutput.write(row)) {
            mConsole.error(mOutput.error());
            sendLocal();
            return kExitFailure;
        }
        ++mReadings;
        mConsole.progress(mReadings, std::chrono::duration<double>(Clock::now() - start).count(),
                          row);
        if (mOptions.count && mReadings >= *mOptions.count) {
            break;
        }
        // A fixed pace; after a stall (a slow reply) the next reading follows
        // at once instead of a burst catching up.
        next = std::max(next + mOptions.interval, Clock::now());
    }
    sendLocal();
    mConsole.finishProgress();
    mConsole.note(std::to_string(mReadings) + " readings");
    return kExitOk;
}

bool LoggingSession::recoverFromLoss() {
    // The lost row marks the gap in the output before any reconnect attempt; if it cannot be
    // written, the run ends with the write failure.
    if (!mOutput.write(LostRow(mMeter, std::chrono::system_clock::now()))) {
        mConsole.error(mOutput.error());
        mExit = kExitFailure;
        return false;
    }
    // The worker for the vanished device is dropped before the wait begins.
    mWorker.reset();
    if (!mOptions.reconnect) {
        mConsole.error("lost the meter on " + portText());
        mExit = kExitFailure;
        return false;
    }
    mConsole.note("lost the meter on " + portText() + "; waiting for it to come back");
    return waitForReturn();
}

bool LoggingSession::waitForReturn() {
    bool toldSilent = false;
    for (;;) {
        // A stop request during the one-second wait ends the run with success.
        if (mStop.waitUntil(Clock::now() + kReturnCheck)) {
            mExit = kExitOk;
            return false;
        }
        // A missing path is not even opened; after a failed open the worker is dropped and the
        // next wait follows.
        if (!PathExists(mDevice) || !openPort()) {
            mWorker.reset();
            continue;
        }
        switch (connect()) {
            case Connect::Connected:
                mConsole.note("reconnected to " + PrintableText(mMeter.model) + " (serial " +
                              PrintableText(mMeter.serial) + ") on " + portText());
                return true;
            case Connect::Lost:
                break;
            case Connect::NoIdentification:
                // Reported only once, because this loop may retry every second for a long time.
                if (!toldSilent) {
                    mConsole.note(portText() + " is back but sends no identification yet");
                    toldSilent = true;
                }
                break;
            case Connect::Refused:
                // A refused setting after a reconnect ends the run, just as it does at start.
                reportRefusal();
                sendLocal();
                mExit = kExitFailure;
                return false;
        }
        // Lost or still silent: drop this worker and try again after the next wait.
        mWorker.reset();
    }
}

void LoggingSession::reportNoIdentification() {
    const std::string query = "\"" + std::string(cmd::kIdentify) + "\"";
    if (mIdentifyReply.empty()) {
        // An empty reply is reported as no answer within TsmThread's reply time.
        mConsole.error("no reply to " + query + " from " + portText() + " within " +
                       std::to_string(TsmThread::kReplySeconds) +
                       " s; is the meter switched on and connected?");
    } else {
        mConsole.error(portText() + " answered " + query + " with '" +
                       PrintableText(mIdentifyReply) + "', which identifies no meter");
    }
}

void LoggingSession::reportRefusal() {
    mConsole.error("the meter refused --set " + PrintableText(mRefused) + " (" +
                   (mRefusalReply.empty() ? std::string("no reply")
                                          : "'" + PrintableText(mRefusalReply) + "'") +
                   ")");
}

void LoggingSession::sendLocal() {
    // Skipped when there is no worker, its port is closed or its device vanished.
    if (mWorker && mWorker->portOpen() && !mWorker->vanished()) {
        std::string reply;
        exchange(cmd::kLocal, reply);
    }
}

std::string LoggingSession::portText() const {
    const std::string device = PrintableText(mDevice);
    // Example: a bare ttyUSB0 that resolved to /dev/ttyUSB0 prints as "ttyUSB0 (/dev/ttyUSB0)"; a
    // port given as the full path prints once.
    return mOptions.port == mDevice ? device : PrintableText(mOptions.port) + " (" + device + ")";
}

}  // namespace lcr::logger
