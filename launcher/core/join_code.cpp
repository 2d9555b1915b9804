/*
 * Turns the text of a join code field into capitals with a dash after the fourth character. After
 * an edit, joinCodeAfterEdit counts the non-dash characters before the cursor, has
 * normalizeJoinCode rewrite the text, and uses that count to find the cursor's place again.
 */
#include "join_code.h"

namespace bkw {

namespace {

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

} // namespace

std::string normalizeJoinCode(std::string_view text, bool dashAtFour) {
    std::string cleaned;
    for (char c : text) {
        if (c != '-') {
            cleaned += upper(c);
        }
    }
    if (cleaned.size() >= 9) {
        return std::string(text);
    }
    if (cleaned.size() > 4 || (cleaned.size() == 4 && dashAtFour)) {
        cleaned.insert(4, 1, '-');
    }
    return cleaned;
}

unsigned joinCodeCharacter(unsigned character) {
    if (character >= 'a' && character <= 'z') {
        return character - 'a' + 'A';
    }
    const bool keep = (character >= 'A' && character <= 'Z') || (character >= '0' && character <= '9') ||
                      character == '-';
    return keep ? character : 0;
}

JoinCodeFieldText joinCodeAfterEdit(std::string_view text, int cursor, int rememberedLength) {
    int before = 0;
    for (int i = 0; i < cursor && i < static_cast<int>(text.size()); ++i) {
        before += text[i] != '-';
    }
    JoinCodeFieldText result;
    // Growing from "ABC" (3) to "ABCD" (4) gives "ABCD-"; deleting the dash of "ABCD-" (5) leaves
    // "ABCD" as it is.
    result.text = normalizeJoinCode(text, rememberedLength < static_cast<int>(text.size()));
    result.changed = result.text != text;
    if (!result.changed) {
        result.cursor = cursor;
        return result;
    }
    // Just before the (before+1)-th character that is not a dash, or at the end.
    result.cursor = static_cast<int>(result.text.size());
    // For "abcd" with the cursor at 4, before is 4 and the result "ABCD-" has no fifth character,
    // so the cursor stays at 5, behind the new dash.
    int seen = 0;
    for (int i = 0; i < static_cast<int>(result.text.size()); ++i) {
        if (result.text[i] != '-' && seen++ == before) {
            result.cursor = i;
            break;
        }
    }
    return result;
}

} // namespace bkw
