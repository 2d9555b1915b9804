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
    FontGlyphs glyphs;
    bool withIcons;
};

// The family's own font comes first in each family. Texts from outside (mod names, paths, typed
// text) are drawn in the text font at the base size only, so only that one holds every script.
constexpr FontSize launcherFontSizes[] = {
    {&LauncherApp::titleFont, EmbeddedFont::RobotoMedium, 1.0f, FontGlyphs::Labels, false},
    {&LauncherApp::titleFont, EmbeddedFont::RobotoMedium, 1.9f, FontGlyphs::Labels, false},
    {&LauncherApp::textFont, EmbeddedFont::NotoSans, 1.0f, FontGlyphs::AllScripts, true},
    {&LauncherApp::textFont, EmbeddedFont::NotoSans, 1.2f, FontGlyphs::Labels, true},
};

} // namespace

void addLauncherFonts(LauncherApp& app, float scale)
{
    for (const FontSize& size : launcherFontSizes) {
        ImFont* baked = addEmbeddedFont(size.font, size.times * baseFontSize * scale, size.glyphs, size.withIcons);
        if (size.times == 1.0f)
            app.*size.family = baked;
        gui::registerFontSize(app.*size.family, size.times * baseFontSize, baked);
    }
    ImGui::GetIO().FontDefault = app.textFont;
}

} // namespace bkw
