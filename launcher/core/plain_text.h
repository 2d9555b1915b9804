#pragma once

// Texts from outside the launcher (other players' lobbies, mod folders and their mod.ini) are
// shown as they are typed, so they are made safe to draw first.

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

namespace bkw {

// Well-formed UTF-8 without control characters (C0, DEL, C1), at most `maxBytes` long and never
// cut inside a character; ill-formed bytes are dropped.
std::string plainText(std::string_view text, size_t maxBytes = std::numeric_limits<size_t>::max());

// The longest start of `text` of at most `maxBytes` bytes that does not end inside a UTF-8
// character.
std::string_view utf8Prefix(std::string_view text, size_t maxBytes);

} // namespace bkw
