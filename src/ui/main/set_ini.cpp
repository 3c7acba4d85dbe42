#include "set_ini.h"

#include "reading.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <string>

namespace lcr {

namespace {

constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// One line of the text: [begin, contentEnd) without its line end, [begin, end) with it.
struct Line {
    size_t begin = 0;
    size_t contentEnd = 0;
    size_t end = 0;
};

std::vector<Line> SplitLines(std::string_view text) {
    std::vector<Line> lines;
    size_t begin = 0;
    while (begin < text.size()) {
        const size_t lf = text.find('\n', begin);
        const size_t end = lf == std::string_view::npos ? text.size() : lf + 1;
        size_t contentEnd = lf == std::string_view::npos ? text.size() : lf;
        if (contentEnd > begin && text[contentEnd - 1] == '\r') {
            --contentEnd;
        }
        lines.push_back({begin, contentEnd, end});
        begin = end;
    }
    return lines;
}

std::string_view Trim(std::string_view s) {
    const size_t first = s.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

std::string_view Content(std::string_view text, const Line& line) {
    std::string_view content = text.substr(line.begin, line.contentEnd - line.begin);
    if (line.begin == 0 && content.starts_with(kUtf8Bom)) {
        content.remove_prefix(kUtf8Bom.size());
    }
    return Trim(content);
}

// The name of a section header line, or nothing for any other line.
std::optional<std::string_view> SectionName(std::string_view content) {
    if (!content.starts_with('[')) {
        return std::nullopt;
    }
    content.remove_prefix(1);
    return Trim(content.substr(0, content.find(']')));
}

struct KeyLine {
    std::string_view key;
    std::string_view value;
};

std::optional<KeyLine> ParseKeyLine(std::string_view content) {
    const size_t eq = content.find('=');
    if (content.starts_with(';') || eq == std::string_view::npos) {
        return std::nullopt;
    }
    return KeyLine{Trim(content.substr(0, eq)), Trim(content.substr(eq + 1))};
}

// Where a section sits: its header, the end of its last non-blank line, and
// the key line asked for.
struct SectionSpan {
    bool found = false;
    size_t lastEntryEnd = 0;
    std::optional<Line> keyLine;
};

SectionSpan FindSection(std::string_view text, std::string_view section, std::string_view key) {
    SectionSpan span;
    bool inside = false;
    for (const Line& line : SplitLines(text)) {
        const std::string_view content = Content(text, line);
        if (const auto name = SectionName(content)) {
            if (inside) {
                break;  // only the first section of that name counts
            }
            if (SameName(*name, section)) {
                inside = true;
                span.found = true;
                span.lastEntryEnd = line.end;
            }
            continue;
        }
        if (!inside) {
            continue;
        }
        if (!content.empty()) {
            span.lastEntryEnd = line.end;
        }
        const auto entry = ParseKeyLine(content);
        if (entry && !span.keyLine && SameName(entry->key, key)) {
            span.keyLine = line;
        }
    }
    return span;
}

// The text's own line end; CR LF, the program's own, for a text without one.
std::string_view LineEndOf(std::string_view text) {
    const size_t lf = text.find('\n');
    return lf == std::string_view::npos || (lf > 0 && text[lf - 1] == '\r') ? "\r\n" : "\n";
}

// What a line ending at `end` without its LF needs: nothing after a complete
// line, the LF alone after a CR (else the CR would stay in the line's value),
// `eol` otherwise.
std::string_view LineEndMissingAt(std::string_view text, size_t end, std::string_view eol) {
    if (end == 0 || text[end - 1] == '\n') {
        return {};
    }
    return text[end - 1] == '\r' ? "\n" : eol;
}

void AssignOne(std::string& text, std::string_view section, std::string_view key,
               std::string_view value, std::string_view eol) {
    const std::string keyLine = std::string(key) + "=" + std::string(value);
    const SectionSpan span = FindSection(text, section, key);
    if (span.keyLine) {
        text.replace(span.keyLine->begin, span.keyLine->contentEnd - span.keyLine->begin, keyLine);
        return;
    }
    if (span.found) {
        // The section's last line may be the file's last line without a line end.
        text.insert(span.lastEntryEnd, std::string(LineEndMissingAt(text, span.lastEntryEnd, eol)) +
                                           keyLine + std::string(eol));
        return;
    }
    text += LineEndMissingAt(text, text.size(), eol);
    text += "[" + std::string(section) + "]" + std::string(eol) + keyLine + std::string(eol);
}

// Set.ini is a few hundred bytes; anything near this size is not one.
constexpr off_t kMaxIniBytes = 1 << 20;

enum class ReadOutcome { Read, Missing, Failed };

// A regular file read whole, with the owner and mode it had.
struct IniFile {
    std::string text;
    struct stat info {};
};

bool ReadAtMost(int fd, std::string& text, size_t limit) {
    text.clear();
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return n == 0;
        }
        text.append(buffer, static_cast<size_t>(n));
        if (text.size() > limit) {
            return false;  // it grew while we read
        }
    }
}

// Opened without blocking and judged on the open descriptor, so a FIFO, a
// device or a huge file in Set.ini's place can neither stall the start nor
// fill memory; it counts as unreadable, which also keeps it from being written.
ReadOutcome ReadIniFile(const std::string& path, IniFile& file) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return errno == ENOENT ? ReadOutcome::Missing : ReadOutcome::Failed;
    }
    const bool ok = ::fstat(fd, &file.info) == 0 && S_ISREG(file.info.st_mode) &&
                    file.info.st_size <= kMaxIniBytes &&
                    ReadAtMost(fd, file.text, static_cast<size_t>(kMaxIniBytes));
    ::close(fd);
    return ok ? ReadOutcome::Read : ReadOutcome::Failed;
}

