/*
 * Converts between the UTF-16 of Windows paths and arguments and two narrow forms, UTF-8 and the
 * system's ANSI code page. The conversions here call the system twice, first with no buffer to
 * learn the length and then to fill a string of that size. The UTF-8 pair replaces what it cannot
 * convert, while pathToCodePageText returns nothing instead.
 */
#include "path_text.h"
#include "native_text.h"
#include "windows_text.h"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <climits>

namespace bkw {

namespace windows {

// Text too long for the conversion calls' int lengths is cut rather than refused: no path or
// argument comes near it.
std::wstring toWide(std::string_view text) {
    const int length = static_cast<int>(std::min<size_t>(text.size(), INT_MAX));
    // The system call treats a length of 0 as an error, so empty text is answered here.
    if (length == 0) {
        return {};
    }
    // The length is passed explicitly, so the count includes no terminating null. Two UTF-8 bytes
    // for "é" give one wide character; a four-byte character gives two.
    const int count = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
    std::wstring wide(static_cast<size_t>(count), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide.data(), count);
    return wide;
}

std::string toUtf8(std::wstring_view text) {
    const int length = static_cast<int>(std::min<size_t>(text.size(), INT_MAX));
    if (length == 0) {
        return {};
    }
    const int count = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<size_t>(count), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, narrow.data(), count, nullptr, nullptr);
    return narrow;
}

} // namespace windows

std::filesystem::path pathFromUtf8(std::string_view text) {
    return std::filesystem::path(toNativeText(text));
}

std::string pathToUtf8(const std::filesystem::path& path) {
    return windows::toUtf8(path.native());
}

std::string genericPathToUtf8(const std::filesystem::path& path) {
    // Gives "C:/a/b" for the path "C:\a\b".
    return windows::toUtf8(path.generic_wstring());
}

std::optional<std::string> pathToCodePageText(const std::filesystem::path& path) {
    const std::wstring& wide = path.native();
    const int length = static_cast<int>(std::min<size_t>(wide.size(), INT_MAX));
    if (length == 0) {
        return std::string();
    }
    // A code page of UTF-8 holds every path; the others must not put a look-alike in place of a
    // character they lack, which would name another file.
    const UINT codePage = ::GetACP();
    const bool utf8 = codePage == CP_UTF8;
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    // For UTF-8 the system call fails if it is given this pointer, so there the flag above reports
    // unpaired surrogates by making the count 0.
    BOOL* lossy = utf8 ? nullptr : &usedDefault;
    const int count = ::WideCharToMultiByte(codePage, flags, wide.data(), length, nullptr, 0, nullptr, lossy);
    // Under code page 1252 a path with "Ł" sets usedDefault and ends here.
    if (count <= 0 || usedDefault) {
        return std::nullopt;
    }
    std::string narrow(static_cast<size_t>(count), '\0');
    ::WideCharToMultiByte(codePage, flags, wide.data(), length, narrow.data(), count, nullptr, nullptr);
    return narrow;
}

std::filesystem::path pathFromCodePageText(std::string_view text) {
    const int length = static_cast<int>(std::min<size_t>(text.size(), INT_MAX));
    if (length == 0) {
        return {};
    }
    const int count = ::MultiByteToWideChar(CP_ACP, 0, text.data(), length, nullptr, 0);
    std::wstring wide(static_cast<size_t>(std::max(count, 0)), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text.data(), length, wide.data(), count);
    return std::filesystem::path(wide);
}

std::vector<std::string> utf8Arguments(int argc, char** argv) {
    int count = 0;
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    // Without the Unicode list, main's own arguments are passed on as they are.
    if (!wide) {
        return std::vector<std::string>(argv, argv + argc);
    }
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i) {
        arguments.push_back(windows::toUtf8(wide[i]));
    }
    ::LocalFree(wide);
    return arguments;
}

} // namespace bkw
