#pragma once

#include "launcher_app.h"

namespace bkw {

void drawDisplayPage(LauncherApp& app);

// The window-size and fullscreen rows.
void drawWindowSizeCombo(LauncherApp& app);

} // namespace bkw
