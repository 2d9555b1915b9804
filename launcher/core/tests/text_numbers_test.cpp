/*
 * Holds the readers of text_numbers.h against the C library: readCInteger against atoi, and
 * scanCInteger against sscanf on texts of the form width, x, height. Numbers outside int have
 * fixed expected values, since atoi defines no result for them.
 */
#include "text_numbers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

namespace {

TEST(TextNumbers, ReadLikeAtoiButSaturating) {
    struct Case {
        const char* text;
        int value;
    };
    const Case cases[] = {
        {"", 0},          {"42", 42},       {"  \t\n\v\f\r42abc", 42}, {"+7", 7},
        {"-0", 0},        {"-12 3", -12},   {"x5", 0},                 {"- 5", 0},
        {"+-5", 0},       {"007", 7},       {"2147483647", INT_MAX},   {"-2147483648", INT_MIN},
        {"2147483648", INT_MAX}, {"-2147483649", INT_MIN}, {"99999999999999999999999999", INT_MAX},
        {"-99999999999999999999999999", INT_MIN},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bkw::readCInteger(c.text), c.value) << c.text;
        // Where atoi is defined, the C library itself is the reference.
        const long long wide = std::strtoll(c.text, nullptr, 10);
        // strtoll saturates at the limits of long long, so even the 26-digit texts land outside
        // int and skip atoi.
        if (wide >= INT_MIN && wide <= INT_MAX) {
            EXPECT_EQ(bkw::readCInteger(c.text), std::atoi(c.text)) << c.text;
        }
    }
}

TEST(TextNumbers, ScanStopsAfterTheDigitsLikeScanf) {
    for (const char* text : {"1280x720", " 1280x 720", "-5x+6", "1280 x 720", "1280x", "x720", "12x34x56"}) {
        int w = 0;
        int h = 0;
        const int scanned = std::sscanf(text, "%dx%d", &w, &h);
        std::string_view view = text;
        size_t position = 0;
        int width = 0;
        int height = 0;
        int count = 0;
        if (bkw::scanCInteger(view, position, width)) {
            ++count;
            // Mirrors the bare x in the format: no space may precede it, so "1280 x 720" yields
            // one number, while "1280x 720" yields two.
            if (position < view.size() && view[position++] == 'x' && bkw::scanCInteger(view, position, height)) {
                ++count;
            }
        }
        // sscanf returns EOF, not 0, when the text ends before a first conversion.
        EXPECT_EQ(count, scanned == EOF ? 0 : scanned) << text;
        if (count >= 1) {
            EXPECT_EQ(width, w) << text;
        }
        if (count == 2) {
            EXPECT_EQ(height, h) << text;
        }
    }
    // Starting at the "a", a failed scan must leave position and value alone.
    size_t position = 3;
    int value = 99;
    EXPECT_FALSE(bkw::scanCInteger("12 ab", position, value));
    EXPECT_EQ(position, 3u);
    EXPECT_EQ(value, 99);
}

} // namespace
