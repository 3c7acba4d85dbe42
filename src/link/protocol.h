// The meter's command set, written once, and the sender convention.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lcr {

class TsmThread;

namespace cmd {
// Connection and identification
inline constexpr std::string_view kRemote = "SYSTem:REMote:INT";
inline constexpr std::string_view kMeasPage = "DISPlay:PAGE MEAS";
inline constexpr std::string_view kIdentify = "*IDN?";
inline constexpr std::string_view kLocal = "SYSTem:LOCal";

// Measurement function
inline constexpr std::string_view kPrimaryQuery = "FUNCtion:IMPedance:A?";
inline constexpr std::string_view kPrimarySet = "FUNCtion:IMPedance:A ";  // + AUTO|R|C|L|Z|ECAP|DCR
inline constexpr std::string_view kSecondaryQuery = "FUNCtion:IMPedance:B?";
inline constexpr std::string_view kSecondarySet = "FUNCtion:IMPedance:B ";  // + THR|ESR|X|D|Q
inline constexpr std::string_view kEquivalentKey = "KEYS 18";

// Test signal, range and speed
inline constexpr std::string_view kFrequencySet = "FREQuency:CW ";  // + hertz
inline constexpr std::string_view kFrequencyQuery = "FREQuency:CW?";
inline constexpr std::string_view kLevelSet = "VOLTage:LEVel ";  // + millivolts
inline constexpr std::string_view kLevelQuery = "VOLTage:LEVel?";
inline constexpr std::string_view kBiasSet = "BIAS:VOLTage:LEVel ";  // + millivolts
inline constexpr std::string_view kBiasQuery = "BIAS:VOLTage:LEVel?";
inline constexpr std::string_view kRangeSet = "FUNCtion:IMPedance:RANGe ";  // + AUTO|100|...
inline constexpr std::string_view kRangeQuery = "FUNCtion:IMPedance:RANGe?";
inline constexpr std::string_view kSpeedFast = "APERture FAST";
inline constexpr std::string_view kSpeedMed = "APERture MED";
inline constexpr std::string_view kSpeedSlow = "APERture SLOW";
inline constexpr std::string_view kSpeedQuery = "APERture?";

// Reading modes
inline constexpr std::string_view kFetch = "FETCH:INT?";
inline constexpr std::string_view kRelativeOn = "FUNCtion:DEV:MODE ON";
inline constexpr std::string_view kRelativeOff = "FUNCtion:DEV:MODE OFF";
inline constexpr std::string_view kRecordMax = "FUNCtion:COM MAX";
inline constexpr std::string_view kRecordMin = "FUNCtion:COM MIN";
inline constexpr std::string_view kRecordAvg = "FUNCtion:COM AVG";
inline constexpr std::string_view kRecordOff = "FUNCtion:COM OFF";
inline constexpr std::string_view kRecordedValue = "FUNCtion:COMV?";

// Tolerance comparison
inline constexpr std::string_view kNominalSet = "COMParator:TOLerance:NOMinal ";  // + as typed
inline constexpr std::string_view kNominalQuery = "COMParator:TOLerance:NOMinal?";
inline constexpr std::string_view kToleranceSet = "COMParator:TOLerance:RANGe ";  // + percent
inline constexpr std::string_view kToleranceQuery = "COMParator:TOLerance:RANGe?";

// System settings
inline constexpr std::string_view kBeeperOn = "SYSTem:BEEPer:STATe 1";
inline constexpr std::string_view kBeeperOff = "SYSTem:BEEPer:STATe 0";
inline constexpr std::string_view kBeeperQuery = "SYSTem:BEEPer:STATe?";
inline constexpr std::string_view kStartDefault = "SYSTem:STARt 0";
inline constexpr std::string_view kStartLast = "SYSTem:STARt 1";
inline constexpr std::string_view kStartQuery = "SYSTem:STARt?";
// Automatic power-off ("OFF" or minutes) and display brightness (percent):
// the meter family answers these as its other settings.
inline constexpr std::string_view kPowerOffSet = "SYSTem:APOFf ";  // + OFF|5|15|30|60
inline constexpr std::string_view kPowerOffQuery = "SYSTem:APOFf?";
inline constexpr std::string_view kBrightnessSet = "DISPlay:BRIGhtness ";  // + 30|50|70|100
inline constexpr std::string_view kBrightnessQuery = "DISPlay:BRIGhtness?";
}  // namespace cmd

namespace reply {
inline constexpr std::string_view kExecSuccess = "exec success";
inline constexpr std::string_view kExecErr = "exec err";
inline constexpr std::string_view kCmdErr = "cmd err";
}  // namespace reply

// A reply that holds "cmd err" or "exec err" anywhere carries no value.
bool IsErrorReply(std::string_view reply);

// The command frame: the text and one line feed, nothing else.
std::string CommandFrame(std::string_view command);

// The sender convention, step one: wait until gPortIdle is set, calling
// `whileWaiting` between checks (the window lets its events run there, the
// worker sleeps). `whileWaiting` returns false to give up; so does this.
bool WaitForPortIdle(const std::function<bool()>& whileWaiting);

// Step two: one exchange of `command` (without its line feed) through `port`.
std::string Exchange(TsmThread& port, std::string_view command);

// The "*IDN?" reply: maker, model, version, hardware, serial number.
struct Identification {
    std::optional<std::string> model;    // field 1, trimmed, when there are two fields or more
    std::optional<std::string> version;  // field 2, trimmed, only with all five fields
    std::optional<std::string> serial;   // field 4, trimmed, only with all five fields

    bool complete() const { return serial.has_value(); }
};
Identification ParseIdentification(std::string_view reply);

}  // namespace lcr
