#include "graphics_page.h"

#include "page_placeholder.h"

namespace bkw {

void drawGraphicsPage(LauncherApp&)
{
    drawPagePlaceholder("Graphics", "Renderer, resolution scale, filtering and textures come here.");
}

} // namespace bkw
