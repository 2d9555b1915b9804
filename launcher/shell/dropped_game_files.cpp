/*
 * Hands each dropped file whose name matches the disc's executable to the chooser, in drop order,
 * without stopping at the first match.
 */
#include "dropped_game_files.h"

#include "advanced_actions.h"
#include "game_files.h"
#include "path_text.h"

namespace bkw {

void acceptDroppedFiles(LauncherApp& app, const std::vector<std::filesystem::path>& dropped)
{
    for (const std::filesystem::path& path : dropped) {
        if (isDiscExecutableName(pathToUtf8(path.filename())))
            useChosenGameExecutable(app, path);
    }
}

} // namespace bkw
