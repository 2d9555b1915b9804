// Every COP2 encoding as translated, compiled by the host compiler against the test runtime,
// whose headers declare exactly the names generated code may use; and VU0 operations inside a
// whole function, one of them in a delay slot.

#include "codegen/code_generator.h"
#include "codegen/generated_code_contract.h"
#include "codegen_test_support.h"
#include "frontend/r5900_decoder.h"
#include "runtime_compile_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quomp {
namespace {

using testing::compileRecompiledFile;
using testing::recompiled;

constexpr const char* kWarningFlags = "-Wall -Wextra -Wno-unused-parameter";

// Every format with distinct register fields; both move directions over every register number,
// with and without the interlock bit; every Special1 and Special2 code under a changing
// destination mask; and integer-register fields above 15.
std::vector<uint32_t> everyCop2Encoding() {
    std::vector<uint32_t> words;
    for (uint32_t rs = 0; rs < 16; ++rs) words.push_back(0x48000000u | rs << 21 | 9u << 16 | 10u << 11);
    for (uint32_t rs : {1u, 2u, 5u, 6u})
        for (uint32_t reg = 0; reg < 32; ++reg) {
            words.push_back(0x48000000u | rs << 21 | 9u << 16 | reg << 11 | (reg & 1));
            words.push_back(0x48000000u | rs << 21 | reg << 16 | 10u << 11);
        }
    for (uint32_t fn = 0; fn < 0x3C; ++fn)
        words.push_back(0x4A000000u | (fn & 0xF) << 21 | 3u << 16 | 5u << 11 | 7u << 6 | fn);
    for (uint32_t code = 0; code < 0x80; ++code)
        words.push_back(0x4A000000u | (code & 0xF) << 21 | 3u << 16 | 5u << 11 | (code >> 2) << 6 | 0x3C | (code & 3));
    for (uint32_t fn = 0x30; fn < 0x36; ++fn) words.push_back(0x4BE00000u | 31u << 16 | 30u << 11 | 29u << 6 | fn);
    for (uint32_t code = 0x34; code < 0x40; ++code)
        words.push_back(0x4BE00000u | 31u << 16 | 30u << 11 | (code >> 2) << 6 | 0x3C | (code & 3));
    return words;
}

TEST(Vu0TranslatorCompile, EveryEncodingCompilesWithoutWarnings) {
    const R5900Decoder decoder;
    CodeGenerator generator({}, nullptr);
    std::string body;
    uint32_t address = 0x100000;
    for (uint32_t raw : everyCop2Encoding()) {
        body += "    {\n    " + generator.translateInstruction(decoder.decodeInstruction(address, raw, false)) + "\n    }\n";
        address += 4;
    }
    const std::string text = contract::functionSignature("every_cop2_encoding") + " {\n" + body + "}\n";

    // Straight guest code through the emitter: QMTC2, VADD.xyz, VDIV, VMULq, a return whose delay
    // slot holds QMFC2, and CTC2 to CMSAR0 with VCALLMSR after it.
    const uint32_t start = 0x200000;
    std::vector<Instruction> code;
    for (uint32_t w : {0x48A40800u, 0x4BC11128u, 0x4A820BBCu, 0x4BE0119Cu, 0x03E00008u, 0x48281800u, 0x48C8D800u,
                       0x4A000039u})
        code.push_back(decoder.decodeInstruction(start + 4 * static_cast<uint32_t>(code.size()), w, true));
    generator.setFunctionNames({{start, "vu0_function"}});
    const std::string function = generator.generateFunction(
        recompiled("vu0_function", start, start + 4 * static_cast<uint32_t>(code.size())), code, false);
    ASSERT_NE(function.find("ctx->vu0_q = (ft != 0.0f)"), std::string::npos) << function;
    ASSERT_NE(function.find("SET_GPR_VEC(ctx, 8, _mm_castps_si128(ctx->vu0_vf[3]));"), std::string::npos) << function;
    ASSERT_NE(function.find("runtime->vu0StartMicroProgram(rdram, ctx, target_byte_addr);"), std::string::npos)
        << function;

    const auto [status, output] = compileRecompiledFile(testing::testWorkFolder("vu0_translators_compile"), "vu0",
                                                        {"every_cop2_encoding", "vu0_function"},
                                                        text + "\n" + function, kWarningFlags);
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output.find("warning"), std::string::npos) << output;
}

} // namespace
} // namespace quomp
