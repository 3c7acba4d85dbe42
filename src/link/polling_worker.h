// The polling worker: owns the port, carries out every command exchange and
// polls the meter's reading about twice a second on its own thread.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "reading.h"
#include "serial_port.h"
#include "shared_state.h"

namespace lcr {

// Receives the worker's news on the worker's thread; an implementation hands
// it on to its own thread (the window queues it to the user-interface thread).
class ReadingSink {
  public:
    virtual ~ReadingSink() = default;
    virtual void readingArrived(const ReadingParts& parts) = 0;
    // The reply to the recording mode's query of the cycle, after its reading.
    virtual void recordedValueArrived(const std::string& /*reply*/) {}
    // The device vanished; polling has ended and every exchange now returns at once.
    virtual void portLost() = 0;
};

class TsmThread {
  public:
    static constexpr int kOpenAttempts = 6;
    static constexpr int kReplySeconds = 3;
    static constexpr std::chrono::milliseconds kCycleInterval{500};
    // Error replies in a row after which the cycle interval applies again.
    static constexpr int kErrorsBeforePacing = 2;

    // Opens the port (up to six attempts, each logged). The loop does not run
    // until start(). `sink` may be null and must outlive the worker.
    TsmThread(std::string port, ReadingSink* sink);
    // Stops and joins the loop if it runs, closes the port and clears
    // gPortThread when it points here.
    ~TsmThread();
    TsmThread(const TsmThread&) = delete;
    TsmThread& operator=(const TsmThread&) = delete;

    const std::string& portName() const { return Fcom; }
    bool portOpen() const { return mOpen.ok(); }
    const PortOpenResult& openResult() const { return mOpen; }

    // Starts the polling loop; only for a worker whose port is open.
    void start();
    // Ends the polling loop at its next look at its flags (a reading under way
    // is finished first) and leaves the port open and the worker published,
    // for a last exchange before the worker is destroyed.
    void stopPolling();
    // The exchange under way, and any exchange waiting for the port now, ends
    // at once with an empty reply, its reply no longer awaited. Later
    // exchanges are not affected. Safe from any thread.
    void abandonExchange();
    // True while the loop runs; false before start() and once it has ended
    // (stop request or vanished device).
    bool running() const { return mRunning.load(); }
    bool vanished() const { return mVanished.load(); }

    // One command exchange; `sdata` is the command with its final line feed.
    // Returns the trimmed reply, empty when none came.
    std::string send(std::string_view sdata);

    // The extra query of every cycle (without its line feed) while a
    // recording mode is on; empty for none.
    void setSend3(std::string command);

  private:
    void Execute();
    bool keepPolling() const;
    bool waitForPortIdle() const;
    void pollOnce(std::chrono::steady_clock::time_point& cycleEnd);
    bool wasAbandoned(unsigned ticket);
    std::string send3() const;
    void closePort();
    void endPolling();
    void markVanished();

    std::string Fcom;  // port name
    PortOpenResult mOpen;
    PortHandle mycomm = kInvalidPort;  // guarded by gPortLock once the loop runs
    ReadingSink* mSink;

    mutable std::mutex mSend3Lock;
    std::string Send3;

    int mErrorsInRow = 0;  // the polling thread's own

    std::atomic<bool> mRunning{false};
    std::atomic<bool> mVanished{false};
    std::atomic<bool> mQuit{false};  // the owner's stop, independent of gStopPolling
    // abandonExchange() counts up here and makes this eventfd readable, which
    // ends the wait for a reply; -1 if it could not be made.
    std::atomic<unsigned> mAbandoned{0};
    int mAbandonFd = -1;
    std::thread mThread;
};

}  // namespace lcr
