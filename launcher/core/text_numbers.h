#pragma once

// Whole numbers read from text the way the C library reads them, but saturating where it
// would overflow.

#include <cstddef>
#include <string_view>

namespace bkw {

// One number from `position` on, as scanf's "%d" takes it: white space skipped, an optional
// sign, at least one digit. On success `position` is past the digits and `value` holds the
// number, clamped to the range of int. False (both unchanged) when there are no digits.
bool scanCInteger(std::string_view text, std::size_t& position, int& value);

// The number at the start of `text` as atoi reads it (0 when there are no digits), clamped to
// the range of int.
int readCInteger(std::string_view text);

} // namespace bkw
