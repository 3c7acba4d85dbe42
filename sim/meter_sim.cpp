/*
 * Simulates a component meter that answers text commands. Meter forwards each line to its State,
 * whose handle splits it into a header and an argument, matches the header against a command table
 * by SCPI keyword rules and runs that row's handler. Handlers check arguments against the chosen
 * model's levels, frequencies and bias, store settings in State, and reply exec success, exec err
 * or cmd err. A fetch builds a MeasureSetup from those settings and picks the part between the
 * leads, either a fixed component or a tray that cycles by the clock. It then adds Gaussian noise
 * scaled by the speed, subtracts the relative reference, feeds the recorder and formats the
 * reading.
 */
#include "meter_sim.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <random>

#include "measurement.h"
#include "si_text.h"

namespace lcr::sim {

namespace {

// The three status replies. exec success means the command was carried out and exec err means a
// known command was refused. cmd err covers an unknown header, a wrong argument count and an
// injected fetch failure.
constexpr std::string_view kExecSuccess = "exec success";
constexpr std::string_view kExecErr = "exec err";
constexpr std::string_view kCmdErr = "cmd err";

// ---- Models: which levels, frequencies and bias each one offers ----

struct ModelInfo {
    std::string name;
    std::vector<int> levelsMv;     // empty: any level from kMinLevelMv to kMaxLevelMv
    std::vector<int> frequencies;  // hertz; empty: any from kMinHertz to kMaxHertz
    // Whether the model offers a DC bias; without it, both the bias query and the bias setting
    // fail.
    bool bias = true;
};

constexpr int kMinLevelMv = 100;
constexpr int kMaxLevelMv = 2000;
constexpr int kMinHertz = 10;
constexpr int kMaxHertz = 100000;
constexpr int kMaxBiasMv = 1500;

// Built once on first use; ModelFor matches its names exactly, and KnownModels lists them in this
// order.
const std::vector<ModelInfo>& ModelTable() {
    static const std::vector<int> fourFrequencies{100, 120, 1000, 10000};
    static const std::vector<int> sixFrequencies{100, 120, 1000, 10000, 40000, 100000};
    static const std::vector<int> fourLevels{100, 300, 600, 1000};
    static const std::vector<ModelInfo> table{
        {"QM710", {300, 600}, sixFrequencies, false},
        {"QM710B", {600}, fourFrequencies, false},
        {"QM711", fourLevels, fourFrequencies, true},
        {"QM712", fourLevels, sixFrequencies, true},
        {"QM713", {}, {}, true},
        {"HALDEN 6180", {300, 600}, sixFrequencies, false},
        {"HALDEN 6182", {}, {}, true},
    };
    return table;
}

ModelInfo ModelFor(const std::string& name) {
    for (const ModelInfo& model : ModelTable()) {
        if (model.name == name) {
            return model;
        }
    }
    // An unknown model name gets free level and frequency ranges and a bias, like the
    // free-frequency models.
    return {name, {}, {}, true};
}

bool Offers(const std::vector<int>& choices, int value, int low, int high) {
    if (choices.empty()) {
        // An empty list means the inclusive range, so 10 and 100000 Hz are both accepted on a free
        // model.
        return value >= low && value <= high;
    }
    return std::find(choices.begin(), choices.end(), value) != choices.end();
}

// The models with a fixed frequency list answer in the form of their list
// entries without "Hz" ("1k" for the entry "1kHz"); the free-frequency models
// answer plain hertz.
std::string FrequencyReply(const ModelInfo& model, int hertz) {
    // Example: on a listed model, 120 replies 120 and 10000 replies 10k, while a free model
    // replies 10000.
    if (model.frequencies.empty() || hertz < 1000) {
        return std::to_string(hertz);
    }
    return std::to_string(hertz / 1000) + "k";
}

// ---- SCPI keywords: "FREQuency" is matched as FREQ or FREQUENCY, any case ----

std::string Upper(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return out;
}

// Keeps every character that is not lowercase, so FREQuency gives FREQ, MEDium gives MED, and
// *IDN? stays whole.
std::string ShortForm(std::string_view mnemonic) {
    std::string out;
    for (char c : mnemonic) {
        if (!std::islower(static_cast<unsigned char>(c))) {
            out += c;
        }
    }
    return out;
}

bool WordIs(std::string_view word, std::string_view mnemonic) {
    const std::string upper = Upper(word);
    // An all-uppercase mnemonic such as AUTO has a short form equal to its long one, so only that
    // spelling matches, in any case.
    return upper == Upper(mnemonic) || upper == ShortForm(mnemonic);
}

// Splits at every colon, so a header with no colon is one part and an empty header is one empty
// part.
std::vector<std::string_view> SplitAtColons(std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t colon = text.find(':', start);
        // When no colon remains, colon - start is huge, so substr takes the rest of the text.
        parts.push_back(text.substr(start, colon - start));
        if (colon == std::string_view::npos) {
            return parts;
        }
        start = colon + 1;
    }
}

bool HeaderMatches(std::string_view header, std::string_view pattern) {
    const auto given = SplitAtColons(header);
    const auto wanted = SplitAtColons(pattern);
    // Part counts must agree, so FREQ alone never matches FREQuency:CW.
    if (given.size() != wanted.size()) {
        return false;
    }
    for (std::size_t i = 0; i < given.size(); ++i) {
        if (!WordIs(given[i], wanted[i])) {
            return false;
        }
    }
    return true;
}

std::string_view TrimBlanks(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::optional<int> WholeNumber(std::string_view text) {
    const auto number = ParseSiNumber(text);
    // Accepts only values within 1e-9 of an integer and at most 1e9 in magnitude, which keeps the
    // rounded value inside int.
    if (!number || std::fabs(*number - std::round(*number)) > 1e-9 || std::fabs(*number) > 1e9) {
        return std::nullopt;
    }
    return static_cast<int>(std::lround(*number));
}

// The canonical word of `arg` among `words`, matched as SCPI matches keywords.
std::optional<std::string> Choice(std::string_view arg,
                                  std::initializer_list<std::string_view> words) {
    for (std::string_view word : words) {
        if (WordIs(arg, word)) {
            // Returns the uppercased table word, not the argument: MED, medium and MEDium all come
            // back as MEDIUM.
            return Upper(word);
        }
    }
    return std::nullopt;
}

std::optional<bool> OnOff(std::string_view arg) {
    // The digits must match exactly, while ON and OFF match in any case.
    if (arg == "1" || WordIs(arg, "ON")) {
        return true;
    }
    if (arg == "0" || WordIs(arg, "OFF")) {
        return false;
    }
    return std::nullopt;
}

// ---- Recording of the maximum, minimum or average primary value ----

enum class RecordMode { Off, Max, Min, Avg };

// Keeps the maximum, minimum or running mean of the primary value over fetched readings. add has
// no effect until start sets a mode, and stop clears everything.
class Recorder {
  public:
    RecordMode mode() const { return mMode; }

    // Resets before counting the first reading, so a new start never mixes with an earlier
    // recording.
    void start(RecordMode mode, const Reading& first) {
        mMode = mode;
        reset();
        add(first);
    }
    void stop() {
        mMode = RecordMode::Off;
        reset();
    }
    void add(const Reading& reading) {
        if (mMode == RecordMode::Off) {
            return;
        }
        // The latest reading is kept even when it is OL, so value can still return something while
        // nothing valid has been recorded.
        mLast = reading;
        if (!reading.primary.number) {
            return;  // an OL reading has no value to record
        }
        if (mKept && mKept->primaryName != reading.primaryName) {
            reset();  // another quantity: recording starts afresh
        }
        const double value = *reading.primary.number;
        mSum += value;
        ++mCount;
        // On Avg, every valid reading replaces the kept one, so value reports the latest names
        // with the mean. mKept only ever holds readings with a number, so the comparisons can
        // dereference it.
        if (!mKept || mMode == RecordMode::Avg ||
            (mMode == RecordMode::Max && value > *mKept->primary.number) ||
            (mMode == RecordMode::Min && value < *mKept->primary.number)) {
            mKept = reading;
        }
    }
    // The recorded reading: the extreme one, or the latest with the mean as its primary.
    Reading value() const {
        // With no valid reading recorded yet, this is the last reading seen, possibly OL.
        if (!mKept) {
            return mLast;
        }
        Reading out = *mKept;
        if (mMode == RecordMode::Avg) {
            // Example: valid primaries 10 and 12 give a mean of 11 in the returned reading.
            out.primary.number = mSum / mCount;
        }
        return out;
    }

  private:
    void reset() {
        mKept.reset();
        mSum = 0.0;
        mCount = 0;
    }

    RecordMode mMode = RecordMode::Off;
    std::optional<Reading> mKept;
    Reading mLast;
    double mSum = 0.0;
    int mCount = 0;
};

enum class Speed { Fast, Medium, Slow };

// A relative standard deviation of the magnitude: Fast 1e-4, Medium 3e-5, Slow 1e-5. The same
// figures, in radians, apply to the phase.
double NoiseFor(Speed speed) {
    switch (speed) {
        case Speed::Medium:
            return 3e-5;
        case Speed::Slow:
            return 1e-5;
        case Speed::Fast:
            break;
    }
    return 1e-4;
}

}  // namespace

const std::vector<std::string>& KnownModels() {
    // Built once from ModelTable, in table order.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const ModelInfo& model : ModelTable()) {
            out.push_back(model.name);
        }
        return out;
    }();
    return names;
}

