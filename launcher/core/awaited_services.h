#pragma once

// What the build step and Play need from parts of the launcher that are not in yet: the
// launcher utilities and settings store, the online part's eos.ini lookup and the window layer.
// Each of these is replaced by the real operation when its part is merged; until then each does
// only what it honestly can, and says so.

#include <filesystem>
#include <string>

namespace bkw {

struct LauncherApp;

// The launcher folder. Not yet connected to the program's own location: empty unless a test
// has set it.
std::filesystem::path awaitedLauncherFolder();
void setAwaitedLauncherFolder(const std::filesystem::path& folder);

// Saving the settings and the warning box: not available yet, so nothing happens.
void awaitedSaveSettings(LauncherApp& app);
void awaitedShowMessage(const std::string& title, const std::string& text);

// "eos.ini" in the launcher folder when it exists (any kind of file), else in the game folder
// of the game executable when one is set and the file exists there, else empty.
std::filesystem::path awaitedFindEosIni(const LauncherApp& app);

// Hiding the launcher window while the game runs.
void awaitedHideWindow();

} // namespace bkw
