#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace bkw {

struct ChildProcess;

// The build that runs, if any. A build runs exactly while `process` is set; its failures go to
// the launcher's status line, not here.
struct BuildState {
    ChildProcess* process = nullptr;
    std::string step;
    float progress = 0.0f;
    double lastRead = 0.0; // frame-loop clock, seconds
    std::filesystem::path outputPath;
    // Where the output file's reading stands, so that each read costs only what was added: the
    // bytes taken so far, a last line still being written, and the last plain line of the
    // complete lines.
    std::uint64_t readOffset = 0;
    std::string unfinishedLine;
    std::string lastPlainLine;
};

} // namespace bkw
