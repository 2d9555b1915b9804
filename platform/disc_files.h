#pragma once

// File services of the disc-setup tool; only this layer talks to the operating system. Paths
// are the system's own: byte strings on Linux, UTF-16 on Windows, where every call takes the
// wide form. Error numbers are the system's too (error_text.h): errno values, or Windows error
// codes.

#include <cstdint>
#include <filesystem>
#include <string>

namespace bkw {

class DiscOutputFile;

// True when the path itself (a final link not followed) is a directory.
bool isRealDirectory(const std::filesystem::path& path);

// What makeRealFolder found.
enum class FolderOutcome {
    Ready,   // the folder was made, or a real folder stood there already
    Link,    // a link (or Windows junction) holds the name; it is neither followed nor touched
    Failed,  // anything else: the error number says why
};

// Makes one folder whose parent exists, never following a link that holds its name, so that a
// tree built one level at a time stays inside its root.
FolderOutcome makeRealFolder(const std::filesystem::path& path, int& errorNumber);

// Renames over an existing file. A link that holds the target's name is replaced, never
// followed. On failure the error text is filled.
bool replaceFile(const std::filesystem::path& from, const std::filesystem::path& to, std::string& error);

// Removes a file or a link (never what a link points at); false when nothing was removed.
bool removeFile(const std::filesystem::path& path);

// A file opened for binary reading. Reads never stop early except at the end of the file or on
// an error, so a short count always means the data is not there.
class DiscInputFile {
public:
    DiscInputFile() = default;
    DiscInputFile(const DiscInputFile&) = delete;
    DiscInputFile& operator=(const DiscInputFile&) = delete;
    ~DiscInputFile();

    bool open(const std::filesystem::path& path);
    bool isOpen() const { return handle_ != kNoHandle; }
    // The file's size in bytes, or all ones when it cannot be read.
    uint64_t size() const;
    // Reads from an absolute position; does not move the sequential position.
    uint64_t readAt(uint64_t offset, void* buffer, uint64_t count);
    // Reads from the sequential position and advances it.
    uint64_t readNext(void* buffer, uint64_t count);
    // Copies count bytes, from `offset` or (when it is null) from the sequential position, into
    // the output: inside the kernel where the system allows it, else through the scratch buffer
    // in pieces of its size. False when the input ends early or the output fails.
    bool copyTo(DiscOutputFile& output, const uint64_t* offset, uint64_t count, uint8_t* scratch,
                uint64_t scratchSize);

private:
    static constexpr intptr_t kNoHandle = -1;
    intptr_t handle_ = kNoHandle; // a descriptor, or a Windows handle
    // The sequential position, where positional reads move the system's own (Windows).
    uint64_t position_ = 0;
};

// A new file opened for binary writing. Every write and the close are checked.
class DiscOutputFile {
public:
    DiscOutputFile() = default;
    DiscOutputFile(const DiscOutputFile&) = delete;
    DiscOutputFile& operator=(const DiscOutputFile&) = delete;
    ~DiscOutputFile();

    // Creates the file only when nothing holds its name, not even a link: nothing that stood
    // there before is ever written through or truncated.
    bool create(const std::filesystem::path& path);
    // The last create failed because the name was taken.
    bool nameTaken() const;
    // Writes everything or fails; after a failure every further write fails too.
    bool write(const void* data, uint64_t count);
    // Closes the file; false when the close or any earlier write failed.
    bool close();
    bool failed() const { return error_ != 0; }
    // The error number of the first failure, 0 when none.
    int errorNumber() const { return error_; }

private:
    friend class DiscInputFile;
    static constexpr intptr_t kNoHandle = -1;
    intptr_t handle_ = kNoHandle;
    int error_ = 0;
};

} // namespace bkw
