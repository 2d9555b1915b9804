/*
 * Runs the build script as a child process and turns its end into the launcher's status text. The
 * state lives in app.build, where a non-null process marks a running build: startBuild fills it
 * in, and pollBuild, called again and again, reads the output and then closes and clears it.
 */
#include "build_step.h"

#include "build_output.h"
#include "child_process.h"
#include "game_files.h"
#include "launcher_app.h"
#include "launcher_environment.h"
#include "launcher_utilities.h"
#include "error_text.h"
#include "path_text.h"
#include "system_programs.h"

#include <cerrno>
#include <chrono>

namespace bkw {

namespace {

// Read from the steady clock, so setting the system time neither stalls the output reads nor
// bunches them.
double clockSeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

std::vector<std::string> buildScriptArguments(const std::filesystem::path& script, bool background) {
    return {"-NoProfile", "-ExecutionPolicy", "Bypass", "-File", pathToUtf8(script), "-Pace", background ? "background" : "fast"};
}

void startBuild(LauncherApp& app, bool background) {
    const std::filesystem::path folder = launcherFolder();
    // Overwrites the process pointer without closing it, so a build still running here would be
    // lost.
    app.build = BuildState{};
    app.build.outputPath = folder / kBuildOutputFileName;
    app.build.step = "Starting";

    std::string error;
    const std::filesystem::path program = powerShellProgram();
    if (program.empty()) {
        error = "Cannot start " + powerShellFileName() + ": " + systemErrorText(ENOENT);
    } else {
        app.build.process = startProcessToFile(program, buildScriptArguments(folder / kBuildScriptFileName, background),
                                               folder, launcherEnvironment(), app.build.outputPath, error);
    }
    app.status = app.build.process ? std::string() : error;
    app.statusIsError = !app.build.process;
}

void pollBuild(LauncherApp& app) {
    BuildState& build = app.build;
    if (!build.process) {
        return;
    }
    std::uint32_t exitCode = kUnreadableExitCode;
    const bool running = isChildRunning(build.process, exitCode);
    const double now = clockSeconds();
    // An ended process skips this wait, so its last output is read at once. With lastRead at 10.0,
    // a running build returns at 10.2 and reads at 10.4.
    if (running && now - build.lastRead < kBuildOutputInterval) {
        return;
    }
    build.lastRead = now;
    std::string lastLine;
    // The process state was taken before this read, so once it has ended the read covers
    // everything it wrote.
    readBuildOutput(build, &lastLine);
    if (running) {
        return;
    }
    // closeChild deletes the record; the pointer must be cleared or the next frame would use freed
    // memory.
    closeChild(build.process);
    build.process = nullptr;
    const BuildOutcome outcome = buildOutcome(exitCode != kUnreadableExitCode, exitCode, lastLine);
    app.status = outcome.status;
    app.statusIsError = outcome.isError;
    if (!outcome.isError) {
        app.focusMainButton = true;
    }
}

} // namespace bkw
