/*
 * Changes the launcher's in-memory state for the Advanced page: the executable path used in this
 * run, its text form kept in the settings, and the status line. Nothing here writes the settings
 * out.
 */
#include "advanced_actions.h"

#include "game_files.h"
#include "launcher_app.h"
#include "path_text.h"

namespace bkw {

void useChosenGameExecutable(LauncherApp& app, const std::filesystem::path& chosen) {
    if (chosen.empty()) {
        return;
    }
    if (!isElfFile(chosen)) {
        app.status = "That is not the game executable: choose SLES_912.07 from the extracted disc, not the disc image.";
        app.statusIsError = true;
        return;
    }
    app.gameExecutable = chosen;
    // A path the code page cannot spell is used for this run only: the next start searches again.
    app.settings.elf = pathToCodePageText(chosen).value_or("");
    app.status.clear();
    app.statusIsError = false;
}

void findGameExecutableAgain(LauncherApp& app) {
    app.settings.elf.clear();
    // The path found goes only into `gameExecutable`; `elf` stays empty.
    app.gameExecutable = findGameExecutable();
}

std::filesystem::path memoryCardFolder(const std::filesystem::path& executable) {
    // A bare file name has an empty parent path, which gives the relative path "mc0".
    return executable.parent_path() / "mc0";
}

void restoreDefaultSettings(LauncherSettings& settings) {
    LauncherSettings defaults;
    // The path has to be moved out before the assignment below overwrites `settings`.
    defaults.elf = std::move(settings.elf);
    settings = std::move(defaults);
}

} // namespace bkw
