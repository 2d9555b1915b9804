#pragma once

// A console that shows a child's output to the player as it comes: on Linux this program's own
// standard output (the terminal it was started from, if any), on Windows a console window of
// its own, allocated for the purpose and freed again with the object.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace bkw {

class OutputConsole {
public:
    OutputConsole(const OutputConsole&) = delete;
    OutputConsole& operator=(const OutputConsole&) = delete;
    ~OutputConsole();

    // Writes the bytes as they stand; false when they could not all be written (a closed window,
    // a pipe whose reader has gone), after which nothing more reaches the console.
    bool write(const char* bytes, std::size_t size);

private:
    explicit OutputConsole(std::intptr_t handle) : handle_(handle) {}
    friend std::unique_ptr<OutputConsole> openOutputConsole(const std::string& title);

    std::intptr_t handle_; // where the bytes go (on Windows the console's output handle)
};

// A console titled `title` (UTF-8; a window's title where there is a window), or null when none
// can be had (on Windows: this program has a console already, or the system refuses one).
std::unique_ptr<OutputConsole> openOutputConsole(const std::string& title);

} // namespace bkw
