#include "dropped_game_files.h"

#include "game_files.h"
#include "pending_operations.h"

namespace bkw {

void acceptDroppedFiles(LauncherApp& app, const std::vector<std::filesystem::path>& dropped)
{
    for (const std::filesystem::path& path : dropped) {
        if (!isDiscExecutableName(path.filename().string()))
            continue;
        if (!isElfFile(path)) {
            app.status = "That is not the game executable: choose SLES_912.07 from the extracted disc, not the disc image.";
            app.statusIsError = true;
            continue;
        }
        app.gameExecutable = path;
        app.settings.elf = path.string();
        app.status.clear();
        app.statusIsError = false;
    }
}

} // namespace bkw
