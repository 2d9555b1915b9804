#pragma once

// The fonts compiled into the program, and their baking into the GUI's font atlas.

#include <imgui.h>

#include <cstddef>

namespace bkw {

enum class EmbeddedFont { RobotoMedium, NotoSans, FontAwesomeSolid };

struct FontBytes {
    const unsigned char* data;
    std::size_t size;
};

FontBytes embeddedFont(EmbeddedFont font);

// The characters a font is baked with: those of the launcher's own texts (Latin and typeset
// punctuation), or every script the font holds, for texts from outside. Either way a character
// the atlas lacks is drawn as the one replacement glyph.
enum class FontGlyphs { Labels, AllScripts };

// The code point ranges of each set, as the GUI takes them: pairs of first and last, ended by 0.
const ImWchar* fontGlyphRanges(FontGlyphs glyphs);

// Adds `font` at `pixels` to the current context's atlas, with the Font Awesome solid icons
// merged in when `withIcons`. The bytes stay owned by the program.
ImFont* addEmbeddedFont(EmbeddedFont font, float pixels, FontGlyphs glyphs, bool withIcons);

} // namespace bkw
