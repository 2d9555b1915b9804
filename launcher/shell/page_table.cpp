/*
 * Lists the pages with their titles and draw functions. The order here is the tab order and gives
 * `currentTab` its meaning, 0 being Display. A page added here also needs `pageCount` and the 7 in
 * steppedTab() raised.
 */
#include "page_table.h"

#include "advanced_page.h"
#include "audio_input_page.h"
#include "coop_page.h"
#include "display_page.h"
#include "graphics_page.h"
#include "icons.h"
#include "lan_page.h"
#include "mods_page.h"

namespace bkw {

const std::array<LauncherPage, pageCount>& launcherPages()
{
    static const std::array<LauncherPage, pageCount> pages = {{
        {BKW_ICON_DISPLAY "  Display", drawDisplayPage},
        {BKW_ICON_IMAGE "  Graphics", drawGraphicsPage},
        {BKW_ICON_VOLUME "  Audio & Input", drawAudioInputPage},
        {BKW_ICON_PUZZLE "  Mods", drawModsPage},
        {BKW_ICON_USERS "  Co-op", drawCoopPage},
        {BKW_ICON_NETWORK "  LAN", drawLanPage},
        {BKW_ICON_GEAR "  Advanced", drawAdvancedPage},
    }};
    return pages;
}

} // namespace bkw
