#pragma once

// What the build script tells the launcher: "STEP " and "PROGRESS " lines in its output file,
// and its exit code.

#include "build_state.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace bkw {

// The longest line kept from the output: the bytes of a longer line past it are dropped, so a
// script that writes without line ends costs no more than this. Far above any real line.
inline constexpr size_t kBuildLineLimit = 4096;

// Reads what the script added to the output file since the last read and updates `step` and
// `progress`. A last line without its line end yet counts as it stands, and again once complete.
// Only a regular file is read (readable_file.h).
// When `lastLine` is given it receives the last line that is neither a step nor a progress line
// (trimmed, not empty); it stays unchanged when there is none. A file that cannot be read
// changes nothing.
void readBuildOutput(BuildState& build, std::string* lastLine = nullptr);

// The status line once the script has ended. `exitCodeRead` false means the code is unknown,
// which is a failure like any other code but 0, 10 and 11.
struct BuildOutcome {
    std::string status;
    bool isError = true;
};
BuildOutcome buildOutcome(bool exitCodeRead, std::uint32_t exitCode, const std::string& lastLine);

} // namespace bkw
