/*
 * Reads a small text file whole and returns its first line with the end trimmed, so a '\r' before
 * the newline goes too.
 */
#include "netplay_code.h"

#include "readable_file.h"

namespace bkw {

std::string readNetplayCodeIn(const std::filesystem::path& folder) {
    std::string bytes;
    readWholeFile(folder / "netplay_code.txt", bytes);
    const std::string line = bytes.substr(0, bytes.find('\n'));
    const size_t end = line.find_last_not_of(" \t\r\n\v\f");
    return end == std::string::npos ? std::string() : line.substr(0, end + 1);
}

} // namespace bkw
