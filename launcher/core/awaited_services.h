#pragma once

// What the build step and Play need from parts of the launcher that are not in yet: the online
// part's eos.ini lookup and the window layer.
// Each of these is replaced by the real operation when its part is merged; until then each does
// only what it honestly can, and says so.

#include <filesystem>
#include <string>

namespace bkw {

struct LauncherApp;

// "eos.ini" in the launcher folder when it exists (any kind of file), else in the game folder
// of the game executable when one is set and the file exists there, else empty.
std::filesystem::path awaitedFindEosIni(const LauncherApp& app);

// Hiding the launcher window while the game runs.
void awaitedHideWindow();

} // namespace bkw
