/*
 * Checks how raw symbol names become C++ identifiers through two function-name entry points that
 * treat leading underscores differently. Both turn every byte outside the ASCII letters, digits
 * and underscore into one underscore, and both put a prefix before keywords and main. Each table
 * row runs through both, so a change to either form shows against a fixed expectation. The other
 * tests pin down the plain identifier step and the keyword lookup by themselves.
 */
#include "codegen/code_generator.h"
#include "codegen/identifier_sanitizer.h"
#include "frontend/quompiler.h"

#include <gtest/gtest.h>

#include <string>

namespace quomp {
namespace {

// The two forms part only where the cleaned name starts with an underscore. "3d" first becomes
// "_3d", which the first form keeps and the second turns into "ps2_3d"; "_Init" gives "ps2__Init"
// in the first but "ps2_Init" in the second.
struct SanitizeCase {
    std::string input;
    std::string quompilerForm;
    std::string generatorForm;
};

TEST(IdentifierSanitizer, BothVariantsOnTheEdgeNames) {
    const SanitizeCase cases[] = {
        {"foo.bar$1", "foo_bar_1", "foo_bar_1"},
        {"3d", "_3d", "ps2_3d"},
        {"class", "ps2_class", "ps2_class"},
        {"xor_eq", "ps2_xor_eq", "ps2_xor_eq"},
        {"char8_t", "ps2_char8_t", "ps2_char8_t"},
        {"main", "ps2_main", "ps2_main"},
        {"Main", "Main", "Main"},
        {"_Init", "ps2__Init", "ps2_Init"},
        {"_start", "_start", "ps2_start"},
        {"__x", "ps2___x", "ps2__x"},
        {"_", "_", "ps2_"},
        {"$", "_", "ps2_"},
        {"", "", ""},
        {"a\xc3\xa9z", "a__z", "a__z"},
        {"\xff", "_", "ps2_"},
        {"name with\nbreak", "name_with_break", "name_with_break"},
        {"memcpy", "memcpy", "memcpy"},
        // A word that only becomes reserved after sanitising.
        {"for", "ps2_for", "ps2_for"},
        {"x", "x", "x"},
    };
    for (const SanitizeCase& c : cases) {
        EXPECT_EQ(Quompiler::sanitizeFunctionName(c.input), c.quompilerForm) << c.input;
        EXPECT_EQ(CodeGenerator::sanitizeFunctionName(c.input), c.generatorForm) << c.input;
    }
}

TEST(IdentifierSanitizer, IdentifierRules) {
    EXPECT_EQ(sanitizeIdentifier("9lives"), "_9lives");
    EXPECT_EQ(sanitizeIdentifier("\x80\x7f"), "__");
    // The explicit length keeps the zero byte inside the string; without it the constructor would
    // stop after "a".
    EXPECT_EQ(sanitizeIdentifier(std::string("a\0b", 3)), "a_b");
    EXPECT_EQ(sanitizeIdentifier("Zz_09"), "Zz_09");
}

TEST(IdentifierSanitizer, ReservedWordSetIsExactlyTheKeywords) {
    const char* words[] = {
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
    // Counts the list above, so a word dropped from it by accident fails here instead of quietly
    // going unchecked.
    EXPECT_EQ(std::size(words), 92u);
    for (const char* w : words) EXPECT_TRUE(isCppReservedWord(w)) << w;
    // Not keywords in this set: contextual identifiers, macros, case variants.
    for (const char* w : {"final", "override", "import", "module", "NULL", "Class", "main", "restrict"})
        EXPECT_FALSE(isCppReservedWord(w)) << w;
}

} // namespace
} // namespace quomp