struct Meter::State {
    explicit State(MeterOptions opts)
        : options(std::move(opts)), model(ModelFor(options.model)), random(options.seed) {
        if (!options.clock) {
            // A supplied clock is kept; without one, the steady clock is used.
            options.clock = [] { return std::chrono::steady_clock::now(); };
        }
        // The tray cycle counts from construction.
        trayStart = options.clock();
    }

    std::string handle(std::string_view line);

    enum class Arg { None, Required };
    // One table row: the header pattern, whether an argument is required, and the member handler
    // to call.
    struct Command {
        std::string_view pattern;
        Arg arg;
        std::string (State::*run)(std::string_view);
    };

    // Commands, one handler each; `arg` is trimmed and non-empty where the command takes one.
    std::string identify(std::string_view);
    std::string goRemote(std::string_view);
    std::string goLocal(std::string_view);
    std::string showPage(std::string_view arg);
    std::string primaryQuery(std::string_view) { return primary; }
    std::string setPrimary(std::string_view arg);
    std::string secondaryQuery(std::string_view) { return secondary; }
    std::string setSecondary(std::string_view arg);
    std::string pressKey(std::string_view arg);
    std::string frequencyQuery(std::string_view) { return FrequencyReply(model, hertz); }
    std::string setFrequency(std::string_view arg);
    std::string levelQuery(std::string_view) { return std::to_string(levelMv); }
    std::string setLevel(std::string_view arg);
    std::string biasQuery(std::string_view);
    std::string setBias(std::string_view arg);
    std::string rangeQuery(std::string_view) { return range; }
    std::string setRange(std::string_view arg);
    std::string speedQuery(std::string_view);
    std::string setSpeed(std::string_view arg);
    std::string fetch(std::string_view);
    std::string setRelative(std::string_view arg);
    std::string setRecording(std::string_view arg);
    std::string recordedValue(std::string_view);
    std::string nominalQuery(std::string_view) { return FormatExponent(nominal); }
    std::string setNominal(std::string_view arg);
    std::string toleranceQuery(std::string_view) { return std::to_string(tolerancePercent); }
    std::string setTolerance(std::string_view arg);
    std::string beeperQuery(std::string_view) { return beeper ? "ON" : "OFF"; }
    std::string setBeeper(std::string_view arg);
    std::string startQuery(std::string_view) { return startLast ? "LAST" : "DEFAULT"; }
    std::string setStart(std::string_view arg);
    std::string powerOffQuery(std::string_view) { return powerOff; }
    std::string setPowerOff(std::string_view arg);
    std::string brightnessQuery(std::string_view) { return std::to_string(brightness); }
    std::string setBrightness(std::string_view arg);

