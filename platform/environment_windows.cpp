#include "environment.h"
#include "environment_names.h"
#include "windows_text.h"

#include <windows.h>

namespace bkw {

bool sameVariableName(std::string_view a, std::string_view b) {
    const std::wstring left = windows::toWide(a);
    const std::wstring right = windows::toWide(b);
    return ::CompareStringOrdinal(left.data(), static_cast<int>(left.size()), right.data(),
                                  static_cast<int>(right.size()), TRUE) == CSTR_EQUAL;
}

// The system's own block, not the C runtime's copy: the system's is what children inherit and
// what SetEnvironmentVariableW changes.
EnvironmentList currentEnvironment() {
    EnvironmentList list;
    wchar_t* block = ::GetEnvironmentStringsW();
    if (!block) {
        return list;
    }
    for (const wchar_t* entry = block; *entry != L'\0'; entry += wcslen(entry) + 1) {
        list.push_back(windows::toUtf8(entry));
    }
    ::FreeEnvironmentStringsW(block);
    return list;
}

std::optional<std::string> environmentValue(std::string_view name) {
    if (!validVariableName(name)) {
        return std::nullopt;
    }
    const std::wstring wide = windows::toWide(name);
    std::wstring value(256, L'\0');
    for (;;) {
        // An empty value and a missing variable both give 0; only the error tells them apart.
        ::SetLastError(ERROR_SUCCESS);
        const DWORD length = ::GetEnvironmentVariableW(wide.c_str(), value.data(), static_cast<DWORD>(value.size()));
        if (length == 0) {
            if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
                return std::nullopt;
            }
            return std::string();
        }
        if (length < value.size()) {
            value.resize(length);
            return windows::toUtf8(value);
        }
        value.resize(length); // the length needed, zero included
    }
}

} // namespace bkw
