/*
 * Cleans text by decoding it one UTF-8 character at a time and copying those that are well formed
 * and printable, and shortens text without splitting a character.
 */
#include "plain_text.h"

#include <cstdint>

namespace bkw {

namespace {

// Length of the well-formed UTF-8 sequence at the start of `text` and its code point; 0 when
// the first byte does not begin one.
size_t decodeUtf8(std::string_view text, uint32_t& codePoint) {
    // `text` must not be empty, since the first byte is read unchecked.
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byte(0);
    size_t length = 0;
    uint32_t minimum = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, codePoint = lead & 0x1Fu, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, codePoint = lead & 0x0Fu, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, codePoint = lead & 0x07u, minimum = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length) {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0u) != 0x80u) {
            return 0;
        }
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        codePoint = (codePoint << 6) | (byte(i) & 0x3Fu);
    }
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    // The minimum rejects overlong forms, such as E0 80 80 for zero.
    if (codePoint < minimum || codePoint > 0x10FFFF || surrogate) {
        return 0;
    }
    return length;
}

bool isControl(uint32_t codePoint) {
    return codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F);
}

} // namespace

std::string plainText(std::string_view text, size_t maxBytes) {
    std::string plain;
    while (!text.empty()) {
        uint32_t codePoint = 0;
        const size_t length = decodeUtf8(text, codePoint);
        if (length == 0) {
            // Dropping a single byte lets decoding resume at the next valid character.
            text.remove_prefix(1);
            continue;
        }
        if (!isControl(codePoint)) {
            // Stops at the first character that does not fit, so no shorter later one is appended
            // after a gap.
            if (plain.size() + length > maxBytes) {
                break;
            }
            plain.append(text.substr(0, length));
        }
        text.remove_prefix(length);
    }
    return plain;
}

std::string_view utf8Prefix(std::string_view text, size_t maxBytes) {
    if (text.size() <= maxBytes) {
        return text;
    }
    // text[end] is the first byte cut off. For "a" followed by E2 82 AC and a limit of 3, end
    // moves from 3 to 1, leaving "a".
    size_t end = maxBytes;
    // Back over continuation bytes to the start of the character they belong to.
    while (end > 0 && (static_cast<uint8_t>(text[end]) & 0xC0u) == 0x80u) {
        --end;
    }
    return text.substr(0, end);
}

} // namespace bkw
