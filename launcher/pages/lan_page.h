/*
 * Entry point of the LAN page, called once for each frame.
 */
#pragma once

#include "launcher_app.h"

namespace bkw {

void drawLanPage(LauncherApp& app);

} // namespace bkw
