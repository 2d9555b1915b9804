#include "awaited_services.h"

#include "game_files.h"
#include "launcher_app.h"
#include "window.h"

#include <system_error>

namespace bkw {

namespace {

std::filesystem::path& launcherFolderOverride() {
    static std::filesystem::path folder;
    return folder;
}

} // namespace

std::filesystem::path awaitedLauncherFolder() {
    return launcherFolderOverride();
}

void setAwaitedLauncherFolder(const std::filesystem::path& folder) {
    launcherFolderOverride() = folder;
}

void awaitedSaveSettings(LauncherApp&) {}

void awaitedShowMessage(const std::string&, const std::string&) {}

std::filesystem::path awaitedFindEosIni(const LauncherApp& app) {
    std::error_code error;
    const std::filesystem::path own = awaitedLauncherFolder() / "eos.ini";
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
