/*
 * Computes the window's scale, size and position from the monitor and the DPI scale, without
 * touching a window.
 */
#include "window_layout.h"

#include <algorithm>

namespace bkw {

WindowLayout windowLayoutFor(bool couch, float dpiScale, int monitorWidth, int monitorHeight)
{
    WindowLayout layout;
    float scale = std::max(dpiScale, 1.0f);
    if (couch) {
        // The tighter direction decides: 1280 x 800 gives min(800 / 640, 1280 / 820) = 1.25.
        const float fit = std::min(monitorHeight / 640.0f, monitorWidth / 820.0f);
        layout.uiScale = std::max(scale, std::clamp(fit, 1.0f, 2.5f));
        layout.undecorated = true;
        layout.width = monitorWidth;
        layout.height = monitorHeight;
        return layout;
    }
    layout.uiScale = scale;
    layout.width = static_cast<int>(scale * 820);
    layout.height = static_cast<int>(scale * 640);
    layout.minWidth = static_cast<int>(scale * 640);
    layout.minHeight = static_cast<int>(scale * 480);
    // Turns negative when the window is wider than the monitor, which keeps it centred.
    layout.x = (monitorWidth - layout.width) / 2;
    layout.y = (monitorHeight - layout.height) / 2;
    return layout;
}

} // namespace bkw
