// Every COP0 and COP1 encoding as translated, compiled by the host compiler against the test
// runtime, whose headers declare exactly the names generated code may use; and the same texts
// inside a whole function, in delay slots and after an ERET.

#include "codegen/code_generator.h"
#include "codegen/generated_code_contract.h"
#include "codegen_test_support.h"
#include "runtime_compile_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quomp {
namespace {

using testing::classified;
using testing::recompiled;
using testing::compileRecompiledFile;
using testing::fields;

constexpr const char* kWarningFlags = "-Wall -Wextra -Wno-unused-parameter";

// Every selector value of both coprocessors, with distinct register fields.
std::vector<uint32_t> everyCopEncoding() {
    std::vector<uint32_t> words;
    for (uint32_t rs = 0; rs < 32; ++rs)
        for (uint32_t rd = 0; rd < 32; ++rd) words.push_back(0x40000000u | rs << 21 | 5u << 16 | rd << 11 | 0x18);
    for (uint32_t op = 0; op < 64; ++op) words.push_back(0x42000000u | op);
    for (uint32_t format = 0; format < 32; ++format)
        for (uint32_t fn = 0; fn < 64; ++fn)
            words.push_back(0x44000000u | format << 21 | 3u << 16 | 5u << 11 | 7u << 6 | fn);
    for (uint32_t format : {2u, 6u})
        for (uint32_t fs = 0; fs < 32; ++fs) words.push_back(0x44000000u | format << 21 | 9u << 16 | fs << 11);
    return words;
}

TEST(CopTranslatorCompile, EveryEncodingCompilesWithoutWarnings) {
    CodeGenerator generator({}, nullptr);
    std::string body;
    uint32_t address = 0x100000;
    for (uint32_t raw : everyCopEncoding()) {
        body += "    {\n    " + generator.translateInstruction(fields(address, raw)) + "\n    }\n";
        address += 4;
    }
    // ERET's return must not end the function before the remaining statements are seen.
    const std::string text = contract::functionSignature("every_cop_encoding") + " {\n    if (ctx->pc == 1u) {\n" +
                             body + "    }\n}\n";

    // Straight guest code through the emitter: a return whose delay slot holds MADD.S, a call
    // whose delay slot holds CTC1, then MTC0 Status, MFC1 and ERET before the end of the function.
    const uint32_t start = 0x200000;
    std::vector<Instruction> code;
    for (uint32_t w : {0x460329DCu, 0x0C080000u, 0x44C9F800u, 0x40886000u, 0x44095000u, 0x42000018u, 0x03E00008u,
                       0x460329DCu})
        code.push_back(classified(start + 4 * static_cast<uint32_t>(code.size()), w));
    generator.setFunctionNames({{start, "cop_function"}});
    const std::string function =
        generator.generateFunction(recompiled("cop_function", start, start + 4 * static_cast<uint32_t>(code.size())),
                                   code, false);
    ASSERT_NE(function.find("FPU_ADD_S(ctx->f_acc"), std::string::npos) << function;
    ASSERT_NE(function.find("runtime->clearLLBit(ctx);"), std::string::npos) << function;

    const auto [status, output] = compileRecompiledFile(testing::testWorkFolder("cop_translators_compile"), "cop",
                                                        {"every_cop_encoding", "cop_function"},
                                                        text + "\n" + function, kWarningFlags);
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output.find("warning"), std::string::npos) << output;
}

} // namespace
} // namespace quomp
