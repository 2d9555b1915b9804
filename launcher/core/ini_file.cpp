/*
 * Reads INI files into a map and changes one key in place while keeping the other lines. Reading
 * and writing share dropByteOrderMark, splitLines and parseLine, so setIniValue recognises a key
 * just as readIniFile does. Keys are lower-cased while parsing, and lookups compare exactly, so
 * callers must pass lower-case keys. No state is kept between calls: setIniValue reads the file
 * again, edits its lines and replaces the whole file.
 */
#include "ini_file.h"

#include "whole_file.h"
#include "path_text.h"

#include <vector>

namespace bkw {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";

struct IniPair {
    std::string key;
    std::string value;
};

// Changes ASCII letters alone, so the bytes of UTF-8 text stay intact and the locale has no say.
std::string lowerCase(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// The key and value of a line, or none for blank lines, comments and lines without "=".
std::optional<IniPair> parseLine(std::string_view line) {
    const std::string trimmed = trim(line);
    if (trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '#') {
        return std::nullopt;
    }
    const size_t equals = trimmed.find('=');
    if (equals == std::string::npos) {
        return std::nullopt;
    }
    // Splits at the first equals sign, so " Name = a=b " gives the key "name" and the value "a=b".
    return IniPair{lowerCase(trim(std::string_view(trimmed).substr(0, equals))),
                   trim(std::string_view(trimmed).substr(equals + 1))};
}

// The lines of a file without their line feeds; a last line feed ends the last line rather than
// starting an empty one.
std::vector<std::string> splitLines(std::string_view bytes) {
    std::vector<std::string> lines;
    while (!bytes.empty()) {
        const size_t end = bytes.find('\n');
        lines.emplace_back(bytes.substr(0, end));
        // The last piece may lack a line feed; then everything left is removed, which ends the
        // loop. "a\n\nb" gives "a", an empty line and "b".
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    }
    return lines;
}

bool dropByteOrderMark(std::string& bytes) {
    // Text shorter than the mark compares as different, so an empty file is fine here.
    if (bytes.compare(0, kByteOrderMark.size(), kByteOrderMark) != 0) {
        return false;
    }
    bytes.erase(0, kByteOrderMark.size());
    return true;
}

} // namespace

IniMap readIniFile(const std::filesystem::path& path) {
    std::string bytes;
    if (readWholeFile(path, bytes) != FileReadStatus::Read) {
        return {};
    }
    dropByteOrderMark(bytes);
    IniMap map;
    for (const std::string& line : splitLines(bytes)) {
        if (std::optional<IniPair> pair = parseLine(line)) {
            // Assignment overwrites an earlier value, where an insert would keep the first one.
            map[pair->key] = std::move(pair->value);
        }
    }
    return map;
}

std::optional<std::string> findIniValue(const IniMap& map, std::string_view key) {
    const auto found = map.find(std::string(key));
    if (found == map.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::string iniValueOr(const IniMap& map, std::string_view key) {
    return findIniValue(map, key).value_or("");
}

std::string trim(std::string_view text) {
    const size_t first = text.find_first_not_of(kWhiteSpace);
    if (first == std::string_view::npos) {
        return {};
    }
    const size_t last = text.find_last_not_of(kWhiteSpace);
    return std::string(text.substr(first, last - first + 1));
}

bool parseIniBool(std::string_view value) {
    const std::string word = lowerCase(trim(value));
    return !(word == "0" || word == "false" || word == "no" || word == "off");
}

bool setIniValue(const std::filesystem::path& path, std::string_view key, std::string_view value,
                 std::string* error) {
    std::string bytes;
    const FileReadStatus read = readWholeFile(path, bytes);
    if (read == FileReadStatus::Failed) {
        // Writing now would replace a file whose lines were never seen.
        if (error) {
            *error = "Cannot read " + pathToUtf8(path);
        }
        return false;
    }
    // The mark has to go before parsing, or it would become part of the first line's key and that
    // key would not be found.
    const bool marked = dropByteOrderMark(bytes);
    std::vector<std::string> lines = splitLines(bytes);
    const std::string replacement = std::string(key) + " = " + std::string(value);
    bool replaced = false;
    // Walks backwards so that the first match is the line readIniFile lets win: setting a to 5 in
    // "a=1", "b=2", "a=3" changes the third line only. The loop goes on after the match because
    // the earlier lines must still lose their carriage returns; otherwise the CR LF added below
    // would leave them ending in two.
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        if (!line->empty() && line->back() == '\r') {
            line->pop_back();
        }
        if (!replaced) {
            std::optional<IniPair> pair = parseLine(*line);
            // The parsed key is lower-case, so a key passed with capitals would match no line and
            // be appended on each call.
            if (pair && pair->key == key) {
                *line = replacement;
                replaced = true;
            }
        }
    }
    // Also the path for a missing or empty file, which has no lines to match.
    if (!replaced) {
        lines.push_back(replacement);
    }
    std::string text = marked ? std::string(kByteOrderMark) : std::string();
    for (const std::string& line : lines) {
        // Every line gets an ending, so a last line that had none gains one.
        text += line + "\r\n";
    }
    std::string reason;
    if (!replaceWholeFile(path, text, reason)) {
        if (error) {
            *error = "Cannot write " + pathToUtf8(path) + ": " + reason;
        }
        return false;
    }
    return true;
}

} // namespace bkw
