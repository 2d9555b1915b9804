// Stands in for a program run in a console window: appends its arguments, as the system reads
// them from its command line, and its working folder to the file BKW_TEST_RECORD names, one
// per line, and ends with the exit code BKW_TEST_EXIT_CODE gives (0 without one).
#include <windows.h>
#include <shellapi.h>

#include <cstdlib>
#include <string>

namespace {

std::wstring variable(const wchar_t* name) {
    wchar_t value[32768];
    const DWORD length = ::GetEnvironmentVariableW(name, value, 32768);
    return length > 0 && length < 32768 ? std::wstring(value, length) : std::wstring();
}

std::string utf8(const std::wstring& text) {
    const int count = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                            nullptr, nullptr);
    std::string narrow(static_cast<size_t>(count), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), count, nullptr,
                          nullptr);
    return narrow;
}

} // namespace

int main() {
    std::string record;
    int count = 0;
    LPWSTR* arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    for (int i = 0; i < count; ++i) {
        record += "argument " + utf8(arguments[i]) + "\n";
    }
    wchar_t folder[4096];
    ::GetCurrentDirectoryW(4096, folder);
    record += "folder " + utf8(folder) + "\n";
    const HANDLE file = ::CreateFileW(variable(L"BKW_TEST_RECORD").c_str(), FILE_APPEND_DATA, FILE_SHARE_READ,
                                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    ::WriteFile(file, record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
    ::CloseHandle(file);
    return static_cast<int>(std::wcstoul(variable(L"BKW_TEST_EXIT_CODE").c_str(), nullptr, 10));
}
