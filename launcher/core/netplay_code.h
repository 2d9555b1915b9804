#pragma once

#include <filesystem>
#include <string>

namespace bkw {

// The first line of "netplay_code.txt" in `folder` (the join code the runner writes when this
// PC hosts) without trailing white space; empty when the file is missing or unreadable
// (readable_file.h).
std::string readNetplayCodeIn(const std::filesystem::path& folder);

} // namespace bkw
