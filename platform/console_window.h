#pragma once

// Runs a console program where the player can watch it: in a new terminal window of its own.
// The window stays open after a failure until the player has read it and pressed Enter.

#include <filesystem>
#include <string>
#include <vector>

namespace bkw {

struct ConsoleRun {
    bool started = false; // false: the program (or its window) could not be started; see `error`
    // The program's exit code; 1 when it cannot be known (the window ended before it told).
    int exitCode = 1;
    std::string error;
};

// Starts `program` with `arguments` (each reaches it unchanged, never through a shell's parsing)
// in `workingFolder` and waits until its window has closed. Without a terminal or a display the
// program runs in this program's own standard output instead.
ConsoleRun runInConsoleWindow(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                              const std::filesystem::path& workingFolder);

// The file name an executable called `stem` has on this platform ("stem" here, "stem.exe" on
// Windows).
std::string executableFileName(const std::string& stem);

} // namespace bkw
