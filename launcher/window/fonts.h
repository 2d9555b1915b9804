#pragma once

// The fonts compiled into the program, and their baking into the GUI's font atlas.

#include <cstddef>

struct ImFont;

namespace bkw {

enum class EmbeddedFont { RobotoMedium, NotoSans, FontAwesomeSolid };

struct FontBytes {
    const unsigned char* data;
    std::size_t size;
};

FontBytes embeddedFont(EmbeddedFont font);

// Adds `font` at `pixels` to the current context's atlas, with the Font Awesome solid icons
// merged in when `withIcons`. The bytes stay owned by the program.
ImFont* addEmbeddedFont(EmbeddedFont font, float pixels, bool withIcons);

} // namespace bkw
