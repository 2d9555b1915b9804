#pragma once

// Which of the package's own files are in the launcher folder: the runner the build leaves there
// and the build script. Either counts when anything by its name is there.

#include <filesystem>

namespace bkw {

struct PackageFiles {
    bool runnerExists = false; // Velmarsh.exe in the launcher folder
    bool buildScriptExists = false; // build_game.ps1 in the launcher folder
};
PackageFiles packageFilesIn(const std::filesystem::path& launcherFolder);

} // namespace bkw
