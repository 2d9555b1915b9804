#pragma once

#include "launcher_app.h"

namespace bkw {

// Bakes every text size the launcher draws at the UI scale `scale` into the atlas: the text font
// (with the icons and every script it holds, the default font) and the title font at the base
// size, the title at 1.9 times and the main button's text (with the icons) at 1.2 times it.
void addLauncherFonts(LauncherApp& app, float scale);

} // namespace bkw
