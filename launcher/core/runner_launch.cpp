/*
 * Carries out Play as a chain of checks, each of which sets an error status and ends the attempt
 * when it fails. Only after the last check are the settings saved, the environment changes built
 * and the runner started with its log in the game folder. The launcher window is hidden once the
 * runner has started, so a refusal stays visible to the player.
 */
#include "runner_launch.h"

#include "child_process.h"
#include "game_files.h"
#include "launcher_app.h"
#include "launcher_environment.h"
#include "launcher_utilities.h"
#include "online_games.h"
#include "path_text.h"
#include "settings_store.h"
#include "window.h"

#include <system_error>

namespace bkw {

namespace fs = std::filesystem;

namespace {

bool existsAsAnything(const fs::path& path) {
    // Unlike a check with symlink_status, this follows links, so a link whose target is gone
    // counts as missing. The error code keeps a failed lookup from throwing.
    std::error_code error;
    return !path.empty() && fs::exists(path, error);
}

void refuse(LauncherApp& app, std::string text) {
    app.status = std::move(text);
    app.statusIsError = true;
}

// The co-op checks; false (with the status set) when co-op cannot start.
bool coopReady(LauncherApp& app, const fs::path& folder) {
    const fs::path eosIni = findEosIni(app);
    if (eosIni.empty()) {
        refuse(app, "Co-op needs eos.ini in the launcher's folder (see the Co-op tab).");
        return false;
    }
    // eos.ini may be found outside the launcher's folder; it is then copied in, replacing the one
    // there. A failed copy does not stop the start.
    if (eosIni.parent_path() != folder) {
        std::error_code ignored;
        fs::copy_file(eosIni, folder / "eos.ini", fs::copy_options::overwrite_existing, ignored);
    }
    if (isRebuildNeeded()) {
        refuse(app, "Brackwen was updated: rebuild the game before co-op.");
        if (!app.build.process) {
            app.openBuildDialog = true;
        }
        return false;
    }
    // Only joining needs a code; a host passes without one.
    if (app.settings.netMode == NetMode::Join && app.settings.netCode.empty()) {
        refuse(app, "Paste the host's join code in the Co-op tab first.");
        return false;
    }
    return true;
}

} // namespace

void play(LauncherApp& app) {
    // The main button is disabled during a build; the LAN page's Join is not.
    if (app.build.process) {
        refuse(app, "The game is being built: play once the build has finished.");
        return;
    }
    const fs::path folder = launcherFolder();
    if (!existsAsAnything(runnerPath())) {
        refuse(app, std::string(kRunnerFileName) + " is missing from the launcher's folder.");
        return;
    }
    if (!existsAsAnything(app.gameExecutable)) {
        refuse(app, "Game files not found: choose SLES_912.07 under Advanced.");
        return;
    }
    if (app.settings.netMode != NetMode::Off && !coopReady(app, folder)) {
        return;
    }
    // The result is not looked at, so a failed save does not keep the game from starting.
    saveSettings(app);

    const fs::path gameFolder = gameFolderFor(app.gameExecutable);
    // Under gamescope the console stays off, whatever the setting says.
    const bool console = app.settings.showConsole && !app.gamescope;
    std::string error;
    app.runner = startRunner(runnerPath(), app.gameExecutable, gameFolder,
                             buildRunnerEnvironment(app.settings, app.gamescope), gameFolder / kRunLogFileName,
                             console, error);
    if (!app.runner) {
        refuse(app, error);
        showMessage("Brackwen", error);
        return;
    }
    app.status.clear();
    app.statusIsError = false;
    hideWindow();
}

ChildProcess* startRunner(const fs::path& runner, const fs::path& executable, const fs::path& folder,
                          const std::vector<EnvVar>& environment, const fs::path& logFile, bool console,
                          std::string& error) {
    // This is a reference to the launcher's own environment, so the changes outlast this start and
    // the next one builds on them.
    EnvironmentList& launcher = launcherEnvironment();
    applyEnvVars(launcher, environment);
    return startProcessWithLog(runner, {pathToUtf8(executable)}, folder, launcher, logFile, console, error);
}

} // namespace bkw
