// A small initialisation-file routine for Set.ini. Section and key names match
// without regard to case; every line it does not change is kept byte for byte,
// so the file stays readable (and editable) by other builds of the program.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lcr {

using IniEntries = std::vector<std::pair<std::string, std::string>>;

// The trimmed value of `key` in the first section named `section` of `text`;
// nothing when the section or key is missing. Lines may end in LF or CR LF.
std::optional<std::string> IniLookup(std::string_view text, std::string_view section,
                                     std::string_view key);

// `text` with each key of `entries` set, in order: an existing key line is
// replaced where it stands, a new key goes after the last entry of its section,
// a missing section is appended. New lines use the text's own line end (CR LF
// for a text without one).
std::string IniAssign(std::string_view text, std::string_view section, const IniEntries& entries);

// File routines. A missing or unreadable file reads as empty; so does anything
// but a regular file of at most 1 MiB (a FIFO, a device), which is never written.
std::optional<std::string> IniReadString(const std::string& path, std::string_view section,
                                         std::string_view key);
// `fallback` when the file, section or key is missing or the value is not a whole number.
int IniReadInt(const std::string& path, std::string_view section, std::string_view key,
               int fallback);
// Creates the file when missing. Returns false when it could not be written;
// the file is then left as it was. A replaced file keeps its owner and mode.
bool IniWrite(const std::string& path, std::string_view section, const IniEntries& entries);

}  // namespace lcr
