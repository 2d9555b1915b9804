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

// The launcher's own texts: Latin with the punctuation of typeset text (dashes, quotes, ellipsis).
// Each set holds the replacement character, which the GUI draws for a character the atlas lacks.
constexpr ImWchar labelRanges[] = {0x0020, 0x017F, 0x2010, 0x205E, 0xFFFD, 0xFFFD, 0};
// Texts from outside (mod names, paths, what the player types): every script of the embedded
// text fonts. Only the code points a font holds are baked.
constexpr ImWchar allScriptRanges[] = {
    0x0020, 0x052F, // Latin, IPA, combining marks, Greek and Coptic, Cyrillic
    0x1AB0, 0x1AFF, // combining marks, extended
    0x1C80, 0x1C8F, // Cyrillic Extended-C
    0x1D00, 0x1FFF, // phonetic extensions, combining marks, Latin Extended Additional, Greek Extended
    0x2000, 0x218F, // punctuation, super- and subscripts, currency, letterlike symbols, number forms
    0x25CC, 0x25CC, // the dotted circle that shows a combining mark alone
    0x2C60, 0x2C7F, // Latin Extended-C
    0x2DE0, 0x2E7F, // Cyrillic Extended-A, supplemental punctuation
    0xA640, 0xA69F, // Cyrillic Extended-B
    0xA700, 0xA7FF, // Latin Extended-D
    0xA92E, 0xA92E, // a word separator of Kayah Li, the font's one character of that script
    0xAB30, 0xAB6F, // Latin Extended-E
    0xFB00, 0xFB06, // Latin ligatures
    0xFE00, 0xFE0F, // variation selectors
    0xFE20, 0xFE2F, // combining half marks
    0xFEFF, 0xFEFF, // zero-width no-break space (a byte order mark)
    0xFFFC, 0xFFFD, // object replacement character, replacement character
    0,
};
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

const ImWchar* fontGlyphRanges(FontGlyphs glyphs)
{
    return glyphs == FontGlyphs::AllScripts ? allScriptRanges : labelRanges;
}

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

ImFont* addEmbeddedFont(EmbeddedFont font, float pixels, FontGlyphs glyphs, bool withIcons)
{
    ImFontConfig text;
    ImFont* added = addFromMemory(embeddedFont(font), pixels, text, fontGlyphRanges(glyphs));
    if (withIcons) {
        ImFontConfig icons;
        icons.MergeMode = true;
        icons.PixelSnapH = true;
        // Icons sit a little smaller than the text so that they line up with capitals.
        icons.GlyphMinAdvanceX = pixels;
        icons.GlyphOffset.y = pixels * 0.02f;
        addFromMemory(embeddedFont(EmbeddedFont::FontAwesomeSolid), pixels * 0.85f, icons, iconRanges);
    }
    return added;
}

} // namespace bkw
