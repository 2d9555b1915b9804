/*
 * Turns text into 32-bit numbers for the configuration readers. A single scanner does the reading
 * and reports where the number ended; the strict and lenient parsers differ only in what they make
 * of that end.
 */
#include "number_text.h"

namespace quomp {

namespace {

bool isCSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

int digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
}

} // namespace

std::optional<NumberScan> scanUnsigned32(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && isCSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    unsigned base = 10;
    if (i < text.size() && text[i] == '0') {
        // "0x" counts as a prefix only when a hexadecimal digit follows; otherwise the "0" alone
        // is the number, exactly as strtoul treats it.
        if (i + 2 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X') && digitValue(text[i + 2]) < 16) {
            base = 16;
            i += 2;
        } else {
            // The "0" is not skipped here, so the loop counts it as a digit: "0" gives 0, and "08"
            // stops at the 8 with value 0 and one character consumed.
            base = 8;
        }
    }
    uint64_t magnitude = 0;
    size_t digits = 0;
    for (; i < text.size(); ++i) {
        int d = digitValue(text[i]);
        // The 99 that marks a non-digit is above all three bases, so it ends the number here too.
        if (d >= static_cast<int>(base)) break;
        magnitude = magnitude * base + static_cast<unsigned>(d);
        // Tested after each digit, so the magnitude is below 2^32 before the next multiplication
        // and the 64-bit product cannot overflow.
        if (magnitude > 0xFFFFFFFFull) return std::nullopt;
        ++digits;
    }
    if (digits == 0) return std::nullopt;
    uint32_t value = static_cast<uint32_t>(magnitude);
    // "-1" becomes 0xFFFFFFFF.
    if (negative) value = 0u - value;
    return NumberScan{value, i};
}

std::optional<uint32_t> parseUnsigned32Strict(std::string_view text) {
    auto scan = scanUnsigned32(text);
    // Leading white space passes, but trailing white space fails this test.
    if (!scan || scan->consumed != text.size()) return std::nullopt;
    return scan->value;
}

std::optional<uint32_t> parseUnsigned32Lenient(std::string_view text) {
    auto scan = scanUnsigned32(text);
    if (!scan) return std::nullopt;
    return scan->value;
}

} // namespace quomp
