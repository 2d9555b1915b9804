/*
 * Filters the fixed size table against a monitor's width and height, limits included, and names a
 * size's aspect by integer cross-multiplication, without rounding.
 */
#include "window_sizes.h"

namespace bkw {

std::vector<WindowSize> windowSizesFitting(int monitorWidth, int monitorHeight) {
    std::vector<WindowSize> fitting;
    for (const WindowSize& size : windowSizeTable) {
        if (size.width <= monitorWidth && size.height <= monitorHeight) {
            fitting.push_back(size);
        }
    }
    return fitting;
}

const char* windowSizeAspect(WindowSize size) {
    return size.width * 3 == size.height * 4 ? "4:3" : "16:9";
}

} // namespace bkw
