#pragma once

// Join codes (XXXX-XXXX) as the Co-op and LAN pages take them in.

#include <string>
#include <string_view>

namespace bkw {

// Upper-cases the letters and puts the dash after the fourth character (after exactly four only
// when `dashAtFour`); a text of nine or more characters besides dashes comes back unchanged.
std::string normalizeJoinCode(std::string_view text, bool dashAtFour);

// A typed character as the field keeps it (a lower-case letter becomes its capital), or 0 when
// the field drops it.
unsigned joinCodeCharacter(unsigned character);

// The field after an edit: the normalised text and the cursor kept after the same letter or digit.
struct JoinCodeFieldText {
    std::string text;
    int cursor = 0;
    bool changed = false; // `text` differs from what the field held
};

// `rememberedLength` is the field's length after the previous edit; the dash goes in at the
// fourth character only while the text grows, so deleting back over it is possible.
JoinCodeFieldText joinCodeAfterEdit(std::string_view text, int cursor, int rememberedLength);

} // namespace bkw
