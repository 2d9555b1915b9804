/*
 * Bakes the launcher's fonts from a table and registers each under its unscaled size, so drawing
 * code can ask for sizes without knowing the UI scale. At scale 2 the 1.9 title is baked twice as
 * large but still found as 1.9 times the base size.
 */
#include "launcher_fonts.h"

#include "fonts.h"
#include "imgui_compat.h"
#include "launcher_colours.h"

#include <imgui.h>

namespace bkw {

namespace {

struct FontSize {
    ImFont* LauncherApp::*family;
    EmbeddedFont font;
    float times; // of the base size
    bool withIcons;
};

// The family's own font comes first in each family.
constexpr FontSize launcherFontSizes[] = {
    {&LauncherApp::titleFont, EmbeddedFont::RobotoMedium, 1.0f, false},
    {&LauncherApp::titleFont, EmbeddedFont::RobotoMedium, 1.9f, false},
    {&LauncherApp::textFont, EmbeddedFont::NotoSans, 1.0f, true},
    {&LauncherApp::textFont, EmbeddedFont::NotoSans, 1.2f, true},
};

} // namespace

void addLauncherFonts(LauncherApp& app, float scale)
{
    for (const FontSize& size : launcherFontSizes) {
        ImFont* baked = addEmbeddedFont(size.font, size.times * baseFontSize * scale, size.withIcons);
        // Only the 1.0 row sets the family's font; the larger rows register under it, which is why
        // that row comes first.
        if (size.times == 1.0f)
            app.*size.family = baked;
        gui::registerFontSize(app.*size.family, size.times * baseFontSize, baked);
    }
    ImGui::GetIO().FontDefault = app.textFont;
}

} // namespace bkw
