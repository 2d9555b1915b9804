/*
 * Opens with CreateFileW, gives the handle to the ReadableFile only after its type and size are
 * known, and reads at explicit offsets. One read hands over at most 1 MiB, so a caller that wants
 * more has to call again.
 */
#include "readable_file.h"

#include "windows_handle.h"

#include <windows.h>

#include <algorithm>

namespace bkw {

using windows::OwnedHandle;

FileReadStatus openReadableFile(const std::filesystem::path& path, ReadableFile& file) {
    file.close();
    // Shared every way, so that a program holding the file open for writing does not stop this.
    OwnedHandle opened(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!opened) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? FileReadStatus::Missing
                                                                              : FileReadStatus::Failed;
    }
    // A device or a pipe at the path is not a file to read.
    LARGE_INTEGER size{};
    if (::GetFileType(opened.get()) != FILE_TYPE_DISK || !::GetFileSizeEx(opened.get(), &size)) {
        return FileReadStatus::Failed;
    }
    file.handle_ = reinterpret_cast<std::intptr_t>(opened.release());
    file.size_ = static_cast<std::uint64_t>(size.QuadPart);
    return FileReadStatus::Read;
}

std::ptrdiff_t ReadableFile::readAt(std::uint64_t offset, void* buffer, std::size_t count) {
    if (handle_ == -1) {
        return -1;
    }
    OVERLAPPED at{};
    // The 64-bit offset goes in as two halves: 0x100000005 gives Offset 5 and OffsetHigh 1.
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    // Limited before it is narrowed: a count of 4 GiB cast straight to DWORD would become 0 and
    // look like the end.
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(count, 1u << 20));
    if (!::ReadFile(reinterpret_cast<HANDLE>(handle_), buffer, want, &got, &at)) {
        // With an offset given in OVERLAPPED, a read that starts at the end fails with this error
        // instead of succeeding with 0 bytes.
        return ::GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
    }
    return static_cast<std::ptrdiff_t>(got);
}

void ReadableFile::close() {
    if (handle_ != -1) {
        ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
        handle_ = -1;
        size_ = 0;
    }
}

} // namespace bkw
