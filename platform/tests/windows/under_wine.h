#pragma once

// Whether the tests run under Wine rather than on Windows, for the few things Wine does
// otherwise (each use says what).

#include <windows.h>

namespace bkwtest {

inline bool underWine() {
    return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

} // namespace bkwtest