bool WriteAllTo(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

bool CreateFile(const std::string& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        return false;
    }
    const bool written = WriteAllTo(fd, bytes);
    if (::close(fd) != 0 || !written) {
        ::unlink(path.c_str());
        return false;
    }
    return true;
}

// In place, which keeps the file's owner and mode but not its other contents
// should the write fail half way.
bool OverwriteFile(const std::string& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    const bool written = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                         ::ftruncate(fd, 0) == 0 && WriteAllTo(fd, bytes);
    return ::close(fd) == 0 && written;
}

// Writes a sibling and renames it over the file, so a full disk or a crash
// never leaves the operator's other sections half written. The sibling gets
// the file's owner and mode first: a save by root must not take a user's
// file away from them.
bool ReplaceFile(const std::string& path, std::string_view bytes, const struct stat& info) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        return false;
    }
    const std::string target = resolved;
    std::free(resolved);
    if (::access(target.c_str(), W_OK) != 0) {
        return false;
    }
    std::string temp = target + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        // A writable file in a folder we may not add to (an installed
        // program's Set.ini): write it where it is.
        return OverwriteFile(target, bytes);
    }
    if (::fchown(fd, info.st_uid, info.st_gid) != 0) {
        // Someone else's file that we may write: only in place keeps it theirs.
        ::close(fd);
        ::unlink(temp.c_str());
        return OverwriteFile(target, bytes);
    }
    const bool written = WriteAllTo(fd, bytes) && ::fchmod(fd, info.st_mode & 07777) == 0;
    if (::close(fd) != 0 || !written || ::rename(temp.c_str(), target.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> IniLookup(std::string_view text, std::string_view section,
                                     std::string_view key) {
    const SectionSpan span = FindSection(text, section, key);
    if (!span.keyLine) {
        return std::nullopt;
    }
    return std::string(ParseKeyLine(Content(text, *span.keyLine))->value);
}

std::string IniAssign(std::string_view text, std::string_view section, const IniEntries& entries) {
    std::string result(text);
    const std::string_view eol = LineEndOf(text);
    for (const auto& [key, value] : entries) {
        AssignOne(result, section, key, value, eol);
    }
    return result;
}

std::optional<std::string> IniReadString(const std::string& path, std::string_view section,
                                         std::string_view key) {
    IniFile file;
    if (ReadIniFile(path, file) != ReadOutcome::Read) {
        return std::nullopt;
    }
    return IniLookup(file.text, section, key);
}

int IniReadInt(const std::string& path, std::string_view section, std::string_view key,
               int fallback) {
    const auto value = IniReadString(path, section, key);
    const auto number = value ? ParseWholeNumber(*value) : std::nullopt;
    return number.value_or(fallback);
}

bool IniWrite(const std::string& path, std::string_view section, const IniEntries& entries) {
    IniFile file;
    switch (ReadIniFile(path, file)) {
        case ReadOutcome::Missing:
            return CreateFile(path, IniAssign("", section, entries));
        case ReadOutcome::Failed:
            return false;  // never replace a file we could not read
        case ReadOutcome::Read:
            break;
    }
    const std::string updated = IniAssign(file.text, section, entries);
    return updated == file.text || ReplaceFile(path, updated, file.info);
}

}  // namespace lcr