    MeasureSetup setup() const;
    std::optional<Component> onLeads() const;
    Reading measure();
    Reading displayed();

    MeterOptions options;
    ModelInfo model;
    std::mt19937 random;
    std::normal_distribution<double> gauss;

    std::string primary = "AUTO";
    std::string secondary = "D";
    Circuit circuit = Circuit::Auto;
    int hertz = 1000;
    int levelMv = 600;
    int biasMv = 0;
    std::string range = "AUTO";
    Speed speed = Speed::Fast;
    std::optional<Reading> relativeTo;  // NULL on: the reading taken when it went on
    Recorder recorder;
    double nominal = 1000.0;
    int tolerancePercent = 5;
    bool beeper = true;
    bool startLast = false;
    std::string powerOff = "15";
    int brightness = 100;
    unsigned long fetches = 0;
    std::chrono::steady_clock::time_point trayStart;
};

namespace {

std::string Done(bool carriedOut) {
    return std::string(carriedOut ? kExecSuccess : kExecErr);
}

}  // namespace

std::string Meter::State::handle(std::string_view line) {
    // An empty or blank line gets an empty reply rather than an error.
    line = TrimBlanks(line);
    if (line.empty()) {
        return "";
    }
    // The header runs to the first blank or tab; the rest, trimmed, is the argument.
    const std::size_t blank = line.find_first_of(" \t");
    const std::string_view header = line.substr(0, blank);
    const std::string_view arg =
        blank == std::string_view::npos ? std::string_view{} : TrimBlanks(line.substr(blank));
    // The command set, by header. "X?" queries and "X" settings are separate rows.
    static const Command kCommands[] = {
        {"*IDN?", Arg::None, &State::identify},
        {"SYSTem:REMote:INT", Arg::None, &State::goRemote},
        {"SYSTem:LOCal", Arg::None, &State::goLocal},
        {"DISPlay:PAGE", Arg::Required, &State::showPage},
        {"FUNCtion:IMPedance:A?", Arg::None, &State::primaryQuery},
        {"FUNCtion:IMPedance:A", Arg::Required, &State::setPrimary},
        {"FUNCtion:IMPedance:B?", Arg::None, &State::secondaryQuery},
        {"FUNCtion:IMPedance:B", Arg::Required, &State::setSecondary},
        {"KEYS", Arg::Required, &State::pressKey},
        {"FREQuency:CW?", Arg::None, &State::frequencyQuery},
        {"FREQuency:CW", Arg::Required, &State::setFrequency},
        {"VOLTage:LEVel?", Arg::None, &State::levelQuery},
        {"VOLTage:LEVel", Arg::Required, &State::setLevel},
        {"BIAS:VOLTage:LEVel?", Arg::None, &State::biasQuery},
        {"BIAS:VOLTage:LEVel", Arg::Required, &State::setBias},
        {"FUNCtion:IMPedance:RANGe?", Arg::None, &State::rangeQuery},
        {"FUNCtion:IMPedance:RANGe", Arg::Required, &State::setRange},
        {"APERture?", Arg::None, &State::speedQuery},
        {"APERture", Arg::Required, &State::setSpeed},
        {"FETCH:INT?", Arg::None, &State::fetch},
        {"FUNCtion:DEV:MODE", Arg::Required, &State::setRelative},
        {"FUNCtion:COM", Arg::Required, &State::setRecording},
        {"FUNCtion:COMV?", Arg::None, &State::recordedValue},
        {"COMParator:TOLerance:NOMinal?", Arg::None, &State::nominalQuery},
        {"COMParator:TOLerance:NOMinal", Arg::Required, &State::setNominal},
        {"COMParator:TOLerance:RANGe?", Arg::None, &State::toleranceQuery},
        {"COMParator:TOLerance:RANGe", Arg::Required, &State::setTolerance},
        {"SYSTem:BEEPer:STATe?", Arg::None, &State::beeperQuery},
        {"SYSTem:BEEPer:STATe", Arg::Required, &State::setBeeper},
        {"SYSTem:STARt?", Arg::None, &State::startQuery},
        {"SYSTem:STARt", Arg::Required, &State::setStart},
        {"SYSTem:APOFf?", Arg::None, &State::powerOffQuery},
        {"SYSTem:APOFf", Arg::Required, &State::setPowerOff},
        {"DISPlay:BRIGhtness?", Arg::None, &State::brightnessQuery},
        {"DISPlay:BRIGhtness", Arg::Required, &State::setBrightness},
    };

    // Rows are tried in order and the first match wins. The trailing ? belongs to the last
    // keyword, so FREQ:CW? and FREQ:CW hit different rows.
    for (const Command& command : kCommands) {
        if (HeaderMatches(header, command.pattern)) {
            // A query given an argument, or a setting given none, fails with cmd err before any
            // handler runs.
            if (arg.empty() != (command.arg == Arg::None)) {
                return std::string(kCmdErr);  // an argument missing, or one where none belongs
            }
            return (this->*command.run)(arg);
        }
    }
    return std::string(kCmdErr);
}

