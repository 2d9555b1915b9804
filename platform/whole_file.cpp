// The parts of whole_file that are the same on every platform: reading over ReadableFile, and
// finding the temporary files that interrupted replacements left.

#include "whole_file.h"

#include "whole_file_parts.h"
#include "path_text.h"

#include <algorithm>
#include <system_error>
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

namespace wholefile {

void removeStaleTemporaries(const std::filesystem::path& path) {
    const std::string prefix = pathToUtf8(path.filename()) + ".";
    constexpr std::string_view suffix = ".tmp";
    std::error_code error;
    std::filesystem::directory_iterator entries(path.parent_path().empty() ? "." : path.parent_path(), error);
    for (const std::filesystem::directory_iterator end; !error && entries != end; entries.increment(error)) {
        const std::string name = pathToUtf8(entries->path().filename());
        if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
            continue;
        }
        const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
        if (digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const unsigned long long id = std::stoull(digits);
        if (id == ownProcessId() || processRuns(id)) {
            continue;
        }
        std::error_code ignored;
        std::filesystem::remove(entries->path(), ignored);
    }
}

} // namespace wholefile

} // namespace bkw
