// The parts of readable_file that are the same on every platform: reading over ReadableFile.

#include "readable_file.h"

#include <algorithm>
#include <utility>

namespace bkw {

ReadableFile::ReadableFile(ReadableFile&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), size_(std::exchange(other.size_, 0)) {}

ReadableFile& ReadableFile::operator=(ReadableFile&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, -1);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

ReadableFile::~ReadableFile() {
    close();
}

namespace {

// Reads from the start until `limit` bytes are in or the file ends; false on a read error.
bool readUpTo(ReadableFile& file, std::string& bytes, std::uint64_t limit) {
    char block[65536];
    while (bytes.size() < limit) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof block, limit - bytes.size()));
        const std::ptrdiff_t got = file.readAt(bytes.size(), block, want);
        if (got < 0) {
            return false;
        }
        if (got == 0) {
            break;
        }
        bytes.append(block, static_cast<std::size_t>(got));
    }
    return true;
}

} // namespace

FileReadStatus readWholeFile(const std::filesystem::path& path, std::string& bytes, std::uint64_t limit) {
    bytes.clear();
    ReadableFile file;
    const FileReadStatus opened = openReadableFile(path, file);
    if (opened != FileReadStatus::Read) {
        return opened;
    }
    if (file.size() > limit) {
        return FileReadStatus::Failed;
    }
    bytes.reserve(static_cast<std::size_t>(file.size()));
    // One byte past the limit tells a file that grew beyond it from one that ends there.
    if (!readUpTo(file, bytes, limit + 1) || bytes.size() > limit) {
        bytes.clear();
        return FileReadStatus::Failed;
    }
    return FileReadStatus::Read;
}

FileReadStatus readFileStart(const std::filesystem::path& path, std::string& bytes, std::size_t count) {
    bytes.clear();
    ReadableFile file;
    const FileReadStatus opened = openReadableFile(path, file);
    if (opened != FileReadStatus::Read) {
        return opened;
    }
    if (!readUpTo(file, bytes, count)) {
        bytes.clear();
        return FileReadStatus::Failed;
    }
    return FileReadStatus::Read;
}

} // namespace bkw
