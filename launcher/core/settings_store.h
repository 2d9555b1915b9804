#pragma once

// The player's settings in "launcher.ini" of the launcher folder.

#include "ini_file.h"
#include "launcher_settings.h"

#include <string>

namespace bkw {

struct LauncherApp;

inline constexpr const char* kSettingsFileName = "launcher.ini";

// The defaults, overridden by what "launcher.ini" holds. Never fails: a missing or unreadable
// file gives the defaults, values out of range are clamped, unknown names give the first.
LauncherSettings loadSettings();

// Writes `app.settings` to "launcher.ini", replacing the file whole (whole_file.h), so a failed
// save leaves the old file. False with `error` (when given) set to "Cannot write <path>: <reason>".
bool saveSettings(const LauncherApp& app, std::string* error = nullptr);

// The settings that the pairs of a "launcher.ini" give.
LauncherSettings settingsFromIni(const IniMap& map);

// The exact text of "launcher.ini" for the settings: 26 lines, each ending with CR LF.
std::string settingsFileText(const LauncherSettings& settings);

} // namespace bkw
