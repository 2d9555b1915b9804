#pragma once

// Input files read whole, for programs that take a path from a user and must neither wait on
// it nor read without end: the open never blocks (a FIFO without a writer, a device), only a
// regular file is read (checked on the opened file, so nothing can be swapped in between), and
// never more than a given number of bytes.

#include <cstdint>
#include <filesystem>
#include <string>

namespace bkw {

enum class InputFileStatus {
    Read,           // `bytes` holds the whole file
    CannotOpen,     // missing, not permitted, a folder
    NotRegularFile, // a FIFO, a device, a socket
    TooLarge,       // more than the limit
    ReadFailed,     // an I/O error
};

InputFileStatus readRegularFile(const std::filesystem::path& path, uint64_t maxBytes, std::string& bytes);

} // namespace bkw
