#pragma once

// What the service-helpers script left for the tests: ports, certificates, iproute's answers.

#include "path_text.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace bkw::test {

inline std::filesystem::path helpersFolder() {
    return pathFromUtf8(BKW_HELPERS_DIR);
}

inline std::string helperFile(const std::string& name) {
    std::ifstream in(helpersFolder() / pathFromUtf8(name), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The file's lines, without their line ends.
inline std::set<std::string> helperLines(const std::string& name) {
    std::istringstream text(helperFile(name));
    std::set<std::string> lines;
    for (std::string line; std::getline(text, line);) {
        lines.insert(line);
    }
    return lines;
}

} // namespace bkw::test
