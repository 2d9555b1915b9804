/*
 * Declares the function that draws the Advanced page from LauncherApp.
 */
#pragma once

#include "launcher_app.h"

namespace bkw {

void drawAdvancedPage(LauncherApp& app);

} // namespace bkw
