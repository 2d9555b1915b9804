#pragma once

#include <cstddef>
#include <string_view>

namespace quomp {

// The offset of the first '[' or '{' that opens a level of arrays, inline tables and table
// headers deeper than `limit`, counted outside strings and comments, or npos when there is none.
// toml11 parses nested values recursively, so a file nested thousands deep would overflow its
// stack; no real configuration comes near a few levels.
size_t tooDeepNestingOffset(std::string_view text, size_t limit);

} // namespace quomp
