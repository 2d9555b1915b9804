#pragma once

// Reading back what a test or the program under test wrote.

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace quomp::testing {

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every file of a folder by name.
inline std::map<std::string, std::string> readFolder(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files[entry.path().filename().string()] = readFile(entry.path());
    return files;
}

} // namespace quomp::testing
