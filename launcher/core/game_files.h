#pragma once

// The files the launcher works with but does not make: the game executable copied from the disc,
// the build script and the runner it leaves behind.

#include <filesystem>
#include <string>

namespace bkw {

// True when `name` (a bare file name) looks like a disc executable such as SLES_912.07, in any
// letter case. The content is not looked at.
bool isDiscExecutableName(const std::string& name);

// The file starts with the four ELF magic bytes. Every failure gives false.
bool isElfFile(const std::filesystem::path& path);

// The first regular file (links followed) directly inside `folder` whose name passes
// isDiscExecutableName, in the order the system lists them; empty when there is none or the folder
// cannot be read.
std::filesystem::path findGameExecutableIn(const std::filesystem::path& folder);

// Looks in `start`, then its "extracted" sub-folder, then the same two places in each parent,
// seven folders at most.
std::filesystem::path findGameExecutableFrom(const std::filesystem::path& start);

// The folder the game runs in: the executable's folder, or its parent when that folder is named
// "extracted" in any letter case.
std::filesystem::path gameFolderFor(const std::filesystem::path& executable);

// The runner was built before the current build script was installed. Any failure gives false.
bool isRebuildNeededIn(const std::filesystem::path& launcherFolder);

inline constexpr const char* kRunnerFileName = "Velmarsh.exe";
inline constexpr const char* kBuildScriptFileName = "build_game.ps1";

std::filesystem::path runnerPathIn(const std::filesystem::path& launcherFolder);

// The player's choice in the system's open-file dialog, which offers every file; empty when the
// dialog is cancelled or cannot be shown. `title` is UTF-8.
std::filesystem::path chooseGameExecutable(const std::string& title);

// The same, in the launcher folder.
std::filesystem::path findGameExecutable();
bool isRebuildNeeded();
std::filesystem::path runnerPath();

} // namespace bkw
