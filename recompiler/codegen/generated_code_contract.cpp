/*
 * Builds the declaration texts for generated functions and escapes guest names for use in
 * comments.
 */
#include "generated_code_contract.h"

namespace quomp::contract {

std::string functionSignature(std::string_view name) {
    std::string text;
    text.reserve(5 + name.size() + kFunctionParameters.size());
    text.append("void ").append(name).append(kFunctionParameters);
    return text;
}

std::string stubHeaderPrototype(std::string_view name) {
    std::string text;
    // Seven is the length of "void " plus the semicolon and line break.
    text.reserve(7 + name.size() + kStubHeaderParameters.size());
    text.append("void ").append(name).append(kStubHeaderParameters).append(";\n");
    return text;
}

std::string commentSafeText(std::string_view text) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        // The unsigned value matters: with a signed char, bytes from 0x80 up would compare below
        // 0x20 and be escaped. As it is they pass unchanged, while a line break becomes \x0a.
        if (c < 0x20 || c == 0x7F || c == '\\') {
            out.append("\\x");
            out.push_back(kDigits[c >> 4]);
            out.push_back(kDigits[c & 0xF]);
        } else {
            out.push_back(ch);
        }
    }
    return out;
}

} // namespace quomp::contract
