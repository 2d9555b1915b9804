/*
 * Reads one line and trims its end; a file that cannot be opened leaves the line empty and gives
 * an empty result.
 */
#include "netplay_code.h"

#include <fstream>

namespace bkw {

std::string readNetplayCodeIn(const std::filesystem::path& folder) {
    std::ifstream file(folder / "netplay_code.txt");
    std::string line;
    std::getline(file, line);
    const size_t end = line.find_last_not_of(" \t\r\n\v\f");
    return end == std::string::npos ? std::string() : line.substr(0, end + 1);
}

} // namespace bkw
