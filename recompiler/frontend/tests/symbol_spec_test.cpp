/*
 * Pins how a symbol entry is read: white space is trimmed, address text becomes a 32-bit number,
 * and an entry splits into a name and an address. The two table-driven tests trace the text of
 * each case, so a failure shows its input. Text that yields no address stays whole as the name.
 */
#include "quompiler.h"

#include <gtest/gtest.h>

#include <string>

namespace quomp {
namespace {

TEST(SymbolSpec, TrimDropsCSpaceOnBothEnds) {
    EXPECT_EQ(trimSpec(" \t\n\v\f\rname x\r\n"), "name x");
    EXPECT_EQ(trimSpec(" \t "), "");
    EXPECT_EQ(trimSpec(""), "");
    EXPECT_EQ(trimSpec("\xa0x\xa0"), "\xa0x\xa0"); // not white space in the C locale
}

TEST(SymbolSpec, AddressTextIsOneWholeNumber) {
    struct Case {
        std::string text;
        bool ok;
        uint32_t value;
    };
    // A leading 0 selects octal, so "010" gives 8. "0xffffffff" is the largest value that fits,
    // one more fails, and "-1" wraps to that same maximum.
    const Case cases[] = {
        {"0x1000", true, 0x1000}, {"010", true, 8},        {"4096", true, 4096},
        {"0", true, 0},           {"0xffffffff", true, 0xFFFFFFFF},
        {"0x100000000", false, 0}, {"12abc", false, 0},    {"", false, 0},
        {"0x", false, 0},          {"bad", false, 0},      {"10 ", false, 0},
        {"-1", true, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        uint32_t out = 0xDEADBEEF;
        EXPECT_EQ(parseAddressText(c.text, out), c.ok);
        EXPECT_EQ(out, c.ok ? c.value : 0xDEADBEEFu) << "a failed parse must leave the output alone";
    }
}

TEST(SymbolSpec, EntriesSplitIntoNameAndAddress) {
    struct Case {
        std::string entry;
        std::string name;
        bool hasAddress;
        uint32_t address;
    };
    // An '@' splits only when a number follows it. Without an '@', an entry that is wholly a
    // number is an address with an empty name.
    const Case cases[] = {
        {"0x1000", "", true, 0x1000},
        {"func@bad", "func@bad", false, 0},
        {"@0x20", "", true, 0x20},
        {"foo @ 0x10", "foo", true, 0x10},
        {"  memcpy@0x100  ", "memcpy", true, 0x100},
        {"a@b@0x30", "a@b", true, 0x30},   // the last '@' splits
        {"a@0x30@b", "a@0x30@b", false, 0},
        {"foo", "foo", false, 0},
        {"name@", "name@", false, 0},
        {"@", "@", false, 0},
        {"010", "", true, 8},
        {"0x100000000", "0x100000000", false, 0},
        {"12abc", "12abc", false, 0},
        {"   ", "", false, 0},
        {"", "", false, 0},
        {" foo bar @0x4", "foo bar", true, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("entry: '" + c.entry + "'");
        SymbolSpec spec = parseSymbolSpec(c.entry);
        EXPECT_EQ(spec.name, c.name);
        EXPECT_EQ(spec.hasAddress, c.hasAddress);
        // With no address expected, the value of the field is left open.
        if (c.hasAddress) {
            EXPECT_EQ(spec.address, c.address);
        }
    }
}

} // namespace
} // namespace quomp
