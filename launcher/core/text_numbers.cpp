/*
 * Reads one decimal int from text without overflowing. scanCInteger does the work from a given
 * position, and readCInteger runs it from the start and turns a failure into 0.
 */
#include "text_numbers.h"

#include <climits>
#include <cstdint>

namespace bkw {

namespace {

// Unlike std::isspace, this does not depend on the locale and takes negative char values.
bool isCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

bool scanCInteger(std::string_view text, std::size_t& position, int& value) {
    // Works on a copy, so a failure leaves the caller's position as it was.
    std::size_t at = position;
    while (at < text.size() && isCSpace(text[at])) {
        ++at;
    }
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    if (at >= text.size() || text[at] < '0' || text[at] > '9') {
        return false;
    }
    // Past this the value no longer changes the clamped result, so it stops growing.
    constexpr std::int64_t limit = std::int64_t{INT_MAX} + 1;
    std::int64_t magnitude = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        // The last step starts below 2147483648, so the magnitude stays under 21474836480 and fits
        // in 64 bits. The limit is one above INT_MAX so that INT_MIN can be reached.
        if (magnitude < limit) {
            magnitude = magnitude * 10 + (text[at] - '0');
        }
    }
    const std::int64_t signedValue = negative ? -magnitude : magnitude;
    value = static_cast<int>(signedValue > INT_MAX ? INT_MAX : signedValue < INT_MIN ? INT_MIN : signedValue);
    position = at;
    return true;
}

int readCInteger(std::string_view text) {
    std::size_t position = 0;
    int value = 0;
    return scanCInteger(text, position, value) ? value : 0;
}

} // namespace bkw
