#include "mods_page.h"

#include "page_placeholder.h"

namespace bkw {

void drawModsPage(LauncherApp&)
{
    drawPagePlaceholder("Mods", "The mods in the mods folder, to switch on and off, come here.");
}

} // namespace bkw
