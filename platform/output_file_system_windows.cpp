#include "output_file_system.h"

#include <windows.h>

#include <cerrno>

namespace bkw::output_fs {

namespace {

// The C library's own mapping for these codes, so that texts match what its file calls say.
int errorNumber(DWORD code) {
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_PATHNAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_CURRENT_DIRECTORY:
        return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_INVALID_NAME:
        return EINVAL;
    default:
        return EIO;
    }
}

int lastError() { return errorNumber(::GetLastError()); }

HANDLE win(FileHandle handle) { return reinterpret_cast<HANDLE>(handle); }

int openHandle(const std::filesystem::path& path, DWORD access, DWORD share, DWORD disposition, FileHandle& handle) {
    HANDLE h = ::CreateFileW(path.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return lastError();
    handle = reinterpret_cast<FileHandle>(h);
    return 0;
}

} // namespace

int inspect(const std::filesystem::path& path, Entry& entry) {
    entry = Entry{};
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
        const DWORD code = ::GetLastError();
        return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? 0 : errorNumber(code);
    }
    if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        entry.kind = EntryKind::Other;
    } else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        entry.kind = EntryKind::Folder;
    } else {
        entry.kind = EntryKind::File;
        entry.size = (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        // Windows refuses to replace a read-only file, as it refuses to open one for writing.
        if (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) entry.writeError = EACCES;
    }
    return 0;
}

int openForReading(const std::filesystem::path& path, FileHandle& handle) {
    return openHandle(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING,
                      handle);
}

int readSome(FileHandle handle, char* data, size_t count, size_t& got) {
    const DWORD want = count < 0x40000000 ? DWORD(count) : DWORD(0x40000000);
    DWORD n = 0;
    if (!::ReadFile(win(handle), data, want, &n, nullptr)) return lastError();
    got = n;
    return 0;
}

// Windows has no file without a name that can be named later.
int createUnnamed(const std::filesystem::path&, FileHandle&) { return EOPNOTSUPP; }

int nameUnnamed(FileHandle, const std::filesystem::path&, bool) { return EOPNOTSUPP; }

int createNew(const std::filesystem::path& path, FileHandle& handle) {
    return openHandle(path, GENERIC_WRITE, 0, CREATE_NEW, handle);
}

int setPermissions(FileHandle, uint32_t) { return 0; }

int writeAll(FileHandle handle, const char* data, size_t count) {
    while (count > 0) {
        const DWORD want = count < 0x40000000 ? DWORD(count) : DWORD(0x40000000);
        DWORD put = 0;
        if (!::WriteFile(win(handle), data, want, &put, nullptr)) return lastError();
        if (put == 0) return ENOSPC;
        data += put;
        count -= put;
    }
    return 0;
}

int copyStart(FileHandle from, FileHandle to, uint64_t count) {
    LARGE_INTEGER start{};
    if (!::SetFilePointerEx(win(from), start, nullptr, FILE_BEGIN)) return lastError();
    char buffer[64 * 1024];
    while (count > 0) {
        size_t got = 0;
        if (int error = readSome(from, buffer, count < sizeof buffer ? size_t(count) : sizeof buffer, got))
            return error;
        if (got == 0) return EIO; // the old file became shorter than what was compared
        if (int error = writeAll(to, buffer, got)) return error;
        count -= got;
    }
    return 0;
}

int close(FileHandle& handle) {
    if (handle == kNoFile) return 0;
    const BOOL closed = ::CloseHandle(win(handle));
    handle = kNoFile;
    return closed ? 0 : lastError();
}

int moveIntoPlace(const std::filesystem::path& temporary, const std::filesystem::path& target, bool) {
    // Replaces the directory entry itself, a link included.
    return ::MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : lastError();
}

void removeQuietly(const std::filesystem::path& path) { ::DeleteFileW(path.c_str()); }

uint64_t processId() { return ::GetCurrentProcessId(); }

} // namespace bkw::output_fs
