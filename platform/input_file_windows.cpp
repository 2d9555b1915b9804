#include "input_file.h"

#include "windows_handle.h"

#include <windows.h>

#include <algorithm>

namespace bkw {

using windows::OwnedHandle;

InputFileStatus readRegularFile(const std::filesystem::path& path, uint64_t maxBytes, std::string& bytes) {
    bytes.clear();
    // Opening never waits: the client end of a named pipe without a free instance fails at once,
    // and a folder does not open without backup semantics.
    OwnedHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return InputFileStatus::CannotOpen;
    // Pipes, consoles and other character devices are not files on a disk.
    if (::GetFileType(file.get()) != FILE_TYPE_DISK) return InputFileStatus::NotRegularFile;
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file.get(), &size)) return InputFileStatus::ReadFailed;
    if (size.QuadPart < 0 || static_cast<uint64_t>(size.QuadPart) > maxBytes) return InputFileStatus::TooLarge;
    bytes.reserve(static_cast<size_t>(size.QuadPart));
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file.get(), buffer, sizeof buffer, &got, nullptr)) {
            bytes.clear();
            return InputFileStatus::ReadFailed;
        }
        if (got == 0) return InputFileStatus::Read;
        // A file that grows while it is read stops at the limit as one that was large already.
        if (got > maxBytes - bytes.size()) {
            bytes.clear();
            return InputFileStatus::TooLarge;
        }
        bytes.append(buffer, got);
    }
}

} // namespace bkw
