#include "logs.h"

#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "uCheckAll.h"

namespace lcr {

namespace {

std::mutex gLogLock;  // one writer at a time, so lines never interleave
std::string gLogDirOverride;
LogClock gLogClock;

std::tm LocalTime(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&seconds, &local);
    return local;
}

std::string FormatDate(const std::tm& t) {
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y-%m-%d", &t);
    return buf;
}

// "yyyy-mm-dd hh:mm:ss:zzz"
std::string FormatStamp(const std::tm& t, std::chrono::system_clock::time_point when) {
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &t);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()) % 1000;
    char millis[8];
    std::snprintf(millis, sizeof millis, ":%03d", static_cast<int>(ms.count()));
    return std::string(buf) + millis;
}

std::string LogDirLocked() {
    return gLogDirOverride.empty() ? ProgramDir() + "/log" : gLogDirOverride;
}

}  // namespace

void WriteLog(std::string_view text, std::string_view suffix) {
    std::lock_guard lock(gLogLock);
    const auto now = gLogClock ? gLogClock() : std::chrono::system_clock::now();
    const std::tm local = LocalTime(now);
    const std::filesystem::path dir = LogDirLocked();

    std::error_code ec;
    std::filesystem::create_directory(dir, ec);
    if (!std::filesystem::is_directory(dir, ec)) {
        return;
    }
    const auto file = dir / (FormatDate(local) + std::string(suffix) + ".log");
    std::ofstream out(file, std::ios::binary | std::ios::app);
    out << FormatStamp(local, now) << ", " << text << "\r\n";
}

void SetLogDir(std::string dir) {
    std::lock_guard lock(gLogLock);
    gLogDirOverride = std::move(dir);
}

void SetLogClock(LogClock clock) {
    std::lock_guard lock(gLogLock);
    gLogClock = std::move(clock);
}

}  // namespace lcr
