#include "logs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>

#include "app_paths.h"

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

// ---- Logged text: one line, valid UTF-8 ----

constexpr std::string_view kReplacementChar = "\xEF\xBF\xBD";  // U+FFFD

void AppendHexEscape(std::string& out, unsigned char byte) {
    constexpr char kDigits[] = "0123456789abcdef";
    out += "\\x";
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0x0F];
}

// How a UTF-8 sequence starting with a given byte is formed; length 0 for a
// byte that cannot start one. The range of the second byte shuts out overlong
// forms, surrogates and code points past U+10FFFF.
struct Utf8Form {
    std::size_t length = 0;
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
};

Utf8Form FormOf(unsigned char lead) {
    if (lead < 0x80)
        return {1};
    if (lead >= 0xC2 && lead <= 0xDF)
        return {2};
    if (lead == 0xE0)
        return {3, 0xA0};
    if (lead == 0xED)
        return {3, 0x80, 0x9F};
    if (lead >= 0xE1 && lead <= 0xEF)
        return {3};
    if (lead == 0xF0)
        return {4, 0x90};
    if (lead == 0xF4)
        return {4, 0x80, 0x8F};
    if (lead >= 0xF1 && lead <= 0xF3)
        return {4};
    return {};
}

// How many bytes at the start of `s` fit the sequence `form` describes: all
// of them when it is well formed, fewer (at least one) when it breaks off.
std::size_t MatchedBytes(std::string_view s, const Utf8Form& form) {
    std::size_t n = 1;
    for (; n < form.length && n < s.size(); ++n) {
        const auto byte = static_cast<unsigned char>(s[n]);
        if (byte < (n == 1 ? form.secondLow : 0x80) || byte > (n == 1 ? form.secondHigh : 0xBF)) {
            break;
        }
    }
    return n;
}

// C0 controls, DEL and C1 controls; and the backslash, so that every
// backslash in a log starts an escape and an escape can never be forged.
bool NeedsEscape(std::string_view character) {
    const auto first = static_cast<unsigned char>(character[0]);
    if (character.size() == 1) {
        return first < 0x20 || first == 0x7F || first == '\\';
    }
    return character.size() == 2 && first == 0xC2 &&
           static_cast<unsigned char>(character[1]) < 0xA0;
}

// One call, one line: control characters become "\x0a"-style escapes, so that
// a reply can neither end the line nor drive a terminal showing the log;
// invalid UTF-8 becomes U+FFFD, one for each broken sequence.
std::string OneLogLine(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const Utf8Form form = FormOf(static_cast<unsigned char>(text.front()));
        const std::size_t matched = MatchedBytes(text, form);
        if (matched < form.length || form.length == 0) {
            out += kReplacementChar;
            text.remove_prefix(matched);
            continue;
        }
        const std::string_view character = text.substr(0, form.length);
        if (NeedsEscape(character)) {
            for (const char byte : character) {
                AppendHexEscape(out, static_cast<unsigned char>(byte));
            }
        } else {
            out += character;
        }
        text.remove_prefix(form.length);
    }
    return out;
}

// ---- The files ----

// Each log's file stays open from one line to the next; a line costs one
// write (and a status call that tells whether the file is still there).
struct OpenLog {
    std::string path;
    int fd = -1;
};

// By suffix; guarded by gLogLock.
std::map<std::string, OpenLog, std::less<>> gOpenLogs;

void CloseLog(OpenLog& log) {
    if (log.fd >= 0) {
        ::close(log.fd);
    }
    log = {};
}

// A regular file that has not been removed meanwhile.
bool IsLiveFile(int fd) {
    struct stat info {};
    return fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink > 0;
}

// Opens `path` for appending, making its folder (one level) when it is missing.
int OpenForAppend(const std::filesystem::path& path) {
    const auto open = [&] {
        // Non-blocking, so that a FIFO in the log's place cannot stall the worker.
        return ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    };
    int fd = open();
    if (fd < 0 && errno == ENOENT && ::mkdir(path.parent_path().c_str(), 0777) == 0) {
        fd = open();
    }
    return fd;
}

// The open file for `path`: the one kept from the last line, or the file
// opened again when the date changed or the file was removed; -1 for none.
int LogFileFor(std::string_view suffix, const std::string& path) {
    auto it = gOpenLogs.find(suffix);
    if (it == gOpenLogs.end()) {
        it = gOpenLogs.emplace(std::string(suffix), OpenLog{}).first;
    }
    OpenLog& log = it->second;
    if (log.path == path && IsLiveFile(log.fd)) {
        return log.fd;
    }
    CloseLog(log);
    const int fd = OpenForAppend(path);
    if (fd >= 0 && !IsLiveFile(fd)) {
        ::close(fd);
        return -1;
    }
    log = {path, fd};
    return fd;
}

// Appends `line` with one write(); a line the file could not take whole (a
// full disk, a size limit) is cut off again, so a log never ends in half a line.
void AppendWholeLine(int fd, std::string_view line) {
    ssize_t written = -1;
    do {
        written = ::write(fd, line.data(), line.size());
    } while (written < 0 && errno == EINTR);
    if (written > 0 && static_cast<std::size_t>(written) < line.size()) {
        // With O_APPEND the offset now stands just after our part of the line.
        const off_t end = ::lseek(fd, 0, SEEK_CUR);
        if (end >= written) {
            [[maybe_unused]] const int cut = ::ftruncate(fd, end - written);
        }
    }
}

std::string LogDirLocked() {
    return gLogDirOverride.empty() ? LogDir() : gLogDirOverride;
}

}  // namespace

void WriteLog(std::string_view text, std::string_view suffix) {
    std::lock_guard lock(gLogLock);
    const auto now = gLogClock ? gLogClock() : std::chrono::system_clock::now();
    const std::tm local = LocalTime(now);
    const std::string path =
        LogDirLocked() + "/" + FormatDate(local) + std::string(suffix) + ".log";
    const int fd = LogFileFor(suffix, path);
    if (fd >= 0) {
        AppendWholeLine(fd, FormatStamp(local, now) + ", " + OneLogLine(text) + "\r\n");
    }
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
