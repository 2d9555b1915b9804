#include "dropped_game_files.h"

#include "advanced_actions.h"
#include "game_files.h"

namespace bkw {

void acceptDroppedFiles(LauncherApp& app, const std::vector<std::filesystem::path>& dropped)
{
    for (const std::filesystem::path& path : dropped) {
        if (isDiscExecutableName(path.filename().string()))
            useChosenGameExecutable(app, path);
    }
}

} // namespace bkw
