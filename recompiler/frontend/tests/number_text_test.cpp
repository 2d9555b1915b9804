/*
 * Checks the reading of 32-bit numbers from text. The scan gives a value and the count of
 * characters it used; the strict reader accepts a text only when the number reaches its end, and
 * the lenient one ignores what follows. Leading blanks and a sign are allowed in both.
 */
#include "number_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quomp {
namespace {

// An empty optional means the text is rejected. The two expectations differ where something
// follows a valid number, even a single blank as in "12 ".
struct NumberCase {
    std::string text;
    std::optional<uint32_t> strict;
    std::optional<uint32_t> lenient;
};

// Expectations are those of strtoul(text, &end, 0) with a 32-bit unsigned long.
TEST(NumberText, ReadsAsStrtoulWithBaseZero) {
    // The range check applies to the magnitude before the sign: -4294967295 wraps to 1, but
    // -4294967296 is rejected. The last literal is split in two because a hex escape would
    // otherwise take in the digit 1.
    const NumberCase cases[] = {
        {"0", 0u, 0u},
        {"42", 42u, 42u},
        {"0x1F", 0x1Fu, 0x1Fu},
        {"0XaBc", 0xABCu, 0xABCu},
        {"010", 8u, 8u},
        {"08", std::nullopt, 0u},        // octal stops at 8
        {"0x", std::nullopt, 0u},        // no hex digit: the "0" alone is the number
        {"0xg", std::nullopt, 0u},
        {"0xFFFFFFFF", 0xFFFFFFFFu, 0xFFFFFFFFu},
        {"4294967295", 0xFFFFFFFFu, 0xFFFFFFFFu},
        {"4294967296", std::nullopt, std::nullopt},
        {"0x100000000", std::nullopt, std::nullopt},
        {"0x00000000000000000001", 1u, 1u}, // leading zeros do not overflow
        {"037777777777", 0xFFFFFFFFu, 0xFFFFFFFFu},
        {"040000000000", std::nullopt, std::nullopt},
        {"-1", 0xFFFFFFFFu, 0xFFFFFFFFu},
        {"-0x10", 0xFFFFFFF0u, 0xFFFFFFF0u},
        {"-4294967295", 1u, 1u},
        {"-4294967296", std::nullopt, std::nullopt},
        {"+7", 7u, 7u},
        {"  \t\n12", 12u, 12u},
        {"12 ", std::nullopt, 12u},
        {"12abc", std::nullopt, 12u},
        {"0x100zz", std::nullopt, 0x100u},
        {"", std::nullopt, std::nullopt},
        {"   ", std::nullopt, std::nullopt},
        {"-", std::nullopt, std::nullopt},
        {"+-1", std::nullopt, std::nullopt},
        {"- 1", std::nullopt, std::nullopt},
        {"abc", std::nullopt, std::nullopt},
        {"x10", std::nullopt, std::nullopt},
        {"\xff" "1", std::nullopt, std::nullopt},
    };
    for (const NumberCase& c : cases) {
        SCOPED_TRACE("text: '" + c.text + "'");
        EXPECT_EQ(parseUnsigned32Strict(c.text), c.strict);
        EXPECT_EQ(parseUnsigned32Lenient(c.text), c.lenient);
    }
}

TEST(NumberText, ScanReportsWhereTheNumberEnds) {
    auto scan = scanUnsigned32(" 0x1Fq");
    ASSERT_TRUE(scan.has_value());
    EXPECT_EQ(scan->value, 0x1Fu);
    // The count includes the leading blank: one blank plus the four characters of 0x1F.
    EXPECT_EQ(scan->consumed, 5u);
    scan = scanUnsigned32("0x");
    ASSERT_TRUE(scan.has_value());
    EXPECT_EQ(scan->consumed, 1u);
}

} // namespace
} // namespace quomp
