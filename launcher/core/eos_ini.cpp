/*
 * Looks up settings in an "eos.ini" file and decides which such file counts. A caller gets a path
 * from findEosIniIn and passes it to readEosKey, which tries the environment first and falls back
 * to readEosIniKey. The file is read again on every fallback, so an edit takes effect at the next
 * lookup.
 */
#include "eos_ini.h"

#include "environment.h"
#include "readable_file.h"

#include <sstream>

namespace bkw {

std::string stripEosValue(std::string_view text) {
    // The carriage return is listed because std::getline leaves it on lines ending with CR LF.
    constexpr std::string_view strip = " \t\r\"";
    const size_t first = text.find_first_not_of(strip);
    if (first == std::string_view::npos) {
        return {};
    }
    const size_t last = text.find_last_not_of(strip);
    return std::string(text.substr(first, last - first + 1));
}

std::string readEosIniKey(const std::filesystem::path& iniPath, std::string_view key) {
    std::string bytes;
    if (readWholeFile(iniPath, bytes) != FileReadStatus::Read) {
        return {};
    }
    std::istringstream file(bytes);
    std::string line;
    while (std::getline(file, line)) {
        const size_t equals = line.find('=');
        if (line.empty() || equals == std::string::npos || line[0] == '#' || line[0] == ';') {
            continue;
        }
        // The line splits at its first equals sign, so a=b=c gives key "a" and value "b=c". The
        // comparison is case-sensitive.
        if (stripEosValue(std::string_view(line).substr(0, equals)) == key) {
            return stripEosValue(std::string_view(line).substr(equals + 1));
        }
    }
    return {};
}

std::string readEosKey(const char* variable, std::string_view key, const std::filesystem::path& iniPath) {
    const std::optional<std::string> value = environmentValue(variable);
    if (value && !value->empty()) {
        // Returned as it stands; only values from the file are stripped.
        return *value;
    }
    return readEosIniKey(iniPath, key);
}

std::filesystem::path findEosIniIn(const std::filesystem::path& launcherFolder,
                                   const std::filesystem::path& gameFolder) {
    std::error_code error;
    const std::filesystem::path own = launcherFolder / "eos.ini";
    if (std::filesystem::exists(own, error)) {
        return own;
    }
    if (!gameFolder.empty()) {
        const std::filesystem::path beside = gameFolder / "eos.ini";
        if (std::filesystem::exists(beside, error)) {
            return beside;
        }
    }
    return {};
}

} // namespace bkw
