#include "lobby_text.h"
#include "plain_text.h"

#include <gtest/gtest.h>

#include <string>

namespace bkw {
namespace {

TEST(LobbyText, ControlCharactersAndBrokenBytesGoLengthIsBoundAtACharacter) {
    struct Case {
        std::string text;
        size_t maxBytes;
        std::string plain;
    };
    // The euro sign takes three bytes, so abc plus the sign needs six: a limit of five leaves abc,
    // a limit of six keeps it whole. An escape sequence loses only its control byte, so [31m stays
    // as ordinary text.
    const Case cases[] = {
        {"Anna", 64, "Anna"},
        {"An\nna\t\x1b[31m\x7f", 64, "Anna[31m"},
        {std::string("a\0b", 3), 64, "ab"},
        {"x\xc2\x85y\xc2\x9f\xc2\xa0", 64, "xy\xc2\xa0"},                // C1 controls go, U+00A0 stays
        {"\xff\xc3(\xe2\x82\xac\xed\xa0\x80\xc0\xaf", 64, "(\xe2\x82\xac"}, // stray, surrogate, overlong
        {"\xf0\x9f\x99\x82\xf4\x90\x80\x80", 64, "\xf0\x9f\x99\x82"},       // above U+10FFFF goes
        {"abcdef", 4, "abcd"},
        {"abc\xe2\x82\xac", 5, "abc"},                                     // never half a character
        {"abc\xe2\x82\xac", 6, "abc\xe2\x82\xac"},
        {"\xe2\x82", 64, ""},                                              // cut short
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plainLobbyText(c.text, c.maxBytes), c.plain) << c.text;
    }
    EXPECT_EQ(plainLobbyText(std::string(1000, 'N'), lobbyNameMaxBytes).size(), lobbyNameMaxBytes);
}

// The status line is drawn cut this way: the bytes stay as they are, only never half a character.
TEST(PlainText, APrefixNeverEndsInsideACharacter) {
    struct Case {
        std::string text;
        size_t maxBytes;
        std::string prefix;
    };
    const Case cases[] = {
        {"abc", 5, "abc"},
        {"abc", 2, "ab"},
        {"a\nb\tc", 3, "a\nb"},
        {"ab\xe2\x82\xac", 4, "ab"},                  // a three-byte character
        {"ab\xe2\x82\xac", 5, "ab\xe2\x82\xac"},
        {"\xf0\x9f\x99\x82\xf0\x9f\x99\x82", 7, "\xf0\x9f\x99\x82"}, // a four-byte one
        {"\xe2\x82\xac", 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8Prefix(c.text, c.maxBytes), c.prefix) << c.text << " at " << c.maxBytes;
    }
}

} // namespace
} // namespace bkw
