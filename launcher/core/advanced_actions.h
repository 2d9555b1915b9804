#pragma once

// What the Advanced page's buttons do, apart from their drawing.

#include <filesystem>

namespace bkw {

struct LauncherApp;
struct LauncherSettings;

// The file the player chose in the open-file dialog: an ELF file becomes the game executable and
// is saved in `elf`, with the status cleared; anything else gives an error status and changes
// nothing. An empty path (the dialog was cancelled) changes nothing.
void useChosenGameExecutable(LauncherApp& app, const std::filesystem::path& chosen);

// Forgets the saved path and takes what the search beside the launcher finds.
void findGameExecutableAgain(LauncherApp& app);

// The game's memory-card folder, beside the game executable.
std::filesystem::path memoryCardFolder(const std::filesystem::path& executable);

// Every setting back to its default except the saved game executable.
void restoreDefaultSettings(LauncherSettings& settings);

} // namespace bkw
