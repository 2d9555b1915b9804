#pragma once

// A new folder in the system's temporary folder that only the current user can enter or write,
// for files that are later started (so nobody else can swap them in between).

#include <filesystem>
#include <string>

namespace bkw {

// Empty path with `error` set when the folder cannot be made.
std::filesystem::path makePrivateFolder(const std::string& namePrefix, std::string& error);

} // namespace bkw
