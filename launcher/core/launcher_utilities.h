#pragma once

// The launcher's small operations at the edge to the system.

#include "native_text.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace bkw {

// The variable that, set and not empty, names the launcher folder instead of the program's own
// folder. Tests, and the tests that start the launcher itself, point it at a fixture folder this
// way; a relative value is taken from the current folder.
inline constexpr const char* kLauncherFolderVariable = "BRACKWEN_LAUNCHER_FOLDER";

// The folder of the running launcher, where all of its own files live (or the folder that
// BRACKWEN_LAUNCHER_FOLDER names). Empty only when the system tells no program path.
std::filesystem::path launcherFolder();

// UTF-8 text in the form the system's calls take. On this platform that is the UTF-8 bytes
// themselves, passed unchanged.
NativeString toWide(std::string_view text);

// The system's text for the calling thread's last error, "text (error N)" or "error N"; call it
// right after the failing call. (The name is the launcher's from its Windows beginnings; on every
// platform it is the system's own last error.)
std::string windowsErrorText();

// Asks the desktop to open a file, a folder or a web address. Nothing is reported.
void shellOpen(const std::filesystem::path& path);

// A modal warning box with an OK button; returns when it is closed. Belongs to the window that
// setMessageOwnerWindow named (none before that).
void showMessage(const std::string& title, const std::string& text);

// The window system's id of the launcher's window, which owns the message boxes and the file
// dialogs; 0 for none.
void setMessageOwnerWindow(std::uintptr_t window);
std::uintptr_t messageOwnerWindow();

} // namespace bkw
