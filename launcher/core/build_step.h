#pragma once

// Building the game: the build script runs through PowerShell (system_programs.h) with its output in
// "build_output.txt", which the frame loop follows while it runs.

#include <filesystem>
#include <string>
#include <vector>

namespace bkw {

struct LauncherApp;

inline constexpr const char* kBuildOutputFileName = "build_output.txt";

// The build program's arguments for the script at `script`.
std::vector<std::string> buildScriptArguments(const std::filesystem::path& script, bool background);

// Starts the build script at the background pace or at full speed. Sets the status; on failure
// no build runs. Only called while no build runs.
void startBuild(LauncherApp& app, bool background);

// Once per frame: follows the output at most every 0.3 s while the script runs, and once more
// when it has ended, then turns its exit code into the status. Does nothing when no build runs.
void pollBuild(LauncherApp& app);

// How often the output file is read while the script runs.
inline constexpr double kBuildOutputInterval = 0.3;

} // namespace bkw
