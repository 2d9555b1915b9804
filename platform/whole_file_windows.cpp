#include "whole_file.h"

#include "error_text.h"
#include "whole_file_parts.h"
#include "windows_handle.h"

#include <windows.h>

#include <algorithm>

namespace bkw {

using windows::OwnedHandle;

namespace wholefile {

unsigned long long ownProcessId() {
    return ::GetCurrentProcessId();
}

bool processRuns(unsigned long long id) {
    if (id > MAXDWORD) {
        return false;
    }
    OwnedHandle process(::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(id)));
    if (!process) {
        // No process has that id; any other refusal means one does.
        return ::GetLastError() != ERROR_INVALID_PARAMETER;
    }
    // An ended process whose handle someone still holds keeps its id without running.
    return ::WaitForSingleObject(process.get(), 0) == WAIT_TIMEOUT;
}

} // namespace wholefile

namespace {

bool writeAll(HANDLE file, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
        DWORD put = 0;
        if (!::WriteFile(file, bytes.data() + done, chunk, &put, nullptr)) {
            return false;
        }
        if (put == 0) {
            ::SetLastError(ERROR_DISK_FULL);
            return false;
        }
        done += put;
    }
    return true;
}

} // namespace

// MoveFileExW rather than ReplaceFileW: one rename that either happens or leaves the old file
// as it was, that works as well when there is no old file yet, and that replaces a link at the
// path instead of following it. ReplaceFileW needs an old file and has failures that leave the
// old file renamed away. The new file takes the folder's inherited permissions, as any new file
// in that folder does, and the old file's read-only and hidden marks.
bool replaceWholeFile(const std::filesystem::path& path, const std::string& bytes, std::string& error) {
    std::filesystem::path temporary = path;
    temporary += L"." + std::to_wstring(::GetCurrentProcessId()) + L".tmp";
    const DWORD oldAttributes = ::GetFileAttributesW(path.c_str());
    const DWORD kept = oldAttributes == INVALID_FILE_ATTRIBUTES || (oldAttributes & FILE_ATTRIBUTE_DIRECTORY)
                           ? 0
                           : oldAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY);
    OwnedHandle file(::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        error = systemErrorText(static_cast<int>(::GetLastError()));
        return false;
    }
    bool ok = writeAll(file.get(), bytes) && ::FlushFileBuffers(file.get());
    DWORD failure = ok ? 0 : ::GetLastError();
    if (!::CloseHandle(file.release()) && ok) {
        ok = false;
        failure = ::GetLastError();
    }
    // A read-only old file cannot be replaced; it is made writable first and the new one gets
    // the mark back.
    if (ok && (kept & FILE_ATTRIBUTE_READONLY)) {
        ::SetFileAttributesW(path.c_str(), oldAttributes & ~FILE_ATTRIBUTE_READONLY);
    }
    if (ok && !::MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ok = false;
        failure = ::GetLastError();
        if (kept & FILE_ATTRIBUTE_READONLY) {
            ::SetFileAttributesW(path.c_str(), oldAttributes);
        }
    }
    if (ok && kept != 0) {
        ::SetFileAttributesW(path.c_str(), kept);
    }
    if (!ok) {
        ::DeleteFileW(temporary.c_str());
        error = systemErrorText(static_cast<int>(failure));
        return false;
    }
    wholefile::removeStaleTemporaries(path);
    return true;
}

} // namespace bkw