std::string Meter::State::identify(std::string_view) {
    char serial[16];
    // The serial is SIM plus the seed modulo 100000, zero-padded to five digits: seed 42 gives
    // SIM00042.
    std::snprintf(serial, sizeof serial, "SIM%05u", options.seed % 100000);
    return "LCR-SIM," + model.name + ",1.02,HW1.0," + serial;
}

// The simulated meter has no front panel to lock: remote and local control
// differ only on a real meter's display.
std::string Meter::State::goRemote(std::string_view) {
    return Done(true);
}

std::string Meter::State::goLocal(std::string_view) {
    return Done(true);
}

std::string Meter::State::showPage(std::string_view arg) {
    // Only the MEAS page is accepted.
    return Done(WordIs(arg, "MEAS"));
}

std::string Meter::State::setPrimary(std::string_view arg) {
    // DCR is accepted here; measure routes it to MeasureDc, so Measure never receives it as a
    // primary.
    const auto word = Choice(arg, {"AUTO", "R", "C", "L", "Z", "ECAP", "DCR"});
    if (!word) {
        return Done(false);
    }
    if (*word != primary) {
        relativeTo.reset();  // NULL belongs to the quantity it was taken on
    }
    primary = *word;
    return Done(true);
}

std::string Meter::State::setSecondary(std::string_view arg) {
    const auto word = Choice(arg, {"THR", "ESR", "X", "D", "Q"});
    if (word) {
        secondary = *word;
    }
    return Done(word.has_value());
}

