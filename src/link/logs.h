// The two daily log files in LogDir() (app_paths.h): "<date>.log" for raw replies
// and events, "<date>_new.log" for one line per reading.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace lcr {

using LogClock = std::function<std::chrono::system_clock::time_point()>;

inline constexpr std::string_view kReadingLogSuffix = "_new";

// Appends "yyyy-mm-dd hh:mm:ss:zzz, " + text + CR LF to the daily log named
// by today's local date and `suffix`. Creates the folder when missing; any
// failure is ignored. Safe from any thread: lines never interleave. The file
// stays open for the next line; it is opened again when the date changes or
// it was removed.
// One call gives one whole line whatever `text` holds: control characters and
// the backslash become "\x0a"-style escapes, invalid UTF-8 becomes U+FFFD, and
// a line the disk cannot take whole is not left half written.
void WriteLog(std::string_view text, std::string_view suffix = {});

// Where the logs go; empty restores the default LogDir().
void SetLogDir(std::string dir);

// Replaces the wall clock (tests cross midnight with it); nullptr restores it.
void SetLogClock(LogClock clock);

}  // namespace lcr
