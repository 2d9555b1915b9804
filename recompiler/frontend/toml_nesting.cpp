#include "toml_nesting.h"

namespace quomp {

namespace {

// The offset just past the string that begins at `at` with `quote` (one of '"' and '\''): a
// basic string takes escapes, a literal one does not; one-line strings also end at a line end,
// so a broken string never hides the brackets of the lines after it.
size_t stringEnd(std::string_view text, size_t at, char quote) {
    const bool escapes = quote == '"';
    const std::string_view triple = quote == '"' ? std::string_view("\"\"\"") : std::string_view("'''");
    if (text.substr(at, 3) == triple) {
        for (size_t i = at + 3; i < text.size(); ++i) {
            if (escapes && text[i] == '\\') {
                ++i;
            } else if (text.substr(i, 3) == triple) {
                i += 3;
                // Up to two quotes right before the closing three belong to the string.
                for (int extra = 0; extra < 2 && i < text.size() && text[i] == quote; ++extra) ++i;
                return i;
            }
        }
        return text.size();
    }
    for (size_t i = at + 1; i < text.size(); ++i) {
        if (escapes && text[i] == '\\') {
            ++i;
        } else if (text[i] == quote || text[i] == '\n') {
            return i + 1;
        }
    }
    return text.size();
}

} // namespace

size_t tooDeepNestingOffset(std::string_view text, size_t limit) {
    size_t depth = 0;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"' || c == '\'') {
            i = stringEnd(text, i, c);
            continue;
        }
        if (c == '#') {
            const size_t lineEnd = text.find('\n', i);
            if (lineEnd == std::string_view::npos) break;
            i = lineEnd + 1;
            continue;
        }
        if (c == '[' || c == '{') {
            if (++depth > limit) return i;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
        ++i;
    }
    return std::string_view::npos;
}

} // namespace quomp
