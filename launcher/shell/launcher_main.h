#pragma once

namespace bkw {

// The program: opens the window, runs the frame loop until the window closes or a quit is
// requested, and returns the exit code.
int launcherMain();

} // namespace bkw
