#pragma once

// "eos.ini": the online-services product identifiers of the co-op host, one key=value per line.
// Its client secret is the player's own: it goes to the SDK and nowhere else.

#include <filesystem>
#include <string>
#include <string_view>

namespace bkw {

// `text` without spaces, tabs, carriage returns and double quotes at either end.
std::string stripEosValue(std::string_view text);

// The value of the first line whose key is `key`; empty when the key is missing or the file is
// missing or unreadable (readable_file.h).
std::string readEosIniKey(const std::filesystem::path& iniPath, std::string_view key);

// The environment variable `variable` when it is set and not empty, else the file's key.
std::string readEosKey(const char* variable, std::string_view key, const std::filesystem::path& iniPath);

// "eos.ini" in the launcher folder when it exists, else the one in the game folder (when a game
// folder is given and the file exists there), else empty.
std::filesystem::path findEosIniIn(const std::filesystem::path& launcherFolder,
                                   const std::filesystem::path& gameFolder);

} // namespace bkw
