#include "disc_files.h"

#include "error_text.h"

#include <windows.h>

#include <algorithm>

namespace bkw {

namespace {

// ReadFile and WriteFile count in 32 bits; larger requests go in pieces of this size.
constexpr uint64_t kLargestTransfer = 1u << 30;

HANDLE handleOf(intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

// INVALID_HANDLE_VALUE is -1 as an integer, the same as kNoHandle, so a failed CreateFileW can be
// stored directly and still reads as not open.
intptr_t stored(HANDLE handle) {
    return reinterpret_cast<intptr_t>(handle);
}

// One read at an absolute position. The handle is synchronous, so the call also moves the
// system's file position; DiscInputFile keeps its sequential position itself.
uint64_t readPieceAt(HANDLE file, uint64_t offset, char* bytes, uint64_t count) {
    OVERLAPPED at{};
    // The offset is split into two 32-bit halves: 0x100000002 becomes Offset 2 and OffsetHigh 1.
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    if (!::ReadFile(file, bytes, static_cast<DWORD>(std::min(count, kLargestTransfer)), &got, &at)) {
        // A positional read at the end of the file fails with ERROR_HANDLE_EOF, so 0 stands for
        // both the end and a real error.
        return 0;
    }
    return got;
}

bool isLinkToFolder(const std::filesystem::path& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Deletes a link to a folder, never the folder: the link is opened as it stands and deleted
// only when the open object is the reparse point itself. Wine opens the folder a link leads to
// even when asked for the link (and would delete that folder), so there the link stays.
bool removeFolderLink(const std::filesystem::path& path) {
    const HANDLE link = ::CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (link == INVALID_HANDLE_VALUE) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION opened{};
    bool removed = false;
    if (::GetFileInformationByHandle(link, &opened)) {
        if (opened.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            FILE_DISPOSITION_INFO remove{TRUE};
            removed = ::SetFileInformationByHandle(link, FileDispositionInfo, &remove, sizeof remove) != 0;
        } else {
            ::SetLastError(ERROR_ACCESS_DENIED);
        }
    }
    const DWORD error = ::GetLastError();
    ::CloseHandle(link);
    ::SetLastError(error);
    return removed;
}

} // namespace

// Junctions and symbolic links to folders carry the reparse attribute and so do not count as real
// directories.
bool isRealDirectory(const std::filesystem::path& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

FolderOutcome makeRealFolder(const std::filesystem::path& path, int& errorNumber) {
    if (::CreateDirectoryW(path.c_str(), nullptr)) {
        return FolderOutcome::Ready;
    }
    errorNumber = lastErrorNumber();
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (errorNumber != ERROR_ALREADY_EXISTS || attributes == INVALID_FILE_ATTRIBUTES) {
        return FolderOutcome::Failed;
    }
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        return FolderOutcome::Link;
    }
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? FolderOutcome::Ready : FolderOutcome::Failed;
}

bool replaceFile(const std::filesystem::path& from, const std::filesystem::path& to, std::string& error) {
    // A move replaces a link to a file but refuses one to a folder (a folder link or junction is
    // a folder entry): that link goes first, and only the link, never what it points at.
    if (isLinkToFolder(to) && !removeFolderLink(to)) {
        error = systemErrorText(lastErrorNumber());
        return false;
    }
    if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)) {
        return true;
    }
    error = systemErrorText(lastErrorNumber());
    return false;
}

bool removeFile(const std::filesystem::path& path) {
    // A link to a folder is removed as a folder entry; what it points at stays.
    if (isLinkToFolder(path)) {
        return removeFolderLink(path);
    }
    return ::DeleteFileW(path.c_str()) != 0;
}

DiscInputFile::~DiscInputFile() {
    if (handle_ != kNoHandle) {
        ::CloseHandle(handleOf(handle_));
    }
}

bool DiscInputFile::open(const std::filesystem::path& path) {
    if (handle_ != kNoHandle) {
        ::CloseHandle(handleOf(handle_));
    }
    position_ = 0;
    // Sharing is fully open, so others may write, rename or delete the file while it is being
    // read.
    handle_ = stored(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    return handle_ != stored(INVALID_HANDLE_VALUE);
}

uint64_t DiscInputFile::size() const {
    LARGE_INTEGER size{};
    if (handle_ == kNoHandle || !::GetFileSizeEx(handleOf(handle_), &size) || size.QuadPart < 0) {
        return ~uint64_t{0};
    }
    return static_cast<uint64_t>(size.QuadPart);
}

// Leaves position_ untouched, so it can be mixed with readNext. Only a piece of zero bytes ends
// the loop: a request for 2.5 GiB arrives as 1, 1 and 0.5 GiB.
uint64_t DiscInputFile::readAt(uint64_t offset, void* buffer, uint64_t count) {
    auto* bytes = static_cast<char*>(buffer);
    uint64_t done = 0;
    while (done < count) {
        if (offset + done > static_cast<uint64_t>(INT64_MAX) || offset + done < offset) {
            break;
        }
        const uint64_t got = readPieceAt(handleOf(handle_), offset + done, bytes + done, count - done);
        if (got == 0) {
            break;
        }
        done += got;
    }
    return done;
}

uint64_t DiscInputFile::readNext(void* buffer, uint64_t count) {
    const uint64_t done = readAt(position_, buffer, count);
    // Advances by what was really read, so after a short read the position stands just behind the
    // last byte delivered.
    position_ += done;
    return done;
}

bool DiscInputFile::copyTo(DiscOutputFile& output, const uint64_t* offset, uint64_t count, uint8_t* scratch,
                           uint64_t scratchSize) {
    if (handle_ == kNoHandle || output.handle_ == kNoHandle || output.error_ != 0) {
        return false;
    }
    for (uint64_t done = 0; done < count;) {
        // Ten bytes with a scratch of 4 go as 4, 4 and 2; scratchSize must be above zero for the
        // loop to advance.
        const uint64_t piece = std::min(count - done, scratchSize);
        const uint64_t got = offset ? readAt(*offset + done, scratch, piece) : readNext(scratch, piece);
        // A short piece is not written at all and leaves the output's error at 0, whereas a failed
        // write records its number there.
        if (got != piece || !output.write(scratch, piece)) {
            return false;
        }
        done += piece;
    }
    return true;
}

DiscOutputFile::~DiscOutputFile() {
    if (handle_ != kNoHandle) {
        ::CloseHandle(handleOf(handle_));
    }
}

bool DiscOutputFile::create(const std::filesystem::path& path) {
    error_ = 0;
    // A reparse point is taken as it stands, so a link holding the name counts as taken.
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error_ = lastErrorNumber();
        handle_ = kNoHandle;
        return false;
    }
    handle_ = stored(file);
    return true;
}

bool DiscOutputFile::nameTaken() const {
    return error_ == ERROR_FILE_EXISTS || error_ == ERROR_ALREADY_EXISTS;
}

bool DiscOutputFile::write(const void* data, uint64_t count) {
    if (handle_ == kNoHandle || error_ != 0) {
        return false;
    }
    const auto* bytes = static_cast<const char*>(data);
    for (uint64_t done = 0; done < count;) {
        DWORD put = 0;
        const DWORD piece = static_cast<DWORD>(std::min(count - done, kLargestTransfer));
        if (!::WriteFile(handleOf(handle_), bytes + done, piece, &put, nullptr)) {
            error_ = lastErrorNumber();
            return false;
        }
        if (put == 0) {
            // WriteFile reported success here, so there is no system error to fetch; a nonzero
            // number is needed for failed() to notice.
            error_ = ERROR_DISK_FULL;
            return false;
        }
        done += put;
    }
    return true;
}

bool DiscOutputFile::close() {
    if (handle_ == kNoHandle) {
        return error_ == 0;
    }
    // As on Linux, a failed close counts like a failed write and is never retried.
    if (!::CloseHandle(handleOf(handle_)) && error_ == 0) {
        error_ = lastErrorNumber();
    }
    // Forgetting the handle keeps the destructor from closing it a second time, when the system
    // may have given its value to another object.
    handle_ = kNoHandle;
    return error_ == 0;
}

} // namespace bkw
