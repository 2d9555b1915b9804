#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace bkw {

// One file or directory of the disc, as either disc reader lists it.
struct DiscEntry {
    std::string name;                  // relative to the disc's root, "/" between elements
    bool isDirectory = false;
    uint64_t offset = 0;               // image: first byte of the extent; folder: 0
    uint64_t size = 0;                 // image: the record's data length; folder: file size
    std::filesystem::path sourcePath;  // folder: the entry's full path; image: empty
};

using DiscListing = std::vector<DiscEntry>;

// The size a folder entry gets when the file system cannot tell it.
inline constexpr uint64_t kUnknownSize = ~uint64_t{0};

} // namespace bkw
