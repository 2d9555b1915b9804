/*
 * Declares the function that draws the renderer, smoothness and texture page.
 */
#pragma once

#include "launcher_app.h"

namespace bkw {

void drawGraphicsPage(LauncherApp& app);

} // namespace bkw
