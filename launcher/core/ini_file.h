#pragma once

// INI files as the launcher reads and changes them ("launcher.ini", every mod's "mod.ini"): one
// key, an equals sign and a value per line; comment lines begin with ";" or "#".

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace bkw {

// Lower-case key to value; where a file repeats a key, its last line wins.
using IniMap = std::map<std::string, std::string>;

// The pairs of the file at `path`; empty when it is missing or cannot be read. A byte-order mark
// at the start, as Windows editors write it, is skipped.
IniMap readIniFile(const std::filesystem::path& path);

// The value of `key` (given lower-case), or none when absent.
std::optional<std::string> findIniValue(const IniMap& map, std::string_view key);

// The value of `key` (given lower-case), or an empty text when absent.
std::string iniValueOr(const IniMap& map, std::string_view key);

// `text` without spaces, tabs, line feeds, vertical tabs, form feeds and carriage returns at
// either end.
std::string trim(std::string_view text);

// False for "0", "false", "no" and "off" in any letter case and with white space around; true
// for everything else, the empty value included.
bool parseIniBool(std::string_view value);

// Sets `key` (given lower-case) to `value` in the file at `path`: the line the reader takes for
// the key (its last) becomes "key = value", or that line is appended; every other line stays,
// and a byte-order mark stays at the start. Lines are written back ending with CR LF, the whole
// file replaced at once (whole_file.h). A missing file is created. False, with the file
// untouched and `error` (when given) set, when the file exists but cannot be read or the new one
// cannot be written.
bool setIniValue(const std::filesystem::path& path, std::string_view key, std::string_view value,
                 std::string* error = nullptr);

} // namespace bkw