std::string Meter::State::pressKey(std::string_view arg) {
    // Key 18 steps the equivalent circuit; the DC function has none.
    if (arg != "18" || primary == "DCR") {
        return Done(false);
    }
    // Cycles Auto, Series, Parallel, then back to Auto.
    switch (circuit) {
        case Circuit::Auto:
            circuit = Circuit::Series;
            break;
        case Circuit::Series:
            circuit = Circuit::Parallel;
            break;
        case Circuit::Parallel:
            circuit = Circuit::Auto;
            break;
    }
    // Clearing the reference stops a zero taken as Cs from lingering once the name becomes Cp;
    // displayed also requires the names to match.
    relativeTo.reset();
    return Done(true);
}

std::string Meter::State::setFrequency(std::string_view arg) {
    const auto value = WholeNumber(arg);
    // Example: QM711 accepts 120 but refuses 40000, while QM713 accepts any whole hertz from 10 to
    // 100000.
    if (!value || !Offers(model.frequencies, *value, kMinHertz, kMaxHertz)) {
        return Done(false);
    }
    hertz = *value;
    return Done(true);
}

std::string Meter::State::setLevel(std::string_view arg) {
    const auto value = WholeNumber(arg);
    // The level is stored and echoed, but setup builds the measurement without it, so it does not
    // change readings.
    if (!value || !Offers(model.levelsMv, *value, kMinLevelMv, kMaxLevelMv)) {
        return Done(false);
    }
    levelMv = *value;
    return Done(true);
}

std::string Meter::State::biasQuery(std::string_view) {
    return model.bias ? std::to_string(biasMv) : std::string(kExecErr);
}

std::string Meter::State::setBias(std::string_view arg) {
    const auto value = WholeNumber(arg);
    // A bias from 0 to 1500 mV, only on a model that offers one; like the level, it does not
    // change readings.
    if (!model.bias || !value || *value < 0 || *value > kMaxBiasMv) {
        return Done(false);
    }
    biasMv = *value;
    return Done(true);
}

