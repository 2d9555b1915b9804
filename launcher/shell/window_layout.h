#pragma once

// Where the launcher's window goes and how large its UI is drawn.

namespace bkw {

struct WindowLayout {
    float uiScale = 1.0f;
    bool undecorated = false;
    int x = 0, y = 0, width = 0, height = 0;
    int minWidth = 0, minHeight = 0; // 0: no minimum
};

// The desktop window is 820 x 640 at scale 1, centred; the couch window fills the monitor and
// draws its UI up to 2.5 times larger.
WindowLayout windowLayoutFor(bool couch, float dpiScale, int monitorWidth, int monitorHeight);

} // namespace bkw
