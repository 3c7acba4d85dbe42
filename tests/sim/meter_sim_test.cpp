// The simulated meter's logic: its command set per model, and readings that
// follow the physics of the part on its leads.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "meter_sim.h"
#include "reading.h"
#include "si_text.h"

namespace lcr::sim {
namespace {

// The three status replies: accepted, refused as a value, and not understood.
const std::string ok = "exec success";
const std::string refused = "exec err";
const std::string unknown = "cmd err";

// The third field is the part's loss: ESR for a capacitor, series resistance for an inductor, zero
// for a resistor.
Component Resistor(double ohms) {
    return {ComponentKind::Resistor, ohms, 0.0};
}
Component Capacitor(double farads, double esr) {
    return {ComponentKind::Capacitor, farads, esr};
}
Component Inductor(double henries, double r) {
    return {ComponentKind::Inductor, henries, r};
}

// Every other option keeps its MeterOptions default; the model argument defaults to the one most
// tests use.
MeterOptions Options(Component component, std::string model = "QM713") {
    MeterOptions options;
    options.model = std::move(model);
    options.component = component;
    return options;
}

// A value field as the program splits it ("100.01", "nF"), back to a number;
// nullopt for "OL".
std::optional<double> ValueOf(const std::string& number, std::string unit) {
    // A reading shown as OL reaches here as an empty number.
    if (number.empty()) {
        return std::nullopt;
    }
    // Strips a trailing deg, F or H so that only the SI prefix is left. "100.01" with "nF" becomes
    // "100.01n", which ParseSiNumber reads as 1.0001e-7.
    for (const std::string suffix : {"deg", "F", "H"}) {
        if (unit.ends_with(suffix)) {
            unit.resize(unit.size() - suffix.size());
        }
    }
    // The micro sign takes more than one byte in UTF-8, so its length is taken from the string
    // rather than assumed to be 1.
    if (unit.starts_with("μ")) {
        unit = "u" + unit.substr(std::string("μ").size());
    }
    return ParseSiNumber(number + unit);
}

// A reply reduced to names and numbers; a value is empty where the reply read OL.
struct Shown {
    std::string name;
    std::optional<double> value;
    std::string secondName;
    std::optional<double> second;
};

Shown Parse(const std::string& reply) {
    // GetPV splits a reply into the name, number and unit of the primary, then of the secondary,
    // in p1 to p6.
    const ReadingParts p = GetPV(reply);
    return {p.p1, ValueOf(p.p2, p.p3), p.p4, ValueOf(p.p5, p.p6)};
}

Shown Fetch(Meter& meter) {
    return Parse(meter.handle("FETCH:INT?"));
}

void Send(Meter& meter, const std::vector<std::string>& commands) {
    for (const std::string& command : commands) {
        // An assertion in a void helper returns only from the helper: a refused command fails the
        // test, yet the test's later lines still run.
        ASSERT_EQ(meter.handle(command), ok) << command;
    }
}

// ---- The command set ----

struct Step {
    std::string command;
    std::string reply;
};

struct Script {
    std::string model;
    std::vector<Step> steps;
};

TEST(Meter, AnswersEveryCommandAsItsModelDoes) {
    // Each model's script runs first, then these common steps on the same meter. The scripts touch
    // only frequency, level and bias, so the common steps still find function, range, APERture and
    // the SYSTem settings at their defaults. Among the rules they pin: a refused value leaves the
    // old one, MED reads back as MEDium, BEEPer takes 0 or 1 and answers OFF or ON, APOFf takes
    // OFF or 60 but not 10, and the tolerance range takes 1 to 50.
    const std::vector<Step> common = {
        {"SYSTem:REMote:INT", ok},
        {"DISPlay:PAGE MEAS", ok},
        {"DISPlay:PAGE SETUP", refused},
        {"FUNCtion:IMPedance:A?", "AUTO"},
        {"FUNCtion:IMPedance:A ECAP", ok},
        {"FUNCtion:IMPedance:A?", "ECAP"},
        {"FUNCtion:IMPedance:A DCR", ok},
        {"FUNCtion:IMPedance:A?", "DCR"},
        {"KEYS 18", refused},  // no equivalent circuit for DC
        {"FUNCtion:IMPedance:A Z", ok},
        {"FUNCtion:IMPedance:A?", "Z"},
        {"FUNCtion:IMPedance:A Y", refused},
        {"KEYS 18", ok},
        {"KEYS 17", refused},
        {"FUNCtion:IMPedance:B?", "D"},
        {"FUNCtion:IMPedance:B THR", ok},
        {"FUNCtion:IMPedance:B?", "THR"},
        {"FUNCtion:IMPedance:B R", refused},
        {"FUNCtion:IMPedance:RANGe?", "AUTO"},
        {"FUNCtion:IMPedance:RANGe 1000", ok},
        {"FUNCtion:IMPedance:RANGe?", "1000"},
        {"FUNCtion:IMPedance:RANGe 2000", refused},
        {"APERture?", "FAST"},
        {"APERture MED", ok},
        {"APERture?", "MEDium"},
        {"APERture SLOW", ok},
        {"APERture?", "SLOW"},
        {"APERture TURBO", refused},
        {"FUNCtion:DEV:MODE ON", ok},
        {"FUNCtion:DEV:MODE OFF", ok},
        {"FUNCtion:COMV?", refused},  // nothing is being recorded
        {"FUNCtion:COM MAX", ok},
        {"FUNCtion:COM OFF", ok},
        {"FUNCtion:COM SUM", refused},
        {"COMParator:TOLerance:NOMinal?", "1.0e+03"},
        {"COMParator:TOLerance:NOMinal 4.7k", ok},
        {"COMParator:TOLerance:NOMinal?", "4.7e+03"},
        {"COMParator:TOLerance:NOMinal abc", refused},
        {"COMParator:TOLerance:RANGe?", "5"},
        {"COMParator:TOLerance:RANGe 1", ok},
        {"COMParator:TOLerance:RANGe 50", ok},
        {"COMParator:TOLerance:RANGe?", "50"},
        {"COMParator:TOLerance:RANGe 0", refused},
        {"COMParator:TOLerance:RANGe 51", refused},
        {"SYSTem:BEEPer:STATe?", "ON"},
        {"SYSTem:BEEPer:STATe 0", ok},
        {"SYSTem:BEEPer:STATe?", "OFF"},
        {"SYSTem:BEEPer:STATe 1", ok},
        {"SYSTem:BEEPer:STATe?", "ON"},
        {"SYSTem:STARt?", "DEFAULT"},
        {"SYSTem:STARt 1", ok},
        {"SYSTem:STARt?", "LAST"},
        {"SYSTem:STARt 0", ok},
        {"SYSTem:STARt?", "DEFAULT"},
        {"SYSTem:APOFf?", "15"},
        {"SYSTem:APOFf OFF", ok},
        {"SYSTem:APOFf?", "OFF"},
        {"SYSTem:APOFf 60", ok},
        {"SYSTem:APOFf?", "60"},
        {"SYSTem:APOFf 10", refused},
        {"DISPlay:BRIGhtness?", "100"},
        {"DISPlay:BRIGhtness 30", ok},
        {"DISPlay:BRIGhtness?", "30"},
        {"DISPlay:BRIGhtness 40", refused},
        {"SYSTem:LOCal", ok},
        // SCPI keywords: short or long form, any case; a blank line is not answered.
        {"syst:apof?", "60"},
        {"FUNC:IMP:A?", "Z"},
        {"  APER?  ", "SLOW"},
        {"", ""},
        // Not understood: unknown headers, a missing or a stray argument.
        {"MEASure:ALL?", unknown},
        {"FETCH:INT", unknown},
        {"FREQuency:CW", unknown},
        {"*IDN? now", unknown},
        {"FREQuen:CW?", unknown},
    };
    // The models differ in frequencies, level bounds and bias. Some take any whole hertz from 10
    // to 100000 and answer in digits; others refuse frequencies such as 1500 and answer with a k
    // prefix, such as "40k". A refused level leaves the last one, and two models refuse even a
    // bias query.
    const std::vector<Script> scripts = {
        {"QM713", {{"FREQuency:CW?", "1000"},       {"FREQuency:CW 1500", ok},
                   {"FREQuency:CW?", "1500"},       {"FREQuency:CW 10", ok},
                   {"FREQuency:CW 100000", ok},     {"FREQuency:CW?", "100000"},
                   {"FREQuency:CW 9", refused},     {"FREQuency:CW 100001", refused},
                   {"FREQuency:CW 1.5", refused},   {"VOLTage:LEVel?", "600"},
                   {"VOLTage:LEVel 250", ok},       {"VOLTage:LEVel?", "250"},
                   {"VOLTage:LEVel 100", ok},       {"VOLTage:LEVel 2000", ok},
                   {"VOLTage:LEVel 99", refused},   {"VOLTage:LEVel 2001", refused},
                   {"BIAS:VOLTage:LEVel?", "0"},    {"BIAS:VOLTage:LEVel 1500", ok},
                   {"BIAS:VOLTage:LEVel?", "1500"}, {"BIAS:VOLTage:LEVel 1501", refused}}},
        {"HALDEN 6182",
         {{"FREQuency:CW 12345", ok},
          {"FREQuency:CW?", "12345"},
          {"VOLTage:LEVel 1999", ok},
          {"VOLTage:LEVel?", "1999"},
          {"BIAS:VOLTage:LEVel 700", ok},
          {"BIAS:VOLTage:LEVel?", "700"}}},
        {"QM712",
         {{"FREQuency:CW?", "1k"},
          {"FREQuency:CW 40000", ok},
          {"FREQuency:CW?", "40k"},
          {"FREQuency:CW 100000", ok},
          {"FREQuency:CW?", "100k"},
          {"FREQuency:CW 120", ok},
          {"FREQuency:CW?", "120"},
          {"FREQuency:CW 1500", refused},
          {"VOLTage:LEVel 300", ok},
          {"VOLTage:LEVel 250", refused},
          {"VOLTage:LEVel?", "300"},
          {"BIAS:VOLTage:LEVel 100", ok},
          {"BIAS:VOLTage:LEVel?", "100"}}},
        {"QM711",
         {{"FREQuency:CW 10000", ok},
          {"FREQuency:CW?", "10k"},
          {"FREQuency:CW 40000", refused},
          {"FREQuency:CW 100", ok},
          {"FREQuency:CW?", "100"},
          {"VOLTage:LEVel 1000", ok},
          {"VOLTage:LEVel?", "1000"},
          {"BIAS:VOLTage:LEVel?", "0"}}},
        {"QM710",
         {{"FREQuency:CW 100000", ok},
          {"FREQuency:CW?", "100k"},
          {"VOLTage:LEVel 300", ok},
          {"VOLTage:LEVel 100", refused},
          {"VOLTage:LEVel?", "300"},
          {"BIAS:VOLTage:LEVel?", refused},
          {"BIAS:VOLTage:LEVel 0", refused}}},
        {"HALDEN 6180",
         {{"FREQuency:CW 40000", ok},
          {"FREQuency:CW?", "40k"},
          {"VOLTage:LEVel 1000", refused},
          {"VOLTage:LEVel?", "600"},
          {"BIAS:VOLTage:LEVel?", refused}}},
        {"QM710B",
         {{"FREQuency:CW 40000", refused},
          {"FREQuency:CW 120", ok},
          {"FREQuency:CW?", "120"},
          {"VOLTage:LEVel 300", refused},
          {"VOLTage:LEVel 600", ok},
          {"BIAS:VOLTage:LEVel 0", refused}}},
    };
    for (const Script& script : scripts) {
        Meter meter(Options(Resistor(1000), script.model));
        // Each script starts on a fresh meter; with default options, identification gives serial
        // SIM00001 and the model in the second field.
        EXPECT_EQ(meter.handle("*IDN?"), "LCR-SIM," + script.model + ",1.02,HW1.0,SIM00001");
        for (const Step& step : script.steps) {
            EXPECT_EQ(meter.handle(step.command), step.reply)
                << script.model << ": '" << step.command << "'";
        }
        for (const Step& step : common) {
            EXPECT_EQ(meter.handle(step.command), step.reply)
                << script.model << ": '" << step.command << "'";
        }
    }
}

TEST(Meter, AnyOtherModelTextAcceptsEveryLevelAndFrequency) {
    // A model text the simulator does not know gets no frequency or level bounds; bias still reads
    // 0.
    Meter meter(Options(Resistor(1000), "XY-99"));
    EXPECT_EQ(meter.handle("*IDN?"), "LCR-SIM,XY-99,1.02,HW1.0,SIM00001");
    EXPECT_EQ(meter.handle("FREQuency:CW 777"), ok);
    EXPECT_EQ(meter.handle("FREQuency:CW?"), "777");
    EXPECT_EQ(meter.handle("VOLTage:LEVel 1234"), ok);
    EXPECT_EQ(meter.handle("BIAS:VOLTage:LEVel?"), "0");
}

// The nominal value comes back in the exponent form whose prefix the program
// derives from the text's length; its own parser must give the value back.
TEST(Meter, NominalValueComesBackInTheFormTheToleranceViewReads) {
    struct Case {
        std::string typed;
        std::string reply;
        std::string prefixed;  // EngToPrefixed of the reply
    };
    // Worked through: "1000" is stored as 1.0e+03 and shown as 1k; "250" as 2.5e+02, shown as
    // 0.25k; "100n" as 0.1e-06, shown as 0.1u. "3.3333u" comes back cut to four digits, 3.333e-06.
    const Case cases[] = {
        {"4.7k", "4.7e+03", "4.7k"},
        {"1M", "1.0e+06", "1M"},
        {"1000", "1.0e+03", "1k"},
        {"250", "2.5e+02", "0.25k"},
        {"4.7n", "4.7e-09", "4.7n"},
        {"100n", "0.1e-06", "0.1u"},
        {"470n", "0.47e-06", "0.47u"},
        {"22u", "22.0e-06", "22u"},
        {"1.5m", "1.5e-03", "1.5m"},
        {"0.05", "50.0e-03", "50m"},
        {"2.2p", "2.2e-12", "2.2p"},
        {"3.3333u", "3.333e-06", "3.333u"},
        // Below 100 no prefix fits: the number as it is.
        {"47", "4.7e+01", "47"},
    };
    for (const Case& c : cases) {
        Meter meter(Options(Resistor(1000)));
        ASSERT_EQ(meter.handle("COMParator:TOLerance:NOMinal " + c.typed), ok) << c.typed;
        const std::string reply = meter.handle("COMParator:TOLerance:NOMinal?");
        EXPECT_EQ(reply, c.reply) << c.typed;
        EXPECT_EQ(EngToPrefixed(reply), c.prefixed) << c.typed;
    }
    Meter meter(Options(Resistor(1000)));
    // A negative value is refused as a value, while a missing value is not understood at all;
    // neither changes the stored nominal.
    EXPECT_EQ(meter.handle("COMParator:TOLerance:NOMinal -1"), refused);
    EXPECT_EQ(meter.handle("COMParator:TOLerance:NOMinal "), unknown) << "no value";
    EXPECT_EQ(meter.handle("COMParator:TOLerance:NOMinal?"), "1.0e+03") << "unchanged";
}

// ---- Readings ----

TEST(Meter, ReadingRepliesHaveTheMetersForms) {
    struct Case {
        Component component;
        std::vector<std::string> setup;
        std::string pattern;
    };
    // For 100 nF at 1 kHz, the reactance is 1/(2π·1000·100e-9) ≈ 1591.5 Ω, hence "1.59..k" with X
    // negative, THR near -90 deg and D near 3e-4. DCR reads OL for the capacitor and its 2 Ω for
    // the inductor, and a DCR reply leaves the secondary fields empty. 1 pF gives about 159 MΩ, so
    // even the name reads OL; 10 kΩ is a hundred times the 100 range and reads OL.
    const Case cases[] = {
        {Capacitor(100e-9, 0.5), {}, R"(Cs,(99\.9\d\d|100\.0\d)nF,D,0\.000\d)"},
        {Capacitor(100e-9, 0.5),
         {"FUNCtion:IMPedance:B THR"},
         R"(Cs,(99\.9\d\d|100\.0\d)nF,THR,-89\.9\ddeg)"},
        {Capacitor(100e-9, 0.5),
         {"FUNCtion:IMPedance:A Z", "FUNCtion:IMPedance:B X"},
         R"(Z,1\.59\d\dk,X,-1\.59\d\dk)"},
        {Capacitor(100e-9, 20), {"FUNCtion:IMPedance:B ESR"}, R"(Cs,\d+\.\d+nF,ESR,\d+\.\d{3})"},
        {Resistor(1234.5), {"FUNCtion:IMPedance:B Q"}, R"(R,1\.23\d\dk,Q,0\.000\d)"},
        {Resistor(47), {"FUNCtion:IMPedance:B Q"}, R"(R,4\d\.\d{3},Q,0\.000\d)"},
        {Inductor(10e-3, 2), {"FUNCtion:IMPedance:B Q"}, R"(Ls,(9\.99\d\d|10\.00\d)mH,Q,31\.\d\d)"},
        {Inductor(12.5e-6, 0.05), {"FUNCtion:IMPedance:B Q"}, R"(Ls,12\.\d{3}uH,Q,1\.5\d\d)"},
        {Inductor(10e-3, 2), {"FUNCtion:IMPedance:A DCR"}, R"(DCR,(1\.99\d\d|2\.000\d),,)"},
        {Capacitor(100e-9, 0.5), {"FUNCtion:IMPedance:A DCR"}, R"(DCR,OL,,)"},
        {Capacitor(100e-9, 0.5), {"FUNCtion:IMPedance:A ECAP"}, R"(Cs,\d+\.\d+nF,D,0\.000\d)"},
        // Over range: a fixed range reads up to ten times its value, AUTO to 20 MOhm.
        {Resistor(10e3),
         {"FUNCtion:IMPedance:A R", "FUNCtion:IMPedance:B Q", "FUNCtion:IMPedance:RANGe 100"},
         R"(R,OL,Q,OL)"},
        {Capacitor(1e-12, 0), {}, R"(OL,OL,D,OL)"},
    };
    for (const Case& c : cases) {
        Meter meter(Options(c.component));
        // A fresh meter per case; a setup command that is not accepted fails through Send.
        Send(meter, c.setup);
        const std::string reply = meter.handle("FETCH:INT?");
        EXPECT_TRUE(std::regex_match(reply, std::regex(c.pattern)))
            << reply << " does not match " << c.pattern;
    }
}

// Turns a relative tolerance into the absolute one EXPECT_NEAR takes: Near(100e-9, 1e-3) is 1e-10.
double Near(double expected, double relative) {
    return std::fabs(expected) * relative;
}

TEST(Meter, ReadingsFollowThePhysicsOfThePart) {
    // Angular frequency at 1 kHz, w ≈ 6283.2 rad/s.
    const double w = 2 * std::numbers::pi * 1000;
    {
        // D = w C ESR = 2 pi 1000 100n 0.5 = 3.1e-4
        Meter meter(Options(Capacitor(100e-9, 0.5)));
        // SLOW keeps the noise small enough for the tight tolerances below; a later test checks
        // that noise falls with slower speeds.
        Send(meter, {"APERture SLOW"});
        const Shown cd = Fetch(meter);
        EXPECT_EQ(cd.name, "Cs");
        EXPECT_NEAR(*cd.value, 100e-9, Near(100e-9, 1e-3));
        EXPECT_NEAR(*cd.second, w * 100e-9 * 0.5, 1e-4);

        Send(meter, {"FUNCtion:IMPedance:B ESR"});
        EXPECT_NEAR(*Fetch(meter).second, 0.5, 0.1);
        Send(meter, {"FUNCtion:IMPedance:A Z", "FREQuency:CW 100"});
        // At 100 Hz, |Z| = 1/(2π·100·100e-9) ≈ 15915 Ω; 5 Ω covers noise and the 0.5 Ω ESR.
        EXPECT_NEAR(*Fetch(meter).value, 1 / (2 * std::numbers::pi * 100 * 100e-9), 5.0);
    }
    {
        // Q = w L / r = 31.4 at 1 kHz, ten times that at 10 kHz.
        Meter meter(Options(Inductor(10e-3, 2)));
        Send(meter, {"APERture SLOW", "FUNCtion:IMPedance:B Q"});
        const Shown lq = Fetch(meter);
        EXPECT_EQ(lq.name, "Ls");
        EXPECT_NEAR(*lq.value, 10e-3, Near(10e-3, 1e-3));
        EXPECT_NEAR(*lq.second, w * 10e-3 / 2, 0.05);
        // At 10 kHz Q is about 314, and 5 is about 1.6 % of it, far wider than the 0.05 allowed at
        // 1 kHz.
        Send(meter, {"FREQuency:CW 10000"});
        EXPECT_NEAR(*Fetch(meter).second, 10 * w * 10e-3 / 2,
                    5.0);  // high Q: a steep function of phase
    }
    {
        Meter meter(Options(Resistor(1000)));
        Send(meter, {"APERture SLOW", "FUNCtion:IMPedance:B THR"});
        const Shown rt = Fetch(meter);
        EXPECT_EQ(rt.name, "R");
        EXPECT_NEAR(*rt.value, 1000, 0.5);
        EXPECT_NEAR(*rt.second, 0.0, 0.01);
    }
    {
        // A lossy capacitor (D = 0.628) in its parallel equivalent:
        // Cp = Cs / (1 + D^2), Rp = R + X^2 / R.
        Meter meter(Options(Capacitor(100e-9, 1000)));
        // x ≈ 1591.5 Ω and d ≈ 0.628, so Cp ≈ 100 nF / 1.395 ≈ 71.7 nF and Rp ≈ 1000 +
        // 1591.5²/1000 ≈ 3533 Ω.
        const double x = 1 / (w * 100e-9);
        const double d = 1000 / x;
        // Two presses of key 18 leave the parallel form; choosing function R afterwards keeps it,
        // so the resistance reads Rp.
        Send(meter, {"APERture SLOW", "KEYS 18", "KEYS 18"});
        const Shown cp = Fetch(meter);
        EXPECT_EQ(cp.name, "Cp");
        EXPECT_NEAR(*cp.value, 100e-9 / (1 + d * d), Near(100e-9, 1e-3));
        EXPECT_NEAR(*cp.second, d, 1e-3);
        Send(meter, {"FUNCtion:IMPedance:A R"});
        const Shown rp = Fetch(meter);
        EXPECT_EQ(rp.name, "Rp");
        EXPECT_NEAR(*rp.value, 1000 + x * x / 1000, 2.0);
    }
}

TEST(Meter, AutoReadsThePartAsAMeterWould) {
    struct Case {
        Component component;
        std::string name;
    };
    // AUTO names the part by what dominates its impedance and picks series or parallel by the
    // impedance's size. The two capacitors, at about 1.6 kΩ and 1.6 MΩ, read Cs and Cp.
    const Case cases[] = {
        {Capacitor(100e-9, 0.5), "Cs"},
        {Capacitor(100e-12, 0), "Cp"},  // 1.6 MOhm: the parallel
                                        // equivalent
        {Inductor(10e-3, 2), "Ls"},
        {Resistor(1000), "R"},
        {Resistor(100e3), "R"},
        {Inductor(1e-6, 1), "R"},  // X = 6 mOhm against 1 Ohm
    };
    for (const Case& c : cases) {
        Meter meter(Options(c.component));
        EXPECT_EQ(Fetch(meter).name, c.name);
    }
}

TEST(Meter, TrayPutsEachPartOnTheLeadsInTurnWithOpenLeadsBetween) {
    using std::chrono::milliseconds;
    // The meter reads time from the injected clock, so the test sets now and checks exact
    // milliseconds without sleeping.
    const auto start = std::chrono::steady_clock::now();
    auto now = start;
    MeterOptions options = Options(Resistor(1000));
    // The tray takes the leads in place of the resistor, so only its two capacitors are ever read.
    options.tray = {Capacitor(100e-9, 0.5), Capacitor(110e-9, 0.5)};
    options.clock = [&now] { return now; };
    Meter meter(options);
    struct Moment {
        int ms;  // since the meter started; parts stay 3 s, the leads open 1 s
        std::optional<double> farads;
    };
    // Each part stays 3 s, then the leads open for 1 s, so two parts make an 8 s cycle. 44500 mod
    // 8000 = 4500 falls in the second part (4000 to 6999), and 47500 mod 8000 = 7500 falls in its
    // open leads.
    const Moment moments[] = {
        {0, 100e-9},     {2999, 100e-9},        {3000, std::nullopt}, {3999, std::nullopt},
        {4000, 110e-9},  {6999, 110e-9},        {7000, std::nullopt}, {8000, 100e-9},
        {44500, 110e-9}, {47500, std::nullopt},
    };
    for (const Moment& moment : moments) {
        SCOPED_TRACE(moment.ms);
        now = start + milliseconds(moment.ms);
        const Shown shown = Fetch(meter);
        // In AUTO a part on the leads reads Cs; open leads read OL for the name and both values.
        if (moment.farads) {
            EXPECT_EQ(shown.name, "Cs");
            ASSERT_TRUE(shown.value);
            EXPECT_NEAR(*shown.value, *moment.farads, *moment.farads * 1e-3);
        } else {
            EXPECT_EQ(shown.name, "OL");
            EXPECT_FALSE(shown.value);
            EXPECT_FALSE(shown.second);
        }
    }
    // A fixed function keeps its name over open leads; only the values read OL.
    Send(meter, {"FUNCtion:IMPedance:A C"});
    // 3500 ms lies in the first open-lead second, 3000 to 3999.
    now = start + milliseconds(3500);
    EXPECT_EQ(meter.handle("FETCH:INT?"), "Cp,OL,D,OL");
}

TEST(Meter, Key18StepsTheEquivalentCircuit) {
    Meter meter(Options(Resistor(1000)));
    Send(meter, {"FUNCtion:IMPedance:A R"});
    std::vector<std::string> names;
    // Four fetches, one before each press: the circuit cycles with a period of three, R, Rs, Rp,
    // then R again.
    for (int press = 0; press < 4; ++press) {
        names.push_back(Fetch(meter).name);
        Send(meter, {"KEYS 18"});
    }
    EXPECT_EQ(names, (std::vector<std::string>{"R", "Rs", "Rp", "R"}));
}

TEST(Meter, ReadingsCarryNoiseThatShrinksWithSlowerSpeeds) {
    // 990 ohms shows as 990.00: five digits, a resolution of 1e-5.
    const auto spread = [](const std::string& speed) {
        Meter meter(Options(Resistor(990)));
        Send(meter, {"APERture " + speed});
        std::vector<double> values;
        for (int i = 0; i < 400; ++i) {
            values.push_back(*Fetch(meter).value / 990);
        }
        double mean = 0;
        for (double v : values) {
            mean += v / static_cast<double>(values.size());
        }
        double sum = 0;
        for (double v : values) {
            sum += (v - mean) * (v - mean);
        }
        return std::sqrt(sum / static_cast<double>(values.size()));
    };
    const double fast = spread("FAST");
    const double medium = spread("MED");
    const double slow = spread("SLOW");
    // FAST noise must lie between 5e-5 and 2e-4, above the 1e-5 display resolution so rounding
    // does not hide it. MED must at least halve it, and SLOW must be lower still.
    EXPECT_GT(fast, 5e-5);
    EXPECT_LT(fast, 2e-4);
    EXPECT_LT(medium, fast / 2);
    EXPECT_LT(slow, medium);
}

TEST(Meter, NullShowsTheDeviationFromTheReadingWhenItWentOn) {
    // |Z| of 100 nF: 1591.5 ohms at 1 kHz, 15915 ohms at 100 Hz.
    Meter meter(Options(Capacitor(100e-9, 0.5)));
    // The reading held when NULL goes on becomes the zero, so the first fetch after it reads near
    // 0, keeping the k prefix of its 1591.5 Ω scale.
    Send(meter, {"APERture SLOW", "FUNCtion:IMPedance:A Z", "FUNCtion:DEV:MODE ON"});
    const std::string zero = meter.handle("FETCH:INT?");
    EXPECT_TRUE(std::regex_match(zero, std::regex(R"(Z,-?0\.000\dk,D,.*)"))) << zero;

    Send(meter, {"FREQuency:CW 100"});
    // At 100 Hz the deviation from that zero is 15915.5 - 1591.5 = 14324 Ω.
    EXPECT_NEAR(*Fetch(meter).value, 15915.5 - 1591.5, 2.0);

    Send(meter, {"FUNCtion:DEV:MODE OFF"});
    // With NULL off, the full |Z| reads again.
    EXPECT_NEAR(*Fetch(meter).value, 15915.5, 2.0);

    // A new function leaves NULL; nothing over range can be taken as zero.
    Send(meter, {"FUNCtion:DEV:MODE ON", "FUNCtion:IMPedance:A C", "FUNCtion:IMPedance:A Z"});
    // The full |Z| shows that the function change turned NULL off.
    EXPECT_NEAR(*Fetch(meter).value, 15915.5, 2.0);
    Send(meter, {"FUNCtion:IMPedance:RANGe 100"});
    // On the 100 range the 15.9 kΩ reading is far over ten times 100 and reads OL, so NULL is
    // refused.
    EXPECT_EQ(meter.handle("FUNCtion:DEV:MODE ON"), refused);
}

TEST(Meter, RecordsTheMaximumMinimumOrAverageOfThePrimary) {
    // |Z| of 100 nF at 1 kHz, 100 Hz, 10 kHz and 1 kHz again.
    const double z1k = 1591.55;
    const double z100 = 15915.5;
    const double z10k = 159.155;
    struct Case {
        std::string mode;
        double expected;
    };
    // MAX is the 100 Hz reading and MIN the 10 kHz one, the largest and smallest |Z| of the four
    // frequencies.
    const Case cases[] = {
        {"MAX", z100},
        {"MIN", z10k},
        {"AVG", (z1k + z100 + z10k + z1k + z1k) / 5},
    };
    for (const Case& c : cases) {
        // ESR 0 leaves |Z| as the pure reactance, matching the values above.
        Meter meter(Options(Capacitor(100e-9, 0)));
        Send(meter, {"APERture SLOW", "FUNCtion:IMPedance:A Z", "FUNCtion:COM " + c.mode});
        for (const std::string hertz : {"1000", "100", "10000", "1000"}) {
            Send(meter, {"FREQuency:CW " + hertz});
            Fetch(meter);
        }
        // The recorded value comes in the same form as a fetch, so Parse reads it; after COM OFF
        // the query is refused, as before any recording.
        const Shown recorded = Parse(meter.handle("FUNCtion:COMV?"));
        EXPECT_EQ(recorded.name, "Z") << c.mode;
        EXPECT_NEAR(*recorded.value, c.expected, Near(c.expected, 1e-3)) << c.mode;

        Send(meter, {"FUNCtion:COM OFF"});
        EXPECT_EQ(meter.handle("FUNCtion:COMV?"), refused);
    }
}

}  // namespace
}  // namespace lcr::sim
