/*
 * Checks the text rules of the output phase without running it: emitted function names, string
 * escaping, stub bodies, file names and the worker count. Most cases are small tables or single
 * calls whose expected strings are written out in full, so a change of one character in generated
 * text shows up. The helper make supplies functions of the wanted kind, and bodyWithCall supplies
 * the fixed wrapper around a stub's call. The name rules build on each other: an emitted name ends
 * in an address, and the file name rules rely on that ending.
 */
#include "codegen/output_writer.h"

#include <gtest/gtest.h>

#include <thread>

namespace quomp {
namespace {

// A function is recompiled exactly when it is neither stub nor skipped, so the default arguments
// give a recompiled one.
Function make(std::string name, uint32_t start, uint32_t end, bool stub = false, bool skip = false) {
    Function f{std::move(name), start, end};
    f.isStub = stub;
    f.isSkipped = skip;
    f.isRecompiled = !stub && !skip;
    return f;
}

// Every name ends in "_0x" and an unpadded lower-case address. The entry form counts only if its
// hex digits match the start in lower case, so entry_1A2B keeps its start 0x1a2b instead of taking
// the end. Characters not allowed in an identifier become underscores, and main and _Init get a
// prefix while _start does not.
TEST(OutputNames, EmittedNames) {
    struct Case {
        Function function;
        const char* expected;
    } cases[] = {
        {make("entry_1a2b", 0x1a2b, 0x1a40), "entry_1a2b_0x1a40"}, // a synthesized entry: its end
        {make("entry_1a2b", 0x2000, 0x2040), "entry_1a2b_0x2000"}, // the name, elsewhere: its start
        {make("entry_1A2B", 0x1a2b, 0x1a40), "entry_1A2B_0x1a2b"},
        {make("", 0x100, 0x110), "func_0x100"},
        {make("main", 0x10, 0x20), "ps2_main_0x10"},
        {make("foo.bar$1", 0xABCDEF0, 0xABCDEF8), "foo_bar_1_0xabcdef0"},
        {make("_Init", 0x40, 0x48), "ps2__Init_0x40"},
        {make("_start", 0x40, 0x48), "_start_0x40"},
    };
    for (const Case& c : cases) EXPECT_EQ(makeEmittedFunctionName(c.function), c.expected) << c.function.name;
    // With none of the three kinds set, a function is not emitted.
    EXPECT_FALSE(isEmittedFunction(Function{"x", 0, 4}));
    EXPECT_TRUE(isEmittedFunction(make("x", 0, 4, true)));
}

TEST(OutputNames, EscapedStringLiteral) {
    // Only quotes, backslashes, tabs, newlines and carriage returns are escaped; the control byte
    // 0x01 and the two UTF-8 bytes pass through unchanged.
    EXPECT_EQ(escapeStringLiteral("a\"b\\c\td\ne\rf\x01\xc3\xa9"), "a\\\"b\\\\c\\td\\ne\\rf\x01\xc3\xa9");
    EXPECT_EQ(escapeStringLiteral(""), "");
}

// The comparison is exact, down to the space before the last newline and the missing newline after
// the brace. The program counter is set from register 31 before the call.
std::string bodyWithCall(const std::string& name, const std::string& call) {
    return "void " + name +
           "(uint8_t* rdram, R5900Context* ctx, PS2Runtime *runtime) {\n"
           "#ifdef _DEBUG\n"
           "    PS_LOG_ENTRY(\"" +
           name +
           "\");\n"
           "#endif\n"
           "    ctx->pc = getRegU32(ctx, 31);\n"
           "    " +
           call + " \n}";
}

TEST(OutputNames, StubAndSkipBodies) {
    // Keys are start addresses. A binding that is not empty decides over the function's own name,
    // which is why most of the functions below are called "anything".
    std::unordered_map<uint32_t, std::string> bindings{
        {0x100, "FlushCache"}, {0x200, "_memcpy"}, {0x300, "mystery\"x"}, {0x400, ""}, {0x500, "sceSifLoadElf"}};
    struct Case {
        Function function;
        const char* call;
    } cases[] = {
        {make("anything", 0x100, 0x108, true), "ps2_syscalls::FlushCache(rdram, ctx, runtime);"},
        {make("anything", 0x200, 0x208, true), "ps2_stubs::memcpy(rdram, ctx, runtime);"},
        {make("anything", 0x300, 0x308, true), "ps2_stubs::TODO_NAMED(\"mystery\\\"x\", rdram, ctx, runtime);"},
        {make("printf", 0x400, 0x408, true), "ps2_stubs::printf(rdram, ctx, runtime);"}, // empty binding
        {make("sceSifLoadElf", 0x500, 0x508, true), "ps2_syscalls::sceSifLoadElf(rdram, ctx, runtime);"},
        {make("malloc_lock", 0x600, 0x608, true), "ps2_stubs::TODO_NAMED(\"malloc_lock\", rdram, ctx, runtime);"},
        // A skipped function is never resolved, not even through a binding or a known name.
        {make("print\tf\"\\\n", 0x100, 0x108, false, true),
         "ps2_stubs::TODO_NAMED(\"print\\tf\\\"\\\\\\n\", rdram, ctx, runtime);"},
        {make("printf", 0x700, 0x708, false, true), "ps2_stubs::TODO_NAMED(\"printf\", rdram, ctx, runtime);"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(makeStubBody(c.function, "emitted_0x1", bindings), bodyWithCall("emitted_0x1", c.call))
            << c.function.name;
}

TEST(OutputNames, ShortenedFileNames) {
    std::string long120 = std::string(111, 'a') + "_0x100000"; // 120 characters
    ASSERT_EQ(long120.size(), 120u);
    // The limit includes the extension: 100 minus 4 for ".cpp" and 9 for "_0x100000" leaves 87
    // characters of the stem.
    std::string shortened = shortenFileName(long120, ".cpp", 100);
    EXPECT_EQ(shortened.size(), 100u);
    EXPECT_EQ(shortened, std::string(87, 'a') + "_0x100000.cpp");

    // A limit of 0 means no limit.
    EXPECT_EQ(shortenFileName(long120, ".cpp", 0), long120 + ".cpp");
    EXPECT_EQ(shortenFileName(std::string(96, 'b'), ".cpp", 100), std::string(96, 'b') + ".cpp");
    // Without an address suffix the end is simply cut: 96 characters and ".cpp" make 100.
    EXPECT_EQ(shortenFileName(std::string(97, 'b'), ".cpp", 100), std::string(96, 'b') + ".cpp");
    // The last "_0x" is the suffix kept whole.
    EXPECT_EQ(shortenFileName("x_0x1_0x2", ".cpp", 10), "x__0x2.cpp");
    EXPECT_EQ(shortenFileName("abcdef_0x12", ".cpp", 15), "abcdef_0x12.cpp");
    // 11 minus 4 for the extension and 5 for "_0x12" leaves two characters, "ab".
    EXPECT_EQ(shortenFileName("abcdef_0x12", ".cpp", 11), "ab_0x12.cpp");
    EXPECT_EQ(shortenFileName("abcdef_0x12", ".cpp", 9), "_0x12.cpp"); // no room left for the stem
}

TEST(OutputNames, FunctionFilePaths) {
    std::filesystem::path out = "gen";
    // The emitted name is looked up by start address and cleaned for use as a file name. The empty
    // entry at 0x300 counts as no name at all.
    std::unordered_map<uint32_t, std::string> names{{0x100, "a/b|c\"d$e*f:g<h>i?j\\k_0x100"}, {0x300, ""}};
    EXPECT_EQ(functionOutputPath(out, names, make("x", 0x100, 0x104)), out / "a_b_c_d_e_f_g_h_i_j_k_0x100.cpp");
    // Without an emitted name the guest name is sanitised and gets its start once.
    EXPECT_EQ(functionOutputPath(out, names, make("f.g", 0x200, 0x204)), out / "f_g_0x200.cpp");
    // The guest name already ends in its own start address, so it is not added a second time.
    EXPECT_EQ(functionOutputPath(out, names, make("f_0x300", 0x300, 0x304)), out / "f_0x300.cpp");
    EXPECT_EQ(functionOutputPath(out, names, make("", 0x400, 0x404)), out / "func_400_0x400.cpp");
    EXPECT_EQ(functionOutputPath(out, {{0x100, "func_0x100"}}, make("", 0x100, 0x104)), out / "func_0x100.cpp");
}

TEST(OutputNames, QuotedPathAndWorkerCount) {
    EXPECT_EQ(quotedPathText("out/a\"b\\c.h"), "\"out/a\\\"b\\\\c.h\"");

    RecompilerConfig config;
    config.outputWorkerThreads = 8;
    // Low memory mode overrides the configured eight workers.
    config.lowMemoryMode = true;
    EXPECT_EQ(outputWorkerCount(config), 1u);
    config.lowMemoryMode = false;
    EXPECT_EQ(outputWorkerCount(config), 8u);
    config.outputWorkerThreads = 0;
    unsigned hardware = std::thread::hardware_concurrency();
    // Zero means one less than the hardware threads, but at least one: 8 give 7, and 1 gives 1.
    // hardware_concurrency may return 0 when the number is unknown, and the comparison keeps the
    // subtraction from wrapping around.
    EXPECT_EQ(outputWorkerCount(config), hardware >= 2 ? hardware - 1 : 1u);
}

} // namespace
} // namespace quomp
