/*
 * Checks how a typed or pasted join code is brought into its shown form, two groups of four with a
 * dash between. Tables cover the plain functions, while the editing tests go through Field, which
 * carries text, cursor and last length from one edit to the next. A typed key passes through
 * joinCodeCharacter first and, if kept, through joinCodeAfterEdit. The steps of an editing test
 * build on each other, so their order matters.
 */
#include "join_code.h"

#include <gtest/gtest.h>

#include <string>

namespace bkw {
namespace {

TEST(JoinCode, Normalize) {
    struct Case {
        const char* text;
        bool dashAtFour;
        const char* normalized;
    };
    // Dashes are dropped before counting, so a-b-1-2-c counts as the five characters AB12C and
    // becomes AB12-C. The flag decides only at exactly four characters. Above eight the text comes
    // back untouched, not even upper-cased.
    const Case cases[] = {
        {"ab12cd34", false, "AB12-CD34"}, {"AB12-CD34", true, "AB12-CD34"}, {"ab12", false, "AB12"},
        {"ab12", true, "AB12-"},          {"a-b-1-2-c", false, "AB12-C"},   {"abc", true, "ABC"},
        {"", true, ""},                   {"abcde1234", true, "abcde1234"}, {"ab12-cd34x", false, "ab12-cd34x"},
        {"ab12-", false, "AB12"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(normalizeJoinCode(c.text, c.dashAtFour), c.normalized) << c.text << " " << c.dashAtFour;
    }
}

TEST(JoinCode, TypedCharacters) {
    EXPECT_EQ(joinCodeCharacter('a'), unsigned('A'));
    EXPECT_EQ(joinCodeCharacter('z'), unsigned('Z'));
    for (unsigned c : std::initializer_list<unsigned>{'A', 'Z', '0', '9', '-'}) {
        EXPECT_EQ(joinCodeCharacter(c), c);
    }
    // Most of these sit just outside a kept range: @ and [ around A-Z, ` and { around a-z, / and :
    // around 0-9.
    for (unsigned c : std::initializer_list<unsigned>{' ', '_', '@', '[', '`', '{', '/', ':', 0xE9u, 0x4E2Du}) {
        EXPECT_EQ(joinCodeCharacter(c), 0u) << c;
    }
}

// The field as the player sees it: text, cursor and the remembered length kept between edits.
struct Field {
    std::string text;
    int cursor = 0;
    int remembered = 0;

    void edit(std::string newText, int newCursor) {
        // The call needs the length from before this edit to tell typing from deleting: AB12 grown
        // from three characters gets its dash, AB12 left over from AB12-C does not. So remembered
        // is updated only afterwards.
        const JoinCodeFieldText after = joinCodeAfterEdit(newText, newCursor, remembered);
        EXPECT_EQ(after.changed, after.text != newText);
        text = after.text;
        cursor = after.cursor;
        remembered = static_cast<int>(text.size());
    }
    void type(char c) {
        // Going through unsigned char keeps a negative char from turning into a huge unsigned
        // value.
        const unsigned kept = joinCodeCharacter(static_cast<unsigned char>(c));
        if (kept != 0) {
            edit(text.substr(0, cursor) + static_cast<char>(kept) + text.substr(cursor), cursor + 1);
        }
    }
    // Needs a cursor of at least 1, since the character before it is the one removed.
    void backspace() { edit(text.substr(0, cursor - 1) + text.substr(cursor), cursor - 1); }
};

TEST(JoinCode, TypingAddsTheDashAtOnceAndDeletingPassesOverIt) {
    Field field;
    const std::string typed = "ab12cd34";
    const char* shown[] = {"A", "AB", "AB1", "AB12-", "AB12-C", "AB12-CD", "AB12-CD3", "AB12-CD34"};
    for (size_t i = 0; i < typed.size(); ++i) {
        field.type(typed[i]);
        EXPECT_EQ(field.text, shown[i]);
        EXPECT_EQ(field.cursor, static_cast<int>(field.text.size()));
    }
    for (int i = 0; i < 3; ++i) {
        field.backspace();
    }
    EXPECT_EQ(field.text, "AB12-C");
    field.backspace(); // back to four characters: the dash goes with the fifth
    EXPECT_EQ(field.text, "AB12");
    EXPECT_EQ(field.cursor, 4);
    field.backspace();
    EXPECT_EQ(field.text, "AB1");
}

TEST(JoinCode, TheCursorStaysAfterTheSameCharacter) {
    Field field;
    field.edit("AB12-CD3", 8);
    field.cursor = 2; // after "AB"
    field.type('x');  // "ABX12-CD3" becomes "ABX1-2CD3": the cursor stays after X
    EXPECT_EQ(field.text, "ABX1-2CD3");
    EXPECT_EQ(field.cursor, 3);
    field.cursor = 5;  // after "ABX1-"
    field.backspace(); // deletes the dash, which comes back; the cursor stays before "2"
    EXPECT_EQ(field.text, "ABX1-2CD3");
    EXPECT_EQ(field.cursor, 5);
    field.cursor = 6; // after "2": nothing to move
    field.backspace();
    EXPECT_EQ(field.text, "ABX1-CD3");
    EXPECT_EQ(field.cursor, 5);
}

TEST(JoinCode, ANinthCharacterLeavesTheTextAsItIs) {
    Field field;
    for (char c : std::string("abcd12345")) {
        field.type(c);
    }
    // The ninth character makes the code too long, so the dash set at the fourth simply stays
    // where it was.
    EXPECT_EQ(field.text, "ABCD-12345");
    field.edit("ABCD12345", 4); // a pasted or edited long text is not reshaped either
    EXPECT_EQ(field.text, "ABCD12345");
    EXPECT_EQ(field.cursor, 4);
}

} // namespace
} // namespace bkw
