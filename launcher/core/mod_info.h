#pragma once

#include <filesystem>
#include <string>

namespace bkw {

// One folder under "mods", with what its "mod.ini" says about it.
struct ModInfo {
    std::filesystem::path folderPath;
    std::string folderName;
    std::string name;
    std::string version;
    std::string author;
    std::string description;
    bool enabled = true;
    int priority = 0;
    int fileCount = 0;
    int textureCount = 0;
    bool hasCode = false;
};

} // namespace bkw
