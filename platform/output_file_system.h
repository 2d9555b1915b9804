#pragma once

// The few file-system operations the output writer needs to replace a file without ever writing
// into the old one, in this platform's terms. Errors are errno numbers on every platform (the
// Windows implementation maps its codes), so that messages read alike everywhere.

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace bkw::output_fs {

using FileHandle = intptr_t;
constexpr FileHandle kNoFile = -1;

enum class EntryKind {
    Missing, // nothing stands at the path
    File,    // a regular file, which may be compared and replaced
    Folder,  // never replaced
    Other,   // a link or anything else: replaced as it stands, never followed
};

struct Entry {
    EntryKind kind = EntryKind::Missing;
    uint64_t size = 0;
    uint32_t permissions = 0; // a File's permission bits, given to the file that replaces it
    int writeError = 0;       // a File that this process may not write: what opening it would say
};

// What stands at path itself (a final link is not followed). 0 or the error number.
int inspect(const std::filesystem::path& path, Entry& entry);

int openForReading(const std::filesystem::path& path, FileHandle& handle);
// Reads up to count bytes; got is 0 only at the end of the file.
int readSome(FileHandle handle, char* data, size_t count, size_t& got);

// Creates a file without a name in folder, for writing. It gets its name only once it is
// finished (nameUnnamed), so no half file ever stands under any name and a crash leaves nothing
// behind; making it takes no entry in the folder, so workers writing side by side into one
// folder wait less for each other. Any error (EOPNOTSUPP where the platform or the file system
// has no such files) means: make a named temporary file with createNew instead.
int createUnnamed(const std::filesystem::path& folder, FileHandle& handle);
// Names the finished unnamed file target, replacing whatever stands there (a link is replaced,
// not followed). targetExists says whether anything stood there when it was inspected.
int nameUnnamed(FileHandle handle, const std::filesystem::path& target, bool targetExists);

// Creates a new file that did not exist (EEXIST when something stands there), for writing.
int createNew(const std::filesystem::path& path, FileHandle& handle);
int setPermissions(FileHandle handle, uint32_t permissions);
int writeAll(FileHandle handle, const char* data, size_t count);
// Appends the first count bytes of `from` (whatever its position) to `to`.
int copyStart(FileHandle from, FileHandle to, uint64_t count);
// Closes and forgets the handle; the close's own error, if any.
int close(FileHandle& handle);

// Moves the finished temporary file to target, replacing whatever stands there (a link is
// replaced, not followed). targetExists says whether anything stood there when it was inspected.
int moveIntoPlace(const std::filesystem::path& temporary, const std::filesystem::path& target, bool targetExists);
void removeQuietly(const std::filesystem::path& path);

uint64_t processId();

} // namespace bkw::output_fs
