/*
 * Declares the function that draws the online co-op page.
 */
#pragma once

#include "launcher_app.h"

namespace bkw {

void drawCoopPage(LauncherApp& app);

} // namespace bkw
