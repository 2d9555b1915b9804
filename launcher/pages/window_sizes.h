#pragma once

// The window sizes the Display page offers, and which of them fit a monitor.

#include <vector>

namespace bkw {

struct WindowSize {
    int width;
    int height;
};

inline constexpr WindowSize windowSizeTable[] = {
    {960, 720},   {1280, 960},  {1440, 1080}, {1600, 1200}, {1920, 1440}, {2560, 1920},
    {1280, 720},  {1600, 900},  {1920, 1080}, {2560, 1440}, {3840, 2160},
};

// The entries of the table, in its order, that are no wider and no higher than the monitor.
std::vector<WindowSize> windowSizesFitting(int monitorWidth, int monitorHeight);

// "4:3" when width x 3 = height x 4, else "16:9".
const char* windowSizeAspect(WindowSize size);

} // namespace bkw
