#pragma once

// Files read from paths that may come from outside (a mod's archive can carry a link to a device
// or a FIFO, a configuration can name one): opening never waits, and only a regular file is
// read, up to a limit far above what such files hold.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace bkw {

enum class FileReadStatus {
    Read,    // the bytes asked for are there
    Missing, // there is no file at the path
    Failed,  // something is there but is not read: a folder, a device or a FIFO, a link loop, a
             // file larger than the limit, an I/O error
};

// The limit for the INI and text files the launcher reads whole.
inline constexpr std::uint64_t kSmallFileLimit = std::uint64_t(1) << 20;

// A regular file open for reading. Opening never waits on whatever sits at the path (a FIFO
// without a writer, a device) and takes nothing but a regular file.
class ReadableFile {
public:
    ReadableFile() = default;
    ReadableFile(ReadableFile&& other) noexcept;
    ReadableFile& operator=(ReadableFile&& other) noexcept;
    ReadableFile(const ReadableFile&) = delete;
    ReadableFile& operator=(const ReadableFile&) = delete;
    ~ReadableFile();

    bool isOpen() const { return handle_ != -1; }
    // The file's size when it was opened; it may grow while it is read.
    std::uint64_t size() const { return size_; }
    // Up to `count` bytes from byte `offset`: the number read, 0 at the end, -1 on an error.
    std::ptrdiff_t readAt(std::uint64_t offset, void* buffer, std::size_t count);
    void close();

private:
    friend FileReadStatus openReadableFile(const std::filesystem::path& path, ReadableFile& file);

    std::intptr_t handle_ = -1;
    std::uint64_t size_ = 0;
};

FileReadStatus openReadableFile(const std::filesystem::path& path, ReadableFile& file);

// The whole file, when it is a regular file of at most `limit` bytes (also while it is read: one
// that grows past the limit meanwhile fails too).
FileReadStatus readWholeFile(const std::filesystem::path& path, std::string& bytes,
                             std::uint64_t limit = kSmallFileLimit);

// The first `count` bytes of a regular file, or all of it when it is shorter.
FileReadStatus readFileStart(const std::filesystem::path& path, std::string& bytes, std::size_t count);

} // namespace bkw
