/*
 * Finds each compiled-in font by the symbols at its start and end and hands its bytes to the
 * current ImGui context's atlas. addEmbeddedFont adds the text font first and then, on request,
 * merges the icon glyphs into it, so that one ImFont draws both. The context has to exist before
 * that call.
 */
#include "fonts.h"

#include <imgui.h>

extern "C" {
extern const unsigned char bkw_font_roboto_medium[], bkw_font_roboto_medium_end[];
extern const unsigned char bkw_font_noto_sans[], bkw_font_noto_sans_end[];
extern const unsigned char bkw_font_fa_solid[], bkw_font_fa_solid_end[];
}

namespace bkw {

namespace {

FontBytes between(const unsigned char* begin, const unsigned char* end)
{
    return {begin, static_cast<std::size_t>(end - begin)};
}

// Latin text with the punctuation of typeset text (dashes, quotes, ellipsis).
constexpr ImWchar textRanges[] = {0x0020, 0x017F, 0x2010, 0x205E, 0};
// The Font Awesome private-use block.
constexpr ImWchar iconRanges[] = {0xE005, 0xF8FF, 0};

ImFont* addFromMemory(FontBytes bytes, float pixels, ImFontConfig& config, const ImWchar* ranges)
{
    // The bytes are static program data; an atlas that owned them would try to free them.
    config.FontDataOwnedByAtlas = false;
    return ImGui::GetIO().Fonts->AddFontFromMemoryTTF(const_cast<unsigned char*>(bytes.data),
        static_cast<int>(bytes.size), pixels, &config, ranges);
}

} // namespace

FontBytes embeddedFont(EmbeddedFont font)
{
    switch (font) {
    case EmbeddedFont::RobotoMedium:
        return between(bkw_font_roboto_medium, bkw_font_roboto_medium_end);
    case EmbeddedFont::NotoSans:
        return between(bkw_font_noto_sans, bkw_font_noto_sans_end);
    case EmbeddedFont::FontAwesomeSolid:
        return between(bkw_font_fa_solid, bkw_font_fa_solid_end);
    }
    // Reached only by a value outside the enumerators.
    return {nullptr, 0};
}

ImFont* addEmbeddedFont(EmbeddedFont font, float pixels, bool withIcons)
{
    ImFontConfig text;
    ImFont* added = addFromMemory(embeddedFont(font), pixels, text, textRanges);
    if (withIcons) {
        ImFontConfig icons;
        // Merging goes into the font added last, so the text font has to come right before.
        icons.MergeMode = true;
        icons.PixelSnapH = true;
        // Icons sit a little smaller than the text so that they line up with capitals.
        icons.GlyphMinAdvanceX = pixels;
        // For pixels = 20 the icons are baked at 17, advance by at least 20 and sit 0.4 lower.
        icons.GlyphOffset.y = pixels * 0.02f;
        addFromMemory(embeddedFont(EmbeddedFont::FontAwesomeSolid), pixels * 0.85f, icons, iconRanges);
    }
    return added;
}

} // namespace bkw
