// The logging loop: connect as the window does, make the settings, poll
// "FETCH:INT?" at the interval, write each reading, wait for a lost meter to
// come back, and return the meter to local control at the end.
#pragma once

#include <memory>
#include <string>

#include "console.h"
#include "log_rows.h"
#include "options.h"
#include "row_output.h"
#include "stop_signal.h"

namespace lcr {
class TsmThread;
}

namespace lcr::logger {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

class LoggingSession {
  public:
    // `device` is what `options.port` resolved to; both name it in messages.
    LoggingSession(const LogOptions& options, std::string device, RowOutput& output,
                   Console& console, const StopSignal& stop);
    ~LoggingSession();
    LoggingSession(const LoggingSession&) = delete;
    LoggingSession& operator=(const LoggingSession&) = delete;

    // Runs until the count, the duration, a stop request or a fault; the exit status.
    int run();

  private:
    enum class Connect { Connected, Lost, NoIdentification, Refused };

    bool openPort();
    Connect connect();
    // False when the device vanished during the exchange.
    bool exchange(std::string_view command, std::string& reply);
    int poll();
    // After a loss: the lost row, then waiting for the device to come back
    // and connecting again. False when the run ends instead (see mExit).
    bool recoverFromLoss();
    bool waitForReturn();
    void reportNoIdentification();
    void reportRefusal();
    void sendLocal();
    std::string portText() const;

    const LogOptions& mOptions;
    std::string mDevice;
    RowOutput& mOutput;
    Console& mConsole;
    const StopSignal& mStop;

    std::unique_ptr<TsmThread> mWorker;
    MeterIdentity mMeter;
    std::string mIdentifyReply;  // the last "*IDN?" reply that identified nothing
    std::string mRefused;        // the setting the meter refused, and its reply
    std::string mRefusalReply;
    long mReadings = 0;
    int mExit = kExitOk;
};

}  // namespace lcr::logger
