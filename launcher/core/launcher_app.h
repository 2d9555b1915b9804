#pragma once

// The launcher's state, one instance for the program's whole run, handed by reference to every
// page and operation. Paths are std::filesystem::path throughout (UTF-8 on this platform).

#include "build_state.h"
#include "launcher_settings.h"
#include "mod_info.h"

#include <filesystem>
#include <string>
#include <vector>

struct ImFont;

namespace bkw {

struct ChildProcess;

struct LauncherApp {
    LauncherSettings settings;
    std::vector<ModInfo> mods;
    std::filesystem::path gameExecutable;
    // Not owned by this record's lifetime: a runner still held at exit is left running.
    ChildProcess* runner = nullptr;
    std::string status;
    bool statusIsError = false;
    bool lastRunFailed = false;
    ImFont* textFont = nullptr;
    ImFont* titleFont = nullptr;
    float uiScale = 1.0f;
    int monitorWidth = 1920;
    int monitorHeight = 1080;
    bool couch = false;
    bool gamescope = false;
    bool gamepadPresent = false;
    bool playPressed = false;
    int tabStep = 0;
    float scroll = 0.0f;
    bool focusMainButton = true;
    int currentTab = 0;
    int requestedTab = -1;
    BuildState build;
    bool openBuildDialog = false;
};

} // namespace bkw