std::string Meter::State::setRange(std::string_view arg) {
    // The range words are the canonical strings that setup later converts with stod.
    const auto word = Choice(arg, {"AUTO", "100", "1000", "10000", "100000"});
    if (word) {
        range = *word;
    }
    return Done(word.has_value());
}

std::string Meter::State::speedQuery(std::string_view) {
    switch (speed) {
        case Speed::Medium:
            return "MEDium";
        case Speed::Slow:
            return "SLOW";
        case Speed::Fast:
            break;
    }
    return "FAST";
}

std::string Meter::State::setSpeed(std::string_view arg) {
    const auto word = Choice(arg, {"FAST", "MEDium", "SLOW"});
    if (!word) {
        return Done(false);
    }
    // Choice returns MEDIUM for the middle word, so anything that is neither FAST nor SLOW is
    // taken as medium.
    speed = *word == "FAST" ? Speed::Fast : (*word == "SLOW" ? Speed::Slow : Speed::Medium);
    return Done(true);
}

MeasureSetup Meter::State::setup() const {
    MeasureSetup out;
    out.primary = primary;
    out.secondary = secondary;
    out.circuit = circuit;
    out.hertz = hertz;
    // A fixed range reads up to ten times its value; the top range, as AUTO, up to 20 MOhm.
    if (range != "AUTO" && range != "100000") {
        // Example: range 1000 gives a limit of 10000 ohms, so any |Z| above 10 kOhm reads OL.
        out.limitOhms = 10.0 * std::stod(range);
    }
    return out;
}

// The part between the leads now; nullopt while the tray has them open.
std::optional<Component> Meter::State::onLeads() const {
    using std::chrono::milliseconds;
    // Each tray part sits on the leads for partTime, and then the leads stay open for openTime.
    const milliseconds slot = options.partTime + options.openTime;
    // Without a tray, or with a non-positive slot, the fixed component is used.
    if (options.tray.empty() || slot <= milliseconds::zero()) {
        return options.component;
    }
    const auto elapsed =
        std::chrono::duration_cast<milliseconds>(options.clock() - trayStart).count();
    // Example: partTime 2000 ms, openTime 1000 ms and three parts give a 9000 ms cycle. At 7500 ms
    // the clock is 1500 ms into slot 2, so the third part is on the leads. At 5200 ms it is 2200
    // ms into slot 1, past partTime, so the leads are open.
    const auto inTray = elapsed % (slot.count() * static_cast<long>(options.tray.size()));
    if (inTray % slot.count() >= options.partTime.count()) {
        return std::nullopt;
    }
    return options.tray[static_cast<std::size_t>(inTray / slot.count())];
}

Reading Meter::State::measure() {
    // Each measure draws normal samples from the seeded generator, so the same seed and the same
    // call order repeat the same readings.
    const double sigma = NoiseFor(speed);
    const MeasureSetup how = setup();
    const std::optional<Component> part = onLeads();
    if (!part) {
        // No current flows between open leads: every function reads over range.
        constexpr double kOpen = std::numeric_limits<double>::infinity();
        // An infinite resistance is always over range, so the primary reads OL, and on AUTO the
        // reading is also named OL.
        return primary == "DCR" ? MeasureDc(kOpen, how) : Measure({kOpen, 0.0}, how);
    }
    if (primary == "DCR") {
        // DC noise is relative to the resistance, so a capacitor's infinite DCR stays infinite.
        return MeasureDc(DcResistanceOf(*part) * (1.0 + sigma * gauss(random)), how);
    }
    // Noise on the magnitude (relative) and on the phase (radians).
    const Impedance z = ImpedanceOf(*part, how.hertz);
    const double magnitude = std::hypot(z.r, z.x) * (1.0 + sigma * gauss(random));
    const double phase = std::atan2(z.x, z.r) + sigma * gauss(random);
    // The noisy polar form is turned back into r and x before Measure derives its quantities.
    return Measure({magnitude * std::cos(phase), magnitude * std::sin(phase)}, how);
}

