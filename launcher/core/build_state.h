#pragma once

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
};

} // namespace bkw
