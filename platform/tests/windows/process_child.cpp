// A child for the process tests on Windows: its first argument says what it does, and it
// prints what it saw as UTF-8 on its standard output.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

namespace {

std::string utf8(const wchar_t* text) {
    const int count = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<size_t>(count > 0 ? count - 1 : 0), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow.data(), count, nullptr, nullptr);
    return narrow;
}

void put(HANDLE where, const std::string& text) {
    DWORD written = 0;
    ::WriteFile(where, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

void out(const std::string& text) {
    put(::GetStdHandle(STD_OUTPUT_HANDLE), text);
}

const char* typeName(HANDLE handle) {
    switch (::GetFileType(handle)) {
    case FILE_TYPE_CHAR: return "char";
    case FILE_TYPE_DISK: return "disk";
    case FILE_TYPE_PIPE: return "pipe";
    default: return "none";
    }
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    const std::wstring mode = argc > 1 ? argv[1] : L"";
    if (mode == L"argv") {
        // What both of the system's readers make of the command line: each argument framed by
        // its length, so that empty ones and line breaks show.
        int count = 0;
        LPWSTR* shell = ::CommandLineToArgvW(::GetCommandLineW(), &count);
        for (int i = 0; i < count; ++i) {
            const std::string text = utf8(shell[i]);
            out("shell " + std::to_string(text.size()) + ":" + text + "\n");
        }
        for (int i = 0; i < argc; ++i) {
            const std::string text = utf8(argv[i]);
            out("crt " + std::to_string(text.size()) + ":" + text + "\n");
        }
        return 0;
    }
    if (mode == L"exit" && argc > 2) {
        ::ExitProcess(static_cast<UINT>(std::wcstoul(argv[2], nullptr, 16)));
    }
    if (mode == L"outputs") {
        out("out\n");
        put(::GetStdHandle(STD_ERROR_HANDLE), "err\n");
        out("more\n");
        return 0;
    }
    if (mode == L"big" && argc > 2) {
        const std::string block(10000, 'z');
        for (long left = std::wcstol(argv[2], nullptr, 10); left > 0; left -= 10000) {
            out(block.substr(0, static_cast<size_t>(left < 10000 ? left : 10000)));
        }
        put(::GetStdHandle(STD_ERROR_HANDLE), "err\n");
        return 5;
    }
    if (mode == L"handles") {
        // The kinds of the three standard handles, and what reading the input gives.
        out(std::string(typeName(::GetStdHandle(STD_INPUT_HANDLE))) + " " +
            typeName(::GetStdHandle(STD_OUTPUT_HANDLE)) + " " + typeName(::GetStdHandle(STD_ERROR_HANDLE)));
        char buffer[16];
        DWORD got = 99;
        const BOOL read = ::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &got, nullptr);
        out(" read " + std::string(read ? "ok " : "failed ") + std::to_string(got) + "\n");
        return 0;
    }
    if (mode == L"cwd") {
        wchar_t folder[4096];
        ::GetCurrentDirectoryW(4096, folder);
        out(utf8(folder));
        return 0;
    }
    if (mode == L"env") {
        for (int i = 2; i < argc; ++i) {
            wchar_t value[4096];
            ::SetLastError(ERROR_SUCCESS);
            const DWORD length = ::GetEnvironmentVariableW(argv[i], value, 4096);
            const bool unset = length == 0 && ::GetLastError() == ERROR_ENVVAR_NOT_FOUND;
            out((unset ? std::string("<unset>") : utf8(value)) + "|");
        }
        return 0;
    }
    if (mode == L"environment") {
        wchar_t* block = ::GetEnvironmentStringsW();
        for (const wchar_t* entry = block; *entry; entry += std::wcslen(entry) + 1) {
            out(utf8(entry) + "\n");
        }
        ::FreeEnvironmentStringsW(block);
        return 0;
    }
    if (mode == L"wait-for" && argc > 3) {
        // Ends once the file exists, or its folder is gone (the test ended before this child
        // got going); a minute at most, so that a failed test leaves nothing behind.
        for (int i = 0; i < 6000 && ::GetFileAttributesW(argv[2]) == INVALID_FILE_ATTRIBUTES &&
                        ::GetFileAttributesW(argv[3]) != INVALID_FILE_ATTRIBUTES;
             ++i) {
            ::Sleep(10);
        }
        return 4;
    }
    return 100;
}
