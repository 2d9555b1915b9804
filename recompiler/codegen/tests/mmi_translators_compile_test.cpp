// Every multimedia encoding as translated, compiled by the host compiler against the test
// runtime, whose headers declare exactly the names generated code may use; warnings count as
// failures, so a narrowing or an unused local in a block shows up here.

#include "codegen/code_generator.h"
#include "codegen/generated_code_contract.h"
#include "codegen_test_support.h"
#include "runtime_compile_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quomp {
namespace {

using testing::fields;

// Every function value, every sa value of the classes that select by sa, and the zero
// destination for the forms that treat it specially.
std::vector<uint32_t> everyMmiEncoding() {
    std::vector<uint32_t> words;
    for (uint32_t fn = 0; fn < 64; ++fn) {
        const bool bySa = fn == 0x08 || fn == 0x09 || fn == 0x28 || fn == 0x29 || fn == 0x30 || fn == 0x31;
        for (uint32_t sa = 0; sa < (bySa ? 32u : 1u); ++sa)
            for (uint32_t rd : {6u, 0u})
                words.push_back(0x70000000u | 4u << 21 | 5u << 16 | rd << 11 | (bySa ? sa : 13u) << 6 | fn);
    }
    return words;
}

TEST(MmiTranslatorCompile, EveryEncodingCompilesWithoutWarnings) {
    CodeGenerator generator({}, nullptr);
    std::string body;
    uint32_t address = 0x100000;
    for (uint32_t raw : everyMmiEncoding()) {
        Instruction i = fields(address, raw);
        i.isMMI = true;
        body += "    {\n    " + generator.translateInstruction(i) + "\n    }\n";
        address += 4;
    }
    const auto [status, output] = testing::compileRecompiledFile(
        testing::testWorkFolder("mmi_translators_compile"), "mmi", {"every_mmi_encoding"},
        contract::functionSignature("every_mmi_encoding") + " {\n" + body + "}\n",
        "-Wall -Wextra -Wno-unused-parameter");
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output.find("warning"), std::string::npos) << output;
    // The block really holds the translations, not only their unhandled fallbacks.
    EXPECT_NE(body.find("PS2_PMFHL_SH(ctx->hi, ctx->lo)"), std::string::npos);
    EXPECT_NE(body.find("_mm_mul_epi32("), std::string::npos);
}

} // namespace
} // namespace quomp
