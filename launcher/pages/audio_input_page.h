/*
 * Declares the function that draws the sound and controls page.
 */
#pragma once

#include "launcher_app.h"

namespace bkw {

void drawAudioInputPage(LauncherApp& app);

} // namespace bkw
