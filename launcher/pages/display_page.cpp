#include "display_page.h"

#include "page_placeholder.h"

namespace bkw {

void drawDisplayPage(LauncherApp&)
{
    drawPagePlaceholder("Display", "Window size, full screen, UI scale and aspect ratio come here.");
}

} // namespace bkw
