#pragma once

#include "launcher_app.h"

namespace bkw {

// Once per frame, inside the GUI frame: header, page tabs, footer, main button and dialogs.
void drawMainScreen(LauncherApp& app);

// Parts of it, one file each.
void drawHeader(LauncherApp& app);
void drawPageTabs(LauncherApp& app);
void drawFooter(LauncherApp& app);
void drawDialogs(LauncherApp& app);

} // namespace bkw
