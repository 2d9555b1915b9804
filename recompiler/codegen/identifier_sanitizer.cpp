/*
 * Turns guest symbol names into identifiers that generated C++ can use. Both member functions
 * first replace invalid characters through sanitizeIdentifier and then prefix names that would
 * clash with main or a reserved word. They differ in how they treat a leading underscore, so the
 * same guest name can come out differently from each.
 */
#include "identifier_sanitizer.h"

#include "code_generator.h"
#include "frontend/quompiler.h"

#include <unordered_set>

namespace quomp {

namespace {

// Built on first use; the namespace-scope reference below makes that happen during static
// initialisation, so output workers only ever read a finished set.
const std::unordered_set<std::string_view>& cppReservedWords() {
    // The views point at string literals, which live as long as the program, so the set owns no
    // text.
    static const std::unordered_set<std::string_view> words = {
        "alignas", "alignof", "and", "and_eq", "asm", "auto", "bitand", "bitor", "bool", "break",
        "case", "catch", "char", "char8_t", "char16_t", "char32_t", "class", "compl", "concept",
        "const", "consteval", "constexpr", "constinit", "const_cast", "continue", "co_await",
        "co_return", "co_yield", "decltype", "default", "delete", "do", "double", "dynamic_cast",
        "else", "enum", "explicit", "export", "extern", "false", "float", "for", "friend", "goto",
        "if", "inline", "int", "long", "mutable", "namespace", "new", "noexcept", "not", "not_eq",
        "nullptr", "operator", "or", "or_eq", "private", "protected", "public", "register",
        "reinterpret_cast", "requires", "return", "short", "signed", "sizeof", "static",
        "static_assert", "static_cast", "struct", "switch", "template", "this", "thread_local",
        "throw", "true", "try", "typedef", "typeid", "typename", "union", "unsigned", "using",
        "virtual", "void", "volatile", "wchar_t", "while", "xor", "xor_eq",
    };
    return words;
}

[[maybe_unused]] const std::unordered_set<std::string_view>& reservedWordsAtStartup = cppReservedWords();

// The "C" locale's classes, applied to the byte as an unsigned value: bytes from 0x80 up are
// neither letters nor digits.
bool isAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isAsciiDigit(unsigned char c) { return c >= '0' && c <= '9'; }

} // namespace

// Each byte maps to one character, so "a.b" and "a-b" both become "a_b"; uniqueness is not ensured
// here. A leading digit gets an underscore in front: "3d.x" becomes "_3d_x".
std::string sanitizeIdentifier(std::string_view name) {
    std::string result;
    result.reserve(name.size() + 1);
    for (char ch : name) {
        unsigned char c = static_cast<unsigned char>(ch);
        result.push_back(isAsciiLetter(c) || isAsciiDigit(c) || c == '_' ? ch : '_');
    }
    if (!result.empty() && isAsciiDigit(static_cast<unsigned char>(result[0]))) result.insert(result.begin(), '_');
    return result;
}

bool isCppReservedWord(std::string_view word) { return cppReservedWords().count(word) != 0; }

// Prefixes only the underscore forms that C++ reserves everywhere: "__x" becomes "ps2___x" and
// "_Init" becomes "ps2__Init", while "_start" is kept. The length test protects the look at the
// second character. An empty name stays empty.
std::string Quompiler::sanitizeFunctionName(const std::string& name) {
    std::string s = sanitizeIdentifier(name);
    if (s.empty()) return s;
    if (s == "main") return "ps2_main";
    if (isCppReservedWord(s)) return "ps2_" + s;
    if (s.size() < 2) return s;
    if (s[0] == '_' && (s[1] == '_' || (s[1] >= 'A' && s[1] <= 'Z'))) return "ps2_" + s;
    return s;
}

// Here any leading underscore is prefixed, and without adding another one: "_start" becomes
// "ps2_start". That includes the underscore sanitizeIdentifier puts before a digit, so "3d"
// becomes "ps2_3d". The empty test must come before the look at the first character.
std::string CodeGenerator::sanitizeFunctionName(const std::string& name) {
    std::string s = sanitizeIdentifier(name);
    if (s.empty()) return s;
    if (s == "main") return "ps2_main";
    if (isCppReservedWord(s)) return "ps2_" + s;
    if (s[0] == '_') return "ps2" + s;
    return s;
}

} // namespace quomp
