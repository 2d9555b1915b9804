// Generated text compiled by the host compiler against the test runtime, whose headers declare
// exactly the names generated code may use: every primary, SPECIAL and REGIMM encoding, in every
// memory-access form, and whole functions with branches, labels and kicks must compile; names
// outside that vocabulary must not.

#include "codegen/code_generator.h"
#include "codegen/generated_code_contract.h"
#include "codegen_test_support.h"
#include "runtime_compile_support.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace quomp {
namespace {

namespace fs = std::filesystem;
using testing::classified;
using testing::recompiled;

// One folder per test: CTest runs the tests of this file as parallel processes, and each writes
// its own generated headers.
fs::path workDir;

using testing::CompileResult;
using testing::readFile;
using testing::writeFile;

void writeGeneratedHeaders(const std::vector<std::string>& names) { testing::writeGeneratedHeaders(workDir, names); }

// mode: "-fsyntax-only" or "-E"; the output of -E goes to out.
CompileResult runCompiler(const fs::path& source, const std::string& mode, const std::string& extra = {},
                          const fs::path& out = {}) {
    return testing::runRuntimeCompiler(workDir, source, mode + " " + extra, out);
}

// Representative operands: distinct rs, rt, rd and shift, a negative immediate, and the zero
// register where a form treats it specially.
std::vector<Instruction> everyBaseEncoding(uint32_t start) {
    std::vector<uint32_t> words;
    for (uint32_t op = 2; op < 64; ++op) {
        if (op == 2 || op == 3) words.push_back(op << 26 | 0x0040010);
        else words.push_back(op << 26 | 4u << 21 | 5u << 16 | 0xFFF0);
    }
    for (uint32_t op : {8u, 9u, 10u}) words.push_back(op << 26 | 4u << 21 | 0xFFF0); // rt = 0
    for (uint32_t fn = 0; fn < 64; ++fn) words.push_back(4u << 21 | 5u << 16 | 6u << 11 | 3u << 6 | fn);
    words.push_back(0);                                    // nop
    words.push_back(8u << 16 | 2u << 6);                   // sll $zero, $t0, 2
    words.push_back(4u << 21 | 5u << 16 | 24);             // mult with rd = 0
    words.push_back(4u << 21 | 5u << 16 | 25);             // multu with rd = 0
    words.push_back(0xFFFFFu << 6 | 12);                   // syscall with the largest code
    for (uint32_t rt = 0; rt < 32; ++rt) words.push_back(1u << 26 | 4u << 21 | rt << 16 | 0xFFF0);

    std::vector<Instruction> list;
    for (size_t k = 0; k < words.size(); ++k) list.push_back(classified(start + 4 * static_cast<uint32_t>(k), words[k]));
    Instruction mmi = classified(start + 4 * static_cast<uint32_t>(list.size()), 28u << 26 | 8);
    mmi.isMMI = true;
    list.push_back(mmi);
    return list;
}

class GeneratedCodeCompile : public ::testing::Test {
protected:
    void SetUp() override {
        workDir = testing::testWorkFolder("generated_code_compile");
    }
};

TEST_F(GeneratedCodeCompile, EveryBaseEncodingInEveryAccessForm) {
    CodeGenerator generator({}, nullptr);
    const std::vector<Instruction> encodings = everyBaseEncoding(0x100000);
    const MemoryAddressHint hints[] = {{}, {true, 0x00123450u}, {true, 0x80100000u}, {true, 0x1000E020u}};

    std::string body;
    for (bool mmio : {false, true}) {
        for (const MemoryAddressHint& hint : hints) {
            for (Instruction in : encodings) {
                in.isMmio = mmio;
                in.mmioAddress = mmio ? 0x1000F000u : 0u;
                body += "    {\n    " + generator.translateInstruction(in, hint) + "\n    }\n";
            }
        }
    }
    std::string text(contract::kRecompiledFilePrologue);
    text += contract::functionSignature("every_base_encoding") + " {\n" + body + "}\n";

    // The same encodings as straight guest code through the whole emitter: branches with their
    // delay slots, labels (its register jumps make every instruction enterable) and MMIO comments;
    // then a function whose GIF kick ends in a return delay slot.
    std::vector<Instruction> code = encodings;
    code[7].isMmio = true;
    code[7].mmioAddress = 0x1000F000u;
    const uint32_t kickStart = 0x200000;
    std::vector<Instruction> kick;
    for (uint32_t w : {0x3C081000u, 0x3508E020u, 0xAD040000u, 0x2509FFF0u, 0xAD250000u, 0x3C0A1000u, 0x354AA000u,
                       0xAD460030u, 0x03E00008u, 0xAD470000u})
        kick.push_back(classified(kickStart + 4 * static_cast<uint32_t>(kick.size()), w));
    generator.setFunctionNames({{0x100000, "whole_function"}, {kickStart, "kick_function"}});
    generator.setResumeEntryPoints({{0x100000, {0x100010, 0x100100}}});
    text += "\n" + generator.generateFunction(recompiled("whole", 0x100000, code.back().address + 4), code, false);
    const std::string kickText =
        generator.generateFunction(recompiled("kick", kickStart, kick.back().address + 4), kick, false);
    ASSERT_NE(kickText.find("kickGifDmaChainFromMMIO"), std::string::npos) << kickText;
    text += "\n" + kickText;

    writeGeneratedHeaders({"every_base_encoding", "whole_function", "kick_function"});
    const fs::path source = workDir / "every_base_encoding.cpp";
    writeFile(source, text);
    CompileResult result = runCompiler(source, "-fsyntax-only");
    EXPECT_EQ(result.status, 0) << result.output;
}

// The kick's temporaries stand at function scope; the entry switch and forward branches jump to
// labels behind them, which must not cross an initialised declaration.
TEST_F(GeneratedCodeCompile, LabelsAfterAKickAreReachable) {
    CodeGenerator generator({}, nullptr);
    const uint32_t start = 0x300000;
    std::vector<Instruction> code;
    // beq $zero, $zero to the last instruction; nop; the kick; jal elsewhere (its return address
    // becomes a resumable label); nop; addiu.
    for (uint32_t w : {0x1000000Cu, 0u, 0x3C081000u, 0x3508E020u, 0xAD040000u, 0x2509FFF0u, 0xAD250000u,
                       0x3C0A1000u, 0x354AA000u, 0xAD460030u, 0xAD470000u, 0x0C040000u, 0u, 0x24020001u})
        code.push_back(classified(start + 4 * static_cast<uint32_t>(code.size()), w));
    generator.setFunctionNames({{start, "kick_then_labels"}});
    generator.setResumeEntryPoints({{start, {start + 0x30}}});
    std::string text(contract::kRecompiledFilePrologue);
    const std::string function =
        generator.generateFunction(recompiled("kick_then_labels", start, start + 4 * 14), code, false);
    ASSERT_NE(function.find("kickGifDmaChainFromMMIO"), std::string::npos) << function;
    ASSERT_NE(function.find("goto label_300030;"), std::string::npos) << function;
    ASSERT_NE(function.find("goto label_300034;"), std::string::npos) << function;
    text += function;
    writeGeneratedHeaders({"kick_then_labels"});
    const fs::path source = workDir / "kick_then_labels.cpp";
    writeFile(source, text);
    CompileResult result = runCompiler(source, "-fsyntax-only");
    EXPECT_EQ(result.status, 0) << result.output;
}

TEST_F(GeneratedCodeCompile, NamesOutsideTheVocabularyDoNotCompile) {
    writeGeneratedHeaders({"probe"});
    auto compiles = [&](const std::string& statement, const std::string& tag) {
        std::string text(contract::kRecompiledFilePrologue);
        text += contract::functionSignature("probe") + " {\n    " + statement + "\n}\n";
        const fs::path source = workDir / ("probe_" + tag + ".cpp");
        writeFile(source, text);
        return runCompiler(source, "-fsyntax-only").status == 0;
    };
    // The wrapper itself is sound: a vocabulary statement compiles.
    EXPECT_TRUE(compiles("SET_GPR_U32(ctx, 1, READ32(0x100u));", "control"));
    const char* outside[] = {
        "SET_GPR_U16(ctx, 1, 0);",
        "READ24(0x100u);",
        "runtime->Load24(rdram, ctx, 0x100u);",
        "ctx->cop0_unknown = 0;",
        "ctx->gprs[1].low = 0;",
        "ps2_stubs::not_a_runtime_handler_name(rdram, ctx, runtime);",
    };
    int n = 0;
    for (const char* statement : outside) EXPECT_FALSE(compiles(statement, std::to_string(n++))) << statement;
}

// The entry log line and the log header exist only under the switch.
TEST_F(GeneratedCodeCompile, FunctionLogSwitchInPreprocessedOutput) {
    CodeGenerator generator({}, nullptr);
    generator.setFunctionNames({{0x100000, "pp_fn"}});
    writeGeneratedHeaders({"pp_fn"});
    const fs::path source = workDir / "pp_fn.cpp";
    writeFile(source, generator.generateFunction(recompiled("pp_fn", 0x100000, 0x100008),
                                                 {classified(0x100000, 0x24020001), classified(0x100004, 0x8C830010)},
                                                 true));
    const fs::path plain = workDir / "pp_fn.plain.ii", traced = workDir / "pp_fn.traced.ii";
    ASSERT_EQ(runCompiler(source, "-E", "", plain).status, 0);
    ASSERT_EQ(runCompiler(source, "-E", "-DPS2_FUNCTION_LOG_TRACKER", traced).status, 0);
    const std::string without = readFile(plain), with = readFile(traced);

    EXPECT_EQ(without.find("PS_LOG_ENTRY"), std::string::npos);
    EXPECT_EQ(without.find("ps2_log.h\""), std::string::npos);
    EXPECT_EQ(without.find("\"pp_fn\""), std::string::npos);
    EXPECT_NE(without.find("void pp_fn(uint8_t* rdram, R5900Context* ctx, PS2Runtime *runtime) {"), std::string::npos);

    EXPECT_EQ(with.find("PS_LOG_ENTRY"), std::string::npos); // expanded
    EXPECT_NE(with.find("ps2_log.h\""), std::string::npos);
    EXPECT_NE(with.find("\"pp_fn\""), std::string::npos);
}

TEST_F(GeneratedCodeCompile, DebugSwitchGuardsTheLogHeaderOfStubAndCombinedFiles) {
    writeGeneratedHeaders({});
    for (auto [tag, prologue] : {std::pair{"stub", contract::kStubFilePrologue},
                                 std::pair{"combined", contract::kCombinedFilePrologue}}) {
        const fs::path source = workDir / fmt::format("prologue_{}.cpp", tag);
        writeFile(source, std::string(prologue));
        const fs::path plain = workDir / fmt::format("prologue_{}.plain.ii", tag);
        const fs::path debug = workDir / fmt::format("prologue_{}.debug.ii", tag);
        ASSERT_EQ(runCompiler(source, "-E", "", plain).status, 0) << tag;
        ASSERT_EQ(runCompiler(source, "-E", "-D_DEBUG", debug).status, 0) << tag;
        EXPECT_EQ(readFile(plain).find("ps2_log.h\""), std::string::npos) << tag;
        EXPECT_NE(readFile(debug).find("ps2_log.h\""), std::string::npos) << tag;
    }
}

// The function header spells the third parameter "PS2Runtime *runtime", the stub header
// "PS2Runtime* runtime". Were they different types, the name would be overloaded and neither
// decltype nor the conversion to the table's element type would compile.
TEST_F(GeneratedCodeCompile, BothPrototypeSpellingsDeclareOneFunctionType) {
    writeGeneratedHeaders({"twice_declared"});
    std::string text =
        "#include \"ps2_runtime.h\"\n"
        "#include <ps2_recompiled_functions.h>\n"
        "#include <ps2_recompiled_stubs.h>\n"
        "#include <type_traits>\n"
        "static_assert(std::is_same_v<decltype(twice_declared), void(uint8_t*, R5900Context*, PS2Runtime*)>);\n"
        "PS2Runtime::RecompiledFunction entry = &twice_declared;\n";
    const fs::path source = workDir / "prototypes.cpp";
    writeFile(source, text);
    CompileResult result = runCompiler(source, "-fsyntax-only");
    EXPECT_EQ(result.status, 0) << result.output;

    // The check has teeth: a third declaration with another type breaks it.
    writeFile(source, text.substr(0, text.find("#include <type_traits>")) +
                          "void twice_declared(uint8_t* rdram, R5900Context* ctx, const PS2Runtime* runtime);\n" +
                          text.substr(text.find("#include <type_traits>")));
    EXPECT_NE(runCompiler(source, "-fsyntax-only").status, 0);
}

} // namespace
} // namespace quomp
