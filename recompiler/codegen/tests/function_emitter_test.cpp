// The text of whole recompiled functions: header, entry switch, per-instruction blocks, MMIO
// comments, delay slots and the epilogue.

#include "codegen/code_generator.h"
#include "codegen/generated_code_contract.h"
#include "codegen_test_support.h"
#include "frontend/diagnostics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quomp {
namespace {

using testing::classified;
using testing::recompiled;

// The generator has no section list here, so these tests work from the given instructions alone.
// `name` sets the C++ identifier used for the function starting at `start`; the name inside the
// Function object is separate and appears in the header comment and in diagnostics.
struct EmitterFixture : ::testing::Test {
    Diagnostics diagnostics;
    CodeGenerator generator{{}, nullptr};
    // Attaches the sink before each test body, so a test can also assert that nothing was
    // reported.
    void SetUp() override { generator.setDiagnostics(&diagnostics); }
    void name(uint32_t start, const std::string& n) { generator.setFunctionNames({{start, n}}); }
};

// The expected text for a return through $ra. The branch address 0x100010 is part of the string,
// so it fits only a jr at that address. With the strict setting on, the return goes through the
// runtime's dispatcher; otherwise the target is stored in ctx->pc and the function returns.
const char kStrictReturnBlock[] =
    "        #if defined(TAVX_STRICT_RETURN_DIAGNOSTICS) && TAVX_STRICT_RETURN_DIAGNOSTICS\n"
    "        (void)runtime->dispatchGuestBranch(rdram, ctx, jumpTarget, 0x100010u, 0u, "
    "PS2Runtime::GuestBranchKind::Return, \"JR $ra\");\n"
    "        return;\n"
    "        #else\n"
    "        ctx->pc = jumpTarget;\n"
    "        return;\n"
    "        #endif\n";

// With no instructions and no resume addresses there is neither an entry switch nor a closing pc
// assignment. ctx->pc is still set to the start.
TEST_F(EmitterFixture, EmptyFunctionHasHeaderAndStartOnly) {
    name(0x100000, "empty_fn");
    const std::string body =
        "// Function: empty_fn\n"
        "// Address: 0x100000 - 0x100000\n"
        "void empty_fn(uint8_t* rdram, R5900Context* ctx, PS2Runtime *runtime) {\n"
        "#ifdef PS2_FUNCTION_LOG_TRACKER\n"
        "    PS_LOG_ENTRY(\"empty_fn\");\n"
        "#endif\n"
        "\n"
        "    ctx->pc = 0x100000u;\n"
        "\n"
        "}\n";
    EXPECT_EQ(generator.generateFunction(recompiled("empty_fn", 0x100000, 0x100000), {}, false), body);
    // The last argument only puts the file prologue in front; the body stays the same.
    EXPECT_EQ(generator.generateFunction(recompiled("empty_fn", 0x100000, 0x100000), {}, true),
              std::string(contract::kRecompiledFilePrologue) + body);
}

// Without a registered name the identifier is built from the start address in lower-case hex,
// 0xABC0 giving Errorfunc_abc0. The guest name is not used for it, and the missing name is not
// reported.
TEST_F(EmitterFixture, UnnamedFunctionIsAnErrorFunc) {
    std::string text = generator.generateFunction(recompiled("guest", 0xABC0, 0xABC0), {}, false);
    EXPECT_NE(text.find("void Errorfunc_abc0(uint8_t* rdram, R5900Context* ctx, PS2Runtime *runtime) {\n"),
              std::string::npos);
    EXPECT_NE(text.find("    PS_LOG_ENTRY(\"Errorfunc_abc0\");\n"), std::string::npos);
    EXPECT_TRUE(diagnostics.events().empty());
}

// Straight-line code with a resumable address, a constant store, a store after the label (whose
// base is no longer known), an MMIO load, a return and a trailing instruction.
TEST_F(EmitterFixture, WholeFunctionText) {
    name(0x100000, "demo");
    // A resume address gives both a case in the entry switch and a label before its instruction.
    generator.setResumeEntryPoints({{0x100000, {0x100008}}});
    Instruction mmioLoad = classified(0x10000C, 0x8C820000, "lw         $v0, 0x0($a0)");
    // The flag and address are set by hand here. The address reappears in the comment at the end
    // of the emitted load.
    mmioLoad.isMmio = true;
    mmioLoad.mmioAddress = 0x1000F000;
    // lui sets $t0 to 0x10 << 16, so the first store has the known address 0x100000 + 0x20 and is
    // written with the constant 0x100020. The second store follows label_100008, which the switch
    // can reach without running the lui, so its address must be computed from the register at run
    // time. Folding it to a constant would be wrong for a resumed call.
    const std::vector<Instruction> code = {
        classified(0x100000, 0x3C080010, "lui        $t0, 0x10"),
        classified(0x100004, 0xAD090020, "sw         $t1, 0x20($t0)"),
        classified(0x100008, 0xAD090024, "sw         $t1, 0x24($t0)"),
        mmioLoad,
        classified(0x100010, 0x03E00008, "jr         $ra"),
        classified(0x100014, 0x00000000, "nop"),
        classified(0x100018, 0x24020001, "addiu      $v0, $zero, 0x1"),
    };
    // Raw words are printed without leading zeros, so 0x03E00008 appears as 0x3e00008. The nop in
    // the delay slot leaves no text of its own: after the branch block the pc moves on by 8, to
    // 0x100018. Since the last instruction is not a branch, the text ends by setting the pc to the
    // end address, 0x10001c.
    const std::string expected =
        "// Function: demo\n"
        "// Address: 0x100000 - 0x10001c\n"
        "void demo(uint8_t* rdram, R5900Context* ctx, PS2Runtime *runtime) {\n"
        "#ifdef PS2_FUNCTION_LOG_TRACKER\n"
        "    PS_LOG_ENTRY(\"demo\");\n"
        "#endif\n"
        "\n"
        "    switch (ctx->pc) {\n"
        "        case 0x100008u: goto label_100008;\n"
        "        default: break;\n"
        "    }\n"
        "\n"
        "    ctx->pc = 0x100000u;\n"
        "\n"
        "    // 0x100000: 0x3c080010  lui        $t0, 0x10\n"
        "    ctx->pc = 0x100000u;\n"
        "    SET_GPR_S32(ctx, 8, (int32_t)((uint32_t)16 << 16));\n"
        "    // 0x100004: 0xad090020  sw         $t1, 0x20($t0)\n"
        "    ctx->pc = 0x100004u;\n"
        "    do { uint32_t _value = static_cast<uint32_t>(GPR_U32(ctx, 9)); ps2TraceGuestWrite(rdram, 0x100020u, 4u, "
        "_value, 0u, \"WRITE32\", ctx); FAST_WRITE32(0x100020u, _value); } while (0);\n"
        "label_100008:\n"
        "    // 0x100008: 0xad090024  sw         $t1, 0x24($t0)\n"
        "    ctx->pc = 0x100008u;\n"
        "    WRITE32(ADD32(GPR_U32(ctx, 8), 36), GPR_U32(ctx, 9));\n"
        "    // 0x10000c: 0x8c820000  lw         $v0, 0x0($a0)\n"
        "    ctx->pc = 0x10000cu;\n"
        "    SET_GPR_S32(ctx, 2, (int32_t)runtime->Load32(rdram, ctx, ADD32(GPR_U32(ctx, 4), 0))); // MMIO: 0x1000f000\n"
        "    // 0x100010: 0x3e00008  jr         $ra\n"
        "    ctx->pc = 0x100010u;\n"
        "    {\n"
        "        const uint32_t jumpTarget = GPR_U32(ctx, 31);\n"
        "        ctx->pc = jumpTarget;\n" +
        std::string(kStrictReturnBlock) +
        "    }\n"
        "    ctx->pc = 0x100018u;\n"
        "    // 0x100018: 0x24020001  addiu      $v0, $zero, 0x1\n"
        "    ctx->pc = 0x100018u;\n"
        "    SET_GPR_S32(ctx, 2, (int32_t)ADD32(GPR_U32(ctx, 0), 1));\n"
        "    ctx->pc = 0x10001cu;\n"
        "}\n";
    EXPECT_EQ(generator.generateFunction(recompiled("demo", 0x100000, 0x10001C), code, false), expected);
    // Only the function being generated changes; a second run gives the same text.
    EXPECT_EQ(generator.generateFunction(recompiled("demo", 0x100000, 0x10001C), code, false), expected);
    EXPECT_TRUE(diagnostics.events().empty());
}

TEST_F(EmitterFixture, CommentSwitchOffWritesNoCommentLines) {
    name(0x100000, "f");
    generator.setEmitInstructionComments(false);
    const std::vector<Instruction> code = {classified(0x100000, 0x24020001, "addiu      $v0, $zero, 0x1"),
                                           classified(0x100004, 0x03E00008, "jr         $ra"),
                                           classified(0x100008, 0x24030002, "addiu      $v1, $zero, 0x2")};
    std::string text = generator.generateFunction(recompiled("f", 0x100000, 0x10000C), code, false);
    // Matches only the lines written per instruction. The header line reads "// Address:
    // 0x100000", which this search string does not hit.
    EXPECT_EQ(text.find("// 0x"), std::string::npos) << text;
    // The delay slot is emitted by the branch, never on its own.
    EXPECT_EQ(text.find("    ctx->pc = 0x100008u;\n    SET_GPR_S32"), std::string::npos) << text;
    // The wider indent shows that the slot's instruction sits inside the branch's block. It has to
    // run before control leaves the function.
    EXPECT_NE(text.find("        SET_GPR_S32(ctx, 3, (int32_t)ADD32(GPR_U32(ctx, 0), 2));\n"), std::string::npos) << text;
    // The last instruction handled was the branch: no end assignment.
    EXPECT_EQ(text.find("ctx->pc = 0x10000cu;"), std::string::npos) << text;
}

TEST_F(EmitterFixture, CasesMergeAnalysisAndResumableAddressesInOrder) {
    name(0x200000, "loop");
    // 0x200008 is a backward-branch target found by the analysis; 0x200004 and 0x200010 come only
    // from the resumable list (0x200010 twice).
    generator.setResumeEntryPoints({{0x200000, {0x200010, 0x200004, 0x200010}}});
    // The branch offset is -2 words from 0x200010, which gives 0x200008. 0x200010 is both the
    // delay slot and a resume address, so its label falls inside the branch's text. The test on
    // ctx->pc that follows the label tells a resumed call apart from normal arrival through the
    // branch.
    const std::vector<Instruction> code = {
        classified(0x200000, 0x24020001), classified(0x200004, 0x24420001), classified(0x200008, 0x24420001),
        classified(0x20000C, 0x1440FFFE, "bnez       $v0, . + 4 + (-0x2 << 2)"), // back to 0x200008
        classified(0x200010, 0x00000000), classified(0x200014, 0x24030001)};
    std::string text = generator.generateFunction(recompiled("loop", 0x200000, 0x200018), code, false);
    // The three addresses come out ascending and once each, though the list was given unsorted and
    // with a duplicate.
    EXPECT_NE(text.find("    switch (ctx->pc) {\n"
                        "        case 0x200004u: goto label_200004;\n"
                        "        case 0x200008u: goto label_200008;\n"
                        "        case 0x200010u: goto label_200010;\n"
                        "        default: break;\n"
                        "    }\n\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("label_200004:\n    // 0x200004:"), std::string::npos) << text;
    // The delay slot's label stands between the branch's comment line and the branch text.
    EXPECT_NE(text.find("    // 0x20000c: 0x1440fffe  bnez       $v0, . + 4 + (-0x2 << 2)\nlabel_200010:\n    if (ctx->pc == 0x200010u) {\n"),
                        std::string::npos)
        << text;
    // If the branch is not taken, execution runs on to the last instruction, so the closing
    // assignment to the end address is needed.
    EXPECT_NE(text.find("    ctx->pc = 0x200018u;\n}\n"), std::string::npos) << text;
}

TEST_F(EmitterFixture, SyntheticDelaySlotIsUsedAndReported) {
    name(0x300000, "tail");
    // A branch whose next listed instruction is not its delay slot, and a last-instruction branch.
    const std::vector<Instruction> code = {classified(0x300000, 0x10000003), // b to 0x300010
                                           classified(0x300010, 0x24020001, "addiu      $v0, $zero, 0x1"),
                                           classified(0x300014, 0x03E00008)};
    std::string text = generator.generateFunction(recompiled("tail", 0x300000, 0x300018), code, false);
    // The instruction after the gap is emitted on its own.
    EXPECT_NE(text.find("    // 0x300010: 0x24020001  addiu      $v0, $zero, 0x1\n    ctx->pc = 0x300010u;\n    SET_GPR_S32(ctx, 2,"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("in_delay_slot"), std::string::npos) << text; // both slots are no-ops
    // The last instruction handled is a branch, so no closing assignment follows.
    EXPECT_EQ(text.find("ctx->pc = 0x300018u;\n}"), std::string::npos) << text;

    std::vector<DiagnosticEvent> events = diagnostics.events();
    ASSERT_EQ(events.size(), 2u);
    for (const DiagnosticEvent& e : events) {
        EXPECT_EQ(e.severity, DiagnosticSeverity::Warning);
        EXPECT_EQ(e.category, "codegen");
        EXPECT_EQ(e.functionName, "tail");
        EXPECT_TRUE(e.hasAddress);
    }
    // Each warning carries the address of the branch, not that of the absent slot.
    EXPECT_EQ(events[0].address, 0x300000u);
    EXPECT_EQ(events[1].address, 0x300014u);
    // The message names the slot's own address, 0x300014 + 4.
    EXPECT_NE(events[1].message.find("0x300018"), std::string::npos) << events[1].message;

    // A real delay slot is no such event.
    Diagnostics quiet;
    // A separate sink keeps the two earlier events out of the check below.
    generator.setDiagnostics(&quiet);
    generator.generateFunction(recompiled("tail", 0x300000, 0x300008),
                               {classified(0x300000, 0x03E00008), classified(0x300004, 0)}, false);
    EXPECT_TRUE(quiet.events().empty());
}

TEST_F(EmitterFixture, GuestNameCannotLeaveItsComment) {
    name(0x100000, "safe_name");
    // A newline would end the // comment and turn the rest of the name into code. A backslash at
    // the end of the line would pull the next line into the comment. Both must therefore be
    // written as visible escapes.
    std::string text =
        generator.generateFunction(recompiled("evil\nint x = 1; //\r\x01\\", 0x100000, 0x100000), {}, false);
    // rfind with position 0 matches only at the very start of the text, so nothing may come before
    // this header line.
    EXPECT_EQ(text.rfind("// Function: evil\\x0aint x = 1; //\\x0d\\x01\\x5c\n", 0), 0u) << text;
    EXPECT_EQ(contract::commentSafeText("plain name_1 (x)"), "plain name_1 (x)");
    // 0x7f is escaped like the control characters, while the two bytes of a UTF-8 letter pass
    // through unchanged.
    EXPECT_EQ(contract::commentSafeText("\x7f\xc3\xa9"), "\\x7f\xc3\xa9");
}

// The top six bits of 0x74000000 are 0x1D, which the generator does not handle. Generation still
// succeeds: the emitted code throws when it reaches the instruction, and one diagnostic is
// recorded now.
TEST_F(EmitterFixture, UnhandledInstructionNamesTheGuestFunction) {
    name(0x100000, "f");
    std::string text = generator.generateFunction(recompiled("guest_f", 0x100000, 0x100004),
                                                  {classified(0x100000, 0x74000000)}, false);
    EXPECT_NE(text.find("    throw std::runtime_error(\"Unhandled opcode: 0x1D at 0x100000 raw=0x74000000\");\n"),
              std::string::npos);
    std::vector<DiagnosticEvent> events = diagnostics.events();
    ASSERT_EQ(events.size(), 1u);
    // The diagnostic uses the guest's name, not the identifier "f" under which the function is
    // emitted.
    EXPECT_EQ(events[0].functionName, "guest_f");
}

} // namespace
} // namespace quomp
