#include "advanced_page.h"

#include "page_placeholder.h"

namespace bkw {

void drawAdvancedPage(LauncherApp&)
{
    drawPagePlaceholder("Advanced", "The game files, the build and the update come here.");
}

} // namespace bkw
