// Every kind of branch text, inside whole generated functions, must compile against the runtime
// vocabulary, with and without the strict-return switch.
#include "codegen/code_generator.h"
#include "codegen_test_support.h"
#include "control_flow_words.h"
#include "runtime_compile_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quomp;
using namespace quomp::cftest;
using quomp::testing::recompiled;

namespace {

// One function with every conditional form, likely and linking ones, coprocessor branches,
// jumps and calls in and out, handler calls, a configured jump table, a syscall, a return, and
// branches into delay slots.
std::vector<uint32_t> everyBranchForm() {
    const uint32_t slot = addiu(2, 2, 1);
    return {
        slot,                              // 0x1000
        beq(4, 0, 0x1004, 0x1000),         // 0x1004 backward to the start
        slot,                              // 0x1008
        branchTo(21, 2, 0, 0x100c, 0x1020), // 0x100c BNEL into a delay slot
        slot,                              // 0x1010
        branchTo(6, 3, 0, 0x1014, 0x1004), // 0x1014 BLEZ backward
        nop(),                             // 0x1018
        branchTo(7, 3, 0, 0x101c, 0x1028), // 0x101c BGTZ into a delay slot
        nop(),                             // 0x1020
        regimm(16, 4, 0x1024, 0x1030),     // 0x1024 BLTZAL
        nop(),                             // 0x1028
        regimm(19, 4, 0x102c, 0x1000),     // 0x102c BGEZALL backward
        slot,                              // 0x1030
        branchTo(17, 8, 1, 0x1034, 0x1040), // 0x1034 BC1T
        nop(),                             // 0x1038
        branchTo(18, 8, 2, 0x103c, 0x1040), // 0x103c BC2FL
        nop(),                             // 0x1040
        j(0x2000),                         // 0x1044 jump to another function
        nop(),                             // 0x1048
        jal(0x2000),                       // 0x104c call through the runtime
        nop(),                             // 0x1050
        jal(0x3000),                       // 0x1054 relocation: memcpy
        nop(),                             // 0x1058
        jal(0x3010),                       // 0x105c relocation: FlushCache
        nop(),                             // 0x1060
        j(0x1000),                         // 0x1064 backward jump
        nop(),                             // 0x1068
        lui(2, 0),                         // 0x106c
        ori(2, 2, 0x8000),                 // 0x1070
        sll(3, 4, 2),                      // 0x1074
        addu(3, 3, 2),                     // 0x1078
        lw(25, 0, 3),                      // 0x107c
        jr(25),                            // 0x1080 over the configured table
        nop(),                             // 0x1084
        syscall(),                         // 0x1088
        jal(0x1000),                       // 0x108c call into itself
        nop(),                             // 0x1090
        j(0x4000),                         // 0x1094 out to no known function
        nop(),                             // 0x1098
        itype(16, 8, 0, 1),                // 0x109c COP0 branch
        nop(),                             // 0x10a0
        jr(31),                            // 0x10a4
        nop(),                             // 0x10a8
    };
}

// A function whose register jumps cannot be resolved: every instruction becomes enterable.
std::vector<uint32_t> promoted() { return {addiu(2, 2, 1), jalr(31, 25), nop(), jr(4), nop(), jr(31), addiu(2, 2, 1)}; }

std::string compile(const std::string& source, const std::string& extra) {
    const std::filesystem::path dir = quomp::testing::testWorkFolder("control_flow_compile");
    const std::filesystem::path path = dir / "control_flow_compile.cpp";
    quomp::testing::writeFile(path, source);
    const quomp::testing::CompileResult result = quomp::testing::runRuntimeCompiler(dir, path, "-fsyntax-only " + extra);
    if (result.status == 0) return {};
    return result.output + "\n(in " + path.string() + ")";
}

TEST(ControlFlowCompile, EveryBranchFormCompilesAgainstTheRuntime) {
    std::vector<Section> sections;
    CodeGenerator generator({}, &sections);
    generator.setFunctionNames({{0x1000, "cf_every_form"}, {0x2000, "cf_promoted"}});
    generator.setRelocationSymbols({{0x1054, "memcpy"}, {0x105c, "FlushCache"}});
    generator.setJumpTables({{0x8000, 2, {{0, 0x1000}, {1, 0x1040}, {2, 0x1064}}}});

    const std::vector<uint32_t> first = everyBranchForm(), second = promoted();
    const std::string text1 = generator.generateFunction(
        recompiled("every_form", 0x1000, 0x1000 + 4 * uint32_t(first.size())), program(0x1000, first), false);
    const std::string text2 = generator.generateFunction(
        recompiled("promoted", 0x2000, 0x2000 + 4 * uint32_t(second.size())), program(0x2000, second), false);
    // The text holds what this test is about.
    for (const char* needle : {"goto label_1000;", "eeCheckpointDue", "ps2_stubs::memcpy(rdram, ctx, runtime);",
                               "ps2_syscalls::FlushCache(rdram, ctx, runtime);", "case 0x1040u: goto label_1040;",
                               "label_fallthrough_0x", "GuestBranchKind::DirectJump", "GuestBranchKind::DirectCall",
                               "GPR_S64(ctx, 4) < 0", "vu0_status", "fcr31"})
        EXPECT_NE(text1.find(needle), std::string::npos) << needle;
    EXPECT_NE(text2.find("GuestBranchKind::IndirectCall"), std::string::npos);
    EXPECT_NE(text2.find("GuestBranchKind::IndirectJump"), std::string::npos);

    const std::string source = "#include <stdexcept>\n#include \"ps2_runtime_macros.h\"\n#include \"ps2_runtime.h\"\n"
                               "#include \"ps2_syscalls.h\"\n#include \"ps2_stubs.h\"\n\n"
                               "void cf_every_form(uint8_t* rdram, R5900Context* ctx, PS2Runtime *runtime);\n"
                               "void cf_promoted(uint8_t* rdram, R5900Context* ctx, PS2Runtime *runtime);\n\n" +
                               text1 + "\n" + text2;
    EXPECT_EQ(compile(source, ""), "");
    EXPECT_EQ(compile(source, "-DTAVX_STRICT_RETURN_DIAGNOSTICS=1"), "");
}

} // namespace
