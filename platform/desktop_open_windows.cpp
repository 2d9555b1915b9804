#include "desktop_open.h"

#include "error_text.h"
#include "windows_text.h"

#include <windows.h>
#include <shellapi.h>

namespace bkw {

void openWithDesktop(const std::string& target) {
    const std::wstring wide = windows::toWide(target);
    // The shell's answer is not looked at: a target it cannot open shows nothing.
    ::ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

bool startWithDesktop(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                      std::string& error) {
    std::wstring parameters;
    for (const std::string& argument : arguments) {
        if (!parameters.empty()) {
            parameters += L' ';
        }
        parameters += windows::toWide(argument);
    }
    SHELLEXECUTEINFOW start{};
    start.cbSize = sizeof start;
    // Complete before returning: the caller may quit right after, which would cut off a start
    // still in progress on another thread. The caller reports a failure itself, so the shell
    // shows no dialog of its own (which would also put its own error in place of the reason).
    start.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    start.lpVerb = L"open";
    start.lpFile = program.c_str();
    start.lpParameters = parameters.empty() ? nullptr : parameters.c_str();
    start.nShow = SW_SHOWNORMAL;
    if (!::ShellExecuteExW(&start)) {
        error = systemErrorText(lastErrorNumber());
        return false;
    }
    return true;
}

} // namespace bkw
