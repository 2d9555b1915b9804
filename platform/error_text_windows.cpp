#include "error_text.h"
#include "windows_text.h"

#include <windows.h>

namespace bkw {

int lastErrorNumber() {
    return static_cast<int>(::GetLastError());
}

std::string systemErrorText(int errorNumber) {
    const std::string fallback = "error " + std::to_string(static_cast<unsigned>(errorNumber));
    LPWSTR buffer = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(errorNumber), 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    if (length == 0 || !buffer) {
        return fallback;
    }
    std::wstring text(buffer, length);
    ::LocalFree(buffer);
    // The message table ends its texts with a full stop and a line break.
    while (!text.empty() &&
           (text.back() == L'\r' || text.back() == L'\n' || text.back() == L'.' || text.back() == L' ')) {
        text.pop_back();
    }
    if (text.empty()) {
        return fallback;
    }
    return windows::toUtf8(text) + " (" + fallback + ")";
}

std::string errorCodeText(const std::error_code& error) {
    // The library reports some calls with the system's own code and others with a C error number.
    if (error.category() == std::system_category()) {
        return systemErrorText(error.value());
    }
    return error.message();
}

} // namespace bkw
