/*
 * Runs the launcher from opening its window to closing it. One LauncherApp, local to launcherMain,
 * is passed through every stage: the window's placement sets the UI scale that theme and fonts
 * then use, and start-up fills in settings, game path and mods. After that each pass of the loop
 * either waits on the running game or takes in background work and draws one frame.
 */
#include "launcher_main.h"

#include "build_step.h"
#include "child_process.h"
#include "dropped_files.h"
#include "dropped_game_files.h"
#include "game_files.h"
#include "gamepad_feed.h"
#include "gui_backend.h"
#include "imgui_compat.h"
#include "key_feed.h"
#include "launcher_exit.h"
#include "launcher_flags.h"
#include "launcher_fonts.h"
#include "launcher_utilities.h"
#include "main_screen.h"
#include "main_screen_model.h"
#include "online_games.h"
#include "path_text.h"
#include "pending_operations.h"
#include "process.h"
#include "theme.h"
#include "ui_mode.h"
#include "window.h"
#include "window_layout.h"

#include <imgui.h>

#include <cstdio>
#include <system_error>

namespace bkw {

namespace {

void placeWindow(LauncherApp& app)
{
    const MonitorSize monitor = currentMonitorSize();
    app.monitorWidth = monitor.width;
    app.monitorHeight = monitor.height;
    const WindowLayout layout = windowLayoutFor(app.couch, windowScaleDpiY(), monitor.width, monitor.height);
    app.uiScale = layout.uiScale;
    if (layout.undecorated)
        setWindowUndecorated(true);
    setWindowSize(layout.width, layout.height);
    if (layout.minWidth > 0)
        setWindowMinSize(layout.minWidth, layout.minHeight);
    setWindowPosition(layout.x, layout.y);
}

void initGui(LauncherApp& app)
{
    // This call creates the ImGui context, so GetIO and the theme must come after it; the fonts
    // are added before the closing call.
    beginGuiBackendInit();
    applyLauncherTheme(app.uiScale);
    ImGuiIO& io = ImGui::GetIO();
    // A null name keeps ImGui from writing its own layout file.
    io.IniFilename = nullptr;
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad;
    addLauncherFonts(app, app.uiScale);
    endGuiBackendInit();
}

void findGameFiles(LauncherApp& app)
{
    const std::filesystem::path elf = pathFromCodePageText(app.settings.elf);
    std::error_code error;
    // The error_code overload reports a failed lookup as false instead of throwing, so an
    // unreadable or stale configured path falls through to the search.
    if (!elf.empty() && std::filesystem::exists(elf, error) && isElfFile(elf))
        app.gameExecutable = elf;
    else
        app.gameExecutable = findGameExecutable();
    if (app.gameExecutable.empty()) {
        app.status = "Game files not found: choose SLES_912.07 under Advanced.";
        app.statusIsError = true;
    }
}

void startUp(LauncherApp& app)
{
    app.settings = loadSettings();
    // Happens once per settings file: on a Steam Deck a stored scale of 3 becomes 0 and deckScale
    // is saved as true. If the player later picks 3 again, the flag keeps it from being reset at
    // the next start.
    if (!app.settings.deckScale && isSteamDeck()) {
        if (app.settings.scale == 3)
            app.settings.scale = 0;
        app.settings.deckScale = true;
        saveSettings(app);
    }
    findGameFiles(app);
    app.mods = scanMods();
    startUpdateCheck();
}

// True while the game runs: the launcher then draws nothing and only looks at its window now and
// then.
bool watchRunner(LauncherApp& app)
{
    std::uint32_t exitCode = 0;
    if (isChildRunning(app.runner, exitCode)) {
        // Events are still polled while the game runs, so that the loop's windowShouldClose test
        // can notice a close request.
        pollInputEvents();
        waitSeconds(0.2);
        return true;
    }
    closeChild(app.runner);
    // A null runner makes the loop go back to drawing; an exit code of 3, for example, leaves
    // lastRunFailed true and an error status.
    app.runner = nullptr;
    app.lastRunFailed = exitCode != 0;
    app.status.clear();
    app.statusIsError = false;
    if (exitCode != 0) {
        app.status = runnerExitStatus(exitCode);
        app.statusIsError = true;
    }
    app.mods = scanMods();
    app.focusMainButton = true;
    showWindow();
    return false;
}

void drawFrame(LauncherApp& app)
{
    clearFrame(windowClearColour.red, windowClearColour.green, windowClearColour.blue);
    guiBackendNewFrame();
    // Queued keys and gamepad input must be applied before NewFrame, which is where ImGui turns
    // them into presses.
    feedKeys(keyEvents());
    feedGamepadNavigation(app);
    gui::applyQueuedInput();
    ImGui::NewFrame();
    drawMainScreen(app);
    renderGuiFrame();
    presentFrame();
    pollInputEvents();
}

void shutDown(LauncherApp& app)
{
    endLauncherRun(app);
    shutdownGuiBackend();
    closeWindow();
}

} // namespace

int launcherMain()
{
    // The console copy of the game's output goes to this program's standard output, which may be
    // a pipe that was closed: a failed write must stop that copy, not end the launcher.
    ignoreBrokenPipes();
    std::string error;
    if (!initWindow({820, 640, "Brackwen Launcher", true, true, true}, error)) {
        std::fprintf(stderr, "Brackwen Launcher: %s\n", error.c_str());
        return 1;
    }
    // Message boxes and file dialogs belong to the launcher's window, which they keep from input
    // until they are closed.
    setMessageOwnerWindow(nativeWindowId());
    LauncherApp app;
    detectUiMode(app);
    placeWindow(app);
    initGui(app);
    startUp(app);

    pollInputEvents();
    while (!windowShouldClose() && !quitRequested) {
        // While the game runs, the continue also holds back build polling, update installs and
        // dropped files.
        if (app.runner && watchRunner(app))
            continue;
        pollBuild(app);
        pollUpdateInstall(app.status, app.statusIsError);
        acceptDroppedFiles(app, takeDroppedFiles());
        drawFrame(app);
    }
    shutDown(app);
    return 0;
}

} // namespace bkw
