#pragma once

#include "launcher_app.h"

namespace bkw {

// The launcher's end, before its window goes: the settings are saved, a game that still runs is
// let go (it keeps running, and its output relay neither holds the end up nor dies joinable),
// and the online thread is stopped.
void endLauncherRun(LauncherApp& app);

} // namespace bkw
