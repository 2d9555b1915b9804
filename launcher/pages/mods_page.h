/*
 * Entry point of the Mods page, called once for each frame.
 */
#pragma once

#include "launcher_app.h"

namespace bkw {

void drawModsPage(LauncherApp& app);

} // namespace bkw
