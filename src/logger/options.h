// The command line of lcrdesk-log: what to log, where, how often, and the
// settings to make first. Everything is checked here, before the port opens.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lcr::logger {

enum class Format { Csv, JsonLines };

// One --set: as given (for messages) and the command it stands for.
struct Setting {
    std::string argument;  // "level=600"
    std::string command;   // "VOLTage:LEVel 600"
};

struct LogOptions {
    std::string port;
    std::chrono::milliseconds interval{500};
    std::optional<int> count;                           // readings, then stop
    std::optional<std::chrono::milliseconds> duration;  // whichever comes first
    std::string output;                                 // empty: standard output
    bool append = false;
    Format format = Format::Csv;
    std::vector<Setting> settings;  // in the order given
    bool quiet = false;
    bool reconnect = true;
};

enum class Action { Log, ListPorts, Help, Version, Refuse };

struct CommandLine {
    Action action = Action::Refuse;
    LogOptions options;
    std::string error;  // for Refuse: names the option or value at fault
};

// `args` without the program name.
CommandLine ParseCommandLine(const std::vector<std::string>& args);

// "level=600" -> the command; nullopt with `error` set for an unknown name or
// a value the window's controls would refuse.
std::optional<Setting> ParseSetting(std::string_view nameValue, std::string& error);

extern const std::string_view kUsage;

}  // namespace lcr::logger
