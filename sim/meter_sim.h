// A simulated LCR meter: the command set with its state, and readings computed
// from a simulated component. Used in-process by the tests and by lcrdesk-sim.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace lcr::sim {

enum class ComponentKind { Resistor, Capacitor, Inductor };

struct Component {
    ComponentKind kind = ComponentKind::Resistor;
    double value = 1000.0;  // ohms, farads or henries
    double seriesR = 0.0;   // ESR of a capacitor, winding resistance of an inductor
};

struct MeterOptions {
    std::string model = "QM713";  // one of the seven identification texts
    Component component;
    std::string lineEnd = "\r\n";              // or "\n"
    std::chrono::milliseconds replyDelay{0};   // before each reply
    std::size_t chunkSize = 0;                 // >0: replies written in chunks of this size
    std::chrono::milliseconds chunkGap{20};    // pause between chunks
    bool silent = false;                       // never answers
    int cmdErrEvery = 0;                       // >0: every Nth reading answered "cmd err"
    std::chrono::milliseconds vanishAfter{0};  // >0: closes its end after this time
    bool pace = false;                         // 9600-baud wire time for every byte
    unsigned seed = 1;                         // noise generator
    std::string traceFile;                     // non-empty: every command line appended here
    bool keepTrace = true;  // false: commands() and received() stay empty (long runs)
    // Parts put on the leads in turn, each for `partTime`, with the leads open
    // for `openTime` after it; after the last part the tray starts again.
    // Empty: `component` stays on the leads.
    std::vector<Component> tray;
    std::chrono::milliseconds partTime{3000};
    std::chrono::milliseconds openTime{1000};
    // The clock the tray runs on (tests step their own); the steady clock when empty.
    std::function<std::chrono::steady_clock::time_point()> clock;
};

// The seven identification texts the meter family uses. Any other model text
// makes a meter that accepts every level and frequency and has a bias.
const std::vector<std::string>& KnownModels();

// The meter's logic without any I/O: one command line in, one reply out.
class Meter {
  public:
    explicit Meter(MeterOptions options);
    ~Meter();
    // `line` is the command without its line end. Returns the reply without a
    // line end; an empty string means the meter stays silent.
    std::string handle(std::string_view line);

  private:
    struct State;
    std::unique_ptr<State> d;
};

// A pseudo-terminal pair in raw mode with echo off. The slave stays open for
// the pair's life, so the master never sees a hang-up between a client's opens.
class PtyPair {
  public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    int master() const { return mMaster; }
    const std::string& slavePath() const { return mSlavePath; }
    // Closes the master: clients see a hang-up, unread bytes are lost.
    void closeMaster();

  private:
    int mMaster = -1;
    int mSlave = -1;
    std::string mSlavePath;
};

// A Meter answering on a PtyPair from its own thread.
class PtyMeter {
  public:
    explicit PtyMeter(MeterOptions options);
    ~PtyMeter();  // stops and joins its thread
    PtyMeter(const PtyMeter&) = delete;
    PtyMeter& operator=(const PtyMeter&) = delete;

    const std::string& slavePath() const;

    // Every command line received, without its line feed, byte for byte (a
    // carriage return before the line feed stays; the meter itself ignores it).
    std::vector<std::string> commands() const;
    // Every byte received, exactly.
    std::string received() const;
    void clearTrace();
    // Waits until `pred(commands())` holds or `timeout` passes.
    bool waitFor(const std::function<bool(const std::vector<std::string>&)>& pred,
                 std::chrono::milliseconds timeout) const;

    // Run-time changes for tests (thread-safe), applied from the next command
    // line on. Lines are matched without a carriage return; a line that is
    // ignored, answered by a fixed reply or sent to a silent meter does not
    // reach the meter's logic, so it changes no setting.
    void setSilent(bool silent);
    void setIgnored(std::set<std::string> commands);        // these command lines get no reply
    void setReply(std::string command, std::string reply);  // this reply instead of the meter's
    // Exactly these bytes, no line end added: a faulty or hostile device.
    void setRawReply(std::string command, std::string bytes);
    void setReplyDelay(std::chrono::milliseconds delay);
    // Closes the master at once, as an unplugged adapter.
    void vanish();
    bool vanished() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace lcr::sim
