#pragma once

// Texts that arrive from other players' lobbies, made safe to draw and cut to their lengths.

#include "plain_text.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace bkw {

inline constexpr size_t lobbyNameMaxBytes = 64;
inline constexpr size_t lobbyCodeMaxBytes = 32;

// Well-formed UTF-8 without control characters (C0, DEL, C1), at most `maxBytes` long and never
// cut inside a character; ill-formed bytes are dropped.
inline std::string plainLobbyText(std::string_view text, size_t maxBytes) {
    return plainText(text, maxBytes);
}

} // namespace bkw
