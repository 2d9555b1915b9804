#pragma once

// Play: the checks before a game start, and starting the runner with its environment and log.

#include "runner_environment.h"

#include <filesystem>
#include <string>
#include <vector>

namespace bkw {

struct ChildProcess;
struct LauncherApp;

inline constexpr const char* kRunLogFileName = "run_log.txt";

// The Play action of the main button and of the LAN page. Sets the status; on success sets
// `app.runner` and hides the launcher window.
void play(LauncherApp& app);

// Applies `environment` to the launcher's environment and starts the runner in `folder` with
// the game executable as its one argument.
ChildProcess* startRunner(const std::filesystem::path& runner, const std::filesystem::path& executable,
                          const std::filesystem::path& folder, const std::vector<EnvVar>& environment,
                          const std::filesystem::path& logFile, bool console, std::string& error);

} // namespace bkw
