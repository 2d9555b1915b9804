/*
 * Small wrappers that give the launcher its folder, text conversion, error text, desktop opening
 * and message boxes. The one piece of shared state is the owner window's id, which
 * setMessageOwnerWindow stores and showMessage reads for each box.
 */
#include "launcher_utilities.h"

#include "desktop_open.h"
#include "environment.h"
#include "error_text.h"
#include "message_box.h"
#include "module_path.h"
#include "path_text.h"

#include <atomic>

namespace bkw {

namespace {

std::atomic<std::uintptr_t> messageOwner{0};

} // namespace

std::filesystem::path launcherFolder() {
    const std::string chosen = environmentValue(kLauncherFolderVariable).value_or("");
    if (!chosen.empty()) {
        std::error_code ignored;
        // With an error code, absolute() reports a failure by returning an empty path instead of
        // throwing, so the caller gets an empty folder then.
        return std::filesystem::absolute(chosen, ignored);
    }
    // The parent of "/launcher" is the root itself, so a launcher at the root keeps it.
    return runningProgramPath().parent_path();
}

NativeString toWide(std::string_view text) {
    return toNativeText(text);
}

std::string windowsErrorText() {
    return systemErrorText(lastErrorNumber());
}

void shellOpen(const std::filesystem::path& path) {
    openWithDesktop(pathToUtf8(path));
}

void showMessage(const std::string& title, const std::string& text) {
    showMessageBox({MessageKind::Warning, title, text, messageOwnerWindow()});
}

void setMessageOwnerWindow(std::uintptr_t window) {
    messageOwner.store(window);
}

std::uintptr_t messageOwnerWindow() {
    return messageOwner.load();
}

} // namespace bkw
