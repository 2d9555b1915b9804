#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quomp {

// Reads a number the way C's strtoul reads it with base 0 on a platform whose unsigned long is
// 32 bits wide, so that every host gives the same answer: leading white space is skipped, an
// optional sign follows ('-' negates modulo 2^32), then "0x"/"0X" selects hexadecimal, a
// leading "0" octal, anything else decimal. No digit at all, or a magnitude above 0xFFFFFFFF,
// yields nothing.
struct NumberScan {
    uint32_t value = 0;
    size_t consumed = 0; // characters up to the end of the number
};
std::optional<NumberScan> scanUnsigned32(std::string_view text);

// The whole text must be the number.
std::optional<uint32_t> parseUnsigned32Strict(std::string_view text);
// Characters after the number are ignored.
std::optional<uint32_t> parseUnsigned32Lenient(std::string_view text);

} // namespace quomp
