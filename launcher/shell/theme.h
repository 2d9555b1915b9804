#pragma once

#include "launcher_colours.h"

namespace bkw {

struct ClearColour {
    unsigned char red, green, blue;
};
inline constexpr ClearColour windowClearColour{22, 25, 29};

// The launcher's style for the UI scale `scale`.
void applyLauncherTheme(float scale);

} // namespace bkw
