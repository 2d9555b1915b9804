// Every multimedia translation, built with the undefined-behaviour sanitizer against the test
// runtime and run from many register states rich in edge values: zero divisors, INT32_MIN by -1,
// all-ones and sign-bit patterns in every lane. Any signed overflow, bad shift or division fault
// in an emitted block ends the program with a report.

#include "codegen/code_generator.h"
#include "codegen/generated_code_contract.h"
#include "codegen_test_support.h"
#include "runtime_compile_support.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace quomp {
namespace {

namespace fs = std::filesystem;

using testing::readFile;

// Becomes the second half of the generated program. The bits of the iteration number choose
// between random and edge values for each group of inputs: iteration 5, binary 101, gives random
// low register halves and a random HI, but edge values for the high halves and LO. All 64 mixes
// therefore recur, and the fixed seed makes a failing run repeatable. Register 0 is left alone.
constexpr const char* kDriver = R"(
#include "test_runtime.h"
#include <cstdio>
#include <random>

int main() {
    std::mt19937_64 rng(12345);
    bkw_test_runtime::GuestRam ram;
    PS2Runtime runtime;
    const uint64_t edges[] = {0, 1, 0xFFFFFFFFFFFFFFFFull, 0x8000000080000000ull, 0x7FFFFFFF7FFFFFFFull,
                              0x8000800080008000ull, 0xFFFFFFFF00000000ull, 0x00000000FFFFFFFFull};
    auto pick = [&](bool random) { return random ? rng() : edges[rng() % 8]; };
    for (int iteration = 0; iteration < 20000; ++iteration) {
        R5900Context ctx;
        for (int r = 1; r < 32; ++r) bkw_test_runtime::setGpr(ctx, r, pick(iteration & 1), pick(iteration & 2));
        ctx.hi = pick(iteration & 4);
        ctx.lo = pick(iteration & 8);
        ctx.hi1 = pick(iteration & 16);
        ctx.lo1 = pick(iteration & 32);
        ctx.sa = static_cast<uint32_t>(rng() & 0x7F);
        every_mmi_rule(ram.data(), &ctx, &runtime);
    }
    std::puts("done");
    return 0;
}
)";

TEST(MmiEdgeStates, EveryRuleRunsWithoutUndefinedBehaviour) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the runtime library of this build carries another sanitizer";
#endif
    CodeGenerator generator({}, nullptr);
    std::string body;
    int rules = 0;
    for (uint32_t fn = 0; fn < 64; ++fn) {
        // For these six functions the sa field selects the operation, so all 32 values are tried.
        // With two destinations each, the loops visit 6 * 32 * 2 + 58 * 2 = 500 encodings.
        const bool bySa = fn == 0x08 || fn == 0x09 || fn == 0x28 || fn == 0x29 || fn == 0x30 || fn == 0x31;
        for (uint32_t sa = 0; sa < (bySa ? 32u : 1u); ++sa) {
            for (uint32_t rd : {6u, 0u}) {
                Instruction i = testing::fields(0x100000, 0x70000000u | 4u << 21 | 5u << 16 | rd << 11 |
                                                              (bySa ? sa : 13u) << 6 | fn);
                i.isMMI = true;
                const std::string text = generator.translateInstruction(i);
                // A translation that begins by throwing would end the program before the blocks
                // after it could run.
                if (text.rfind("throw", 0) == 0) continue;
                // The braces keep the locals of one block from clashing with the next. All blocks
                // share one context, so later ones also see the results of earlier ones.
                body += "    {\n    " + text + "\n    }\n";
                ++rules;
            }
        }
    }
    // Stops the test from passing on an almost empty body.
    ASSERT_GT(rules, 200);

    const fs::path dir = fs::path(BKW_TEST_BINARY_DIR) / "mmi_translators_edge_states";
    fs::create_directories(dir);
    const fs::path source = dir / "edge_states.cpp", program = dir / "edge_states", log = dir / "edge_states.log";
    {
        std::ofstream out(source, std::ios::binary);
        out << "#include <stdexcept>\n#include \"ps2_runtime_macros.h\"\n#include \"ps2_runtime.h\"\n\n"
            << contract::functionSignature("every_mmi_rule") << " {\n" << body << "}\n" << kDriver;
        ASSERT_TRUE(out.good());
    }
    // Without -fno-sanitize-recover=all the sanitizer would print its finding and carry on, and
    // the exit status could still be 0. The quotes allow spaces in the paths.
    const std::string build = fmt::format(
        "'{}' -std=c++20 -msse4.1 -O1 -fsanitize=undefined -fno-sanitize-recover=all -I '{}' -I '{}' '{}' "
        "-Wl,--whole-archive '{}' -Wl,--no-whole-archive -lfmt -o '{}' >'{}' 2>&1",
        BKW_HOST_CXX, BKW_RUNTIME_INCLUDE_DIR, BKW_RUNTIME_GENERATED_DIR, source.string(), BKW_TEST_RUNTIME_LIBRARY,
        program.string(), log.string());
    ASSERT_EQ(std::system(build.c_str()), 0) << readFile(log);
    const int status = std::system(fmt::format("'{}' >'{}' 2>&1", program.string(), log.string()).c_str());
    const std::string output = readFile(log);
    EXPECT_EQ(status, 0) << output;
    // Standard error goes to the same log, so any extra output fails the comparison, as does a run
    // that stops before its last line.
    EXPECT_EQ(output, "done\n");
}

} // namespace
} // namespace quomp
