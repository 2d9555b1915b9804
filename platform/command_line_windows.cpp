#include "command_line_windows.h"

#include "windows_text.h"

#include <windows.h>

#include <algorithm>

namespace bkw::windows {

namespace {

// The name part of an entry; the system's entries for the current folder of each drive
// ("=C:=C:\\games") begin with "=", which is part of their name.
std::wstring_view entryName(std::wstring_view entry) {
    const size_t equals = entry.find(L'=', 1);
    return entry.substr(0, equals);
}

} // namespace

std::wstring quotedArgument(const std::wstring& argument) {
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            quoted.append(backslashes * 2 + 1, L'\\');
        } else {
            quoted.append(backslashes, L'\\');
        }
        quoted += c;
        backslashes = 0;
    }
    // Before the closing quote every backslash is an escape.
    quoted.append(backslashes * 2, L'\\');
    quoted += L'"';
    return quoted;
}

std::wstring commandLine(const std::wstring& program, const std::vector<std::wstring>& arguments) {
    std::wstring line = L"\"" + program + L"\"";
    for (const std::wstring& argument : arguments) {
        line += L' ';
        line += quotedArgument(argument);
    }
    return line;
}

std::wstring environmentBlock(const EnvironmentList& list) {
    std::vector<std::wstring> entries;
    for (const std::string& entry : list) {
        entries.push_back(toWide(entry));
    }
    std::stable_sort(entries.begin(), entries.end(), [](const std::wstring& a, const std::wstring& b) {
        const std::wstring_view left = entryName(a);
        const std::wstring_view right = entryName(b);
        return ::CompareStringOrdinal(left.data(), static_cast<int>(left.size()), right.data(),
                                      static_cast<int>(right.size()), TRUE) == CSTR_LESS_THAN;
    });
    std::wstring block;
    for (const std::wstring& entry : entries) {
        block += entry;
        block += L'\0';
    }
    // An empty block still needs its two zeros.
    if (block.empty()) {
        block += L'\0';
    }
    block += L'\0';
    return block;
}

} // namespace bkw::windows