Reading Meter::State::displayed() {
    Reading reading = measure();
    // The reference is subtracted only from a valid reading with the same primary name, for
    // instance Cs against Cs.
    if (relativeTo && reading.primary.number && reading.primaryName == relativeTo->primaryName) {
        const double reference = *relativeTo->primary.number;
        *reading.primary.number -= reference;
        // The difference is formatted on the scale ScaleFor picks for the reference, not for the
        // small difference itself.
        reading.primaryScale = ScaleFor(reference);
    }
    return reading;
}

std::string Meter::State::fetch(std::string_view) {
    ++fetches;
    // Example: cmdErrEvery 5 fails fetches 5, 10, 15 and so on. The counter still advances on
    // those fetches, and the recorder never sees them.
    if (options.cmdErrEvery > 0 && fetches % static_cast<unsigned long>(options.cmdErrEvery) == 0) {
        return std::string(kCmdErr);
    }
    const Reading reading = displayed();
    // The recorder receives the displayed, relative-adjusted reading, the same one that is
    // returned.
    recorder.add(reading);
    return ReadingText(reading);
}

std::string Meter::State::setRelative(std::string_view arg) {
    const auto on = OnOff(arg);
    if (!on) {
        return Done(false);
    }
    if (!*on) {
        relativeTo.reset();
        return Done(true);
    }
    // The reference is a raw measure, not displayed, so it carries no earlier offset.
    const Reading reference = measure();
    if (!reference.primary.number) {
        return Done(false);  // nothing to take as zero while over range
    }
    relativeTo = reference;
    return Done(true);
}

std::string Meter::State::setRecording(std::string_view arg) {
    const auto word = Choice(arg, {"MAX", "MIN", "AVG", "OFF"});
    if (!word) {
        return Done(false);
    }
    if (*word == "OFF") {
        recorder.stop();
    } else {
        const RecordMode mode =
            *word == "MAX" ? RecordMode::Max : (*word == "MIN" ? RecordMode::Min : RecordMode::Avg);
        // The first reading is recorded at once, so the recording starts with a value.
        recorder.start(mode, displayed());
    }
    return Done(true);
}

std::string Meter::State::recordedValue(std::string_view) {
    if (recorder.mode() == RecordMode::Off) {
        // Asking for the recorded value while recording is off is refused.
        return Done(false);
    }
    return ReadingText(recorder.value());
}

std::string Meter::State::setNominal(std::string_view arg) {
    const auto value = ParseSiNumber(arg);
    // Accepts any non-negative number that ParseSiNumber parses; the query replies in
    // FormatExponent form.
    if (!value || *value < 0) {
        return Done(false);
    }
    nominal = *value;
    return Done(true);
}

std::string Meter::State::setTolerance(std::string_view arg) {
    const auto value = WholeNumber(arg);
    // Whole percentages from 1 to 50.
    if (!value || *value < 1 || *value > 50) {
        return Done(false);
    }
    tolerancePercent = *value;
    return Done(true);
}

std::string Meter::State::setBeeper(std::string_view arg) {
    const auto on = OnOff(arg);
    if (on) {
        beeper = *on;
    }
    return Done(on.has_value());
}

std::string Meter::State::setStart(std::string_view arg) {
    // 1 or LAST, and 0 or DEF/DEFAULT, the words in any case.
    if (arg == "1" || WordIs(arg, "LAST")) {
        startLast = true;
    } else if (arg == "0" || WordIs(arg, "DEFault")) {
        startLast = false;
    } else {
        return Done(false);
    }
    return Done(true);
}

std::string Meter::State::setPowerOff(std::string_view arg) {
    const auto word = Choice(arg, {"OFF", "5", "15", "30", "60"});
    if (word) {
        powerOff = *word;
    }
    return Done(word.has_value());
}

std::string Meter::State::setBrightness(std::string_view arg) {
    const auto word = Choice(arg, {"30", "50", "70", "100"});
    if (word) {
        // stoi only ever sees one of the four listed words.
        brightness = std::stoi(*word);
    }
    return Done(word.has_value());
}

// Meter keeps all its state behind a unique_ptr; the destructor is defaulted here, where State is
// a complete type.
Meter::Meter(MeterOptions options) : d(std::make_unique<State>(std::move(options))) {}

Meter::~Meter() = default;

std::string Meter::handle(std::string_view line) {
    return d->handle(line);
}

}  // namespace lcr::sim
