#pragma once

// Running zenity, the dialog program behind the message box and the file dialog here.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace bkw {

struct ZenityRun {
    bool started = false;
    int exitCode = -1;
    std::string output; // standard output, when asked for
    std::string error;  // why it did not start
};

// zenity's path, or empty with `reason` set when it is not installed or there is no display.
std::filesystem::path findZenity(std::string& reason);

// The options every dialog takes: its title and the window it belongs to.
std::vector<std::string> zenityDialogOptions(const std::string& title, std::uintptr_t owner);

// Runs zenity with its errors discarded and waits for it.
ZenityRun runZenity(const std::filesystem::path& program, std::vector<std::string> arguments, bool readOutput);

} // namespace bkw
