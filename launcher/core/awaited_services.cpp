/*
 * Looks for eos.ini in two folders, the launcher's own taking precedence, and forwards the request
 * to hide the window to the window layer.
 */
#include "awaited_services.h"

#include "game_files.h"
#include "launcher_app.h"
#include "launcher_utilities.h"
#include "window.h"

#include <system_error>

namespace bkw {

std::filesystem::path awaitedFindEosIni(const LauncherApp& app) {
    // With an error code passed, `exists` returns false instead of throwing, so a place that
    // cannot be examined counts as having no file.
    std::error_code error;
    const std::filesystem::path own = launcherFolder() / "eos.ini";
    if (std::filesystem::exists(own, error)) {
        return own;
    }
    if (!app.gameExecutable.empty()) {
        const std::filesystem::path inGameFolder = gameFolderFor(app.gameExecutable) / "eos.ini";
        if (std::filesystem::exists(inGameFolder, error)) {
            return inGameFolder;
        }
    }
    return {};
}

void awaitedHideWindow() {
    hideWindow();
}

} // namespace bkw
