#pragma once

#include <cstddef>
#include <string_view>

namespace quomp {

// The offset of the first byte that does not begin a well-formed UTF-8 sequence (no overlong
// forms, no surrogates, nothing above U+10FFFF, nothing cut off), or npos when all of it is.
size_t invalidUtf8Offset(std::string_view text);

} // namespace quomp
