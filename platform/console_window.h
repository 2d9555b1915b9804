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

// Starts `program` with `arguments` (each reaches it unchanged, never read as a shell's code) in
// `workingFolder` and waits until its window has closed. On Linux, without a terminal or a
// display the program runs in this program's own standard output instead. On Windows the
// command processor runs it in a new console, its line naming the program and each argument
// through a variable of the child's environment (BKW_CONSOLE_PROGRAM, BKW_CONSOLE_ARGUMENT_1,
// ...), which it expands once; an argument holding a double quote cannot pass through it and
// fails the start.
ConsoleRun runInConsoleWindow(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                              const std::filesystem::path& workingFolder);

// The file name an executable called `stem` has on this platform ("stem" here, "stem.exe" on
// Windows).
std::string executableFileName(const std::string& stem);

} // namespace bkw
