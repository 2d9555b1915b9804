/*
 * Checks the C++ text that the generator emits for a branch together with its delay slot. One
 * table compares whole blocks with expected text, a second checks the condition and the place of
 * the delay slot for many encodings, and a last test covers slot text supplied by the caller and
 * the switch for instruction comments. All of them go through a fixture that builds both
 * instructions from raw words, puts labels and jump tables into an analysis and calls emitBranch.
 * Names, relocations and the comment switch belong to the fixture's generator and must be set
 * before the text is emitted.
 */
#include "codegen/code_generator.h"
#include "control_flow_words.h"

#include <gtest/gtest.h>

using namespace quomp;
using namespace quomp::cftest;

namespace {

// Used as the delay slot wherever its position matters, because it leaves a visible statement. A
// nop() slot leaves no text at all, not even the in_delay_slot lines.
constexpr uint32_t kAddiuV0 = 0x24420001; // addiu $v0, $v0, 1

// One branch and the exact text expected for it. The two maps come last and have default
// initializers, so a case that needs neither can leave them out.
struct BranchCase {
    const char* what;
    // Address of the branch itself. The delay slot lies at address + 4 and execution continues at
    // address + 8: for 0x100010 these are 0x100014 and 0x100018, and a linking branch stores the
    // latter in its link register.
    uint32_t address;
    // The helpers differ in how they take the target. beq and regimm get the branch address and
    // the target address, while itype gets the raw offset, counted in words from the delay slot:
    // itype(21, 2, 0, 7) at 0x100020 leads to 0x100024 + 7 * 4 = 0x100040.
    uint32_t branchWord;
    uint32_t delayWord;
    // Addresses that have a label in the emitted function. A target found here can be reached with
    // a goto; the same branch without the label has to leave the function or go through the
    // runtime.
    std::vector<uint32_t> labels;
    // Compared for equality, so indentation and line breaks count. The text ends by setting
    // ctx->pc to address + 8, even behind an unconditional goto or return.
    std::string expected;
    // Keyed by the address of the jump. The table case lists 0x100030, 0x100020, 0x100030 and
    // expects a switch with each target once in ascending order, since a repeated case label would
    // not compile.
    std::unordered_map<uint32_t, std::vector<uint32_t>> jumpTableTargets = {};
    // Symbol names, also keyed by the address of the branch. "_memcpy" is expected to lead to
    // ps2_stubs::memcpy without its underscore, while "my_helper" matches no handler and leaves
    // the normal dispatch in place.
    std::unordered_map<uint32_t, std::string> relocations = {};
};

// The end of a JR $ra. Both preprocessor arms return, so nothing behind it in the block runs, and
// the strict arm ignores the result of the dispatch. The address 0x100010 is part of the text, so
// only a case at that address can use it; the indentation fits the inside of the jump's braces.
const std::string kStrictReturn = R"(        #if defined(TAVX_STRICT_RETURN_DIAGNOSTICS) && TAVX_STRICT_RETURN_DIAGNOSTICS
        (void)runtime->dispatchGuestBranch(rdram, ctx, jumpTarget, 0x100010u, 0u, PS2Runtime::GuestBranchKind::Return, "JR $ra");
        return;
        #else
        ctx->pc = jumpTarget;
        return;
        #endif
)";

// A JAL at 0x100010 to 0x300000 whose relocation names a handler: the handler is called directly,
// with the return address already in place.
std::string handlerCallFrom100010(const std::string& handler) {
    // The comparison after the call tells a normal return from a change of control. A handler that
    // leaves ctx->pc at 0x100018 lets the function go on behind the delay slot; with any other
    // value the function returns and leaves that pc in the context.
    return R"(    ctx->pc = 0x100010u;
    SET_GPR_U32(ctx, 31, 0x100018u);
    ctx->pc = 0x300000u;
    {
        ctx->pc = 0x100018u;
        )" + handler + R"((rdram, ctx, runtime);
    }
    if (ctx->pc != 0x100018u) { return; }
    ctx->pc = 0x100018u;
)";
}

// The cases differ mainly in how control leaves the branch. A label gives a goto, and a backward J
// or conditional branch first asks eeCheckpointDue, so that a loop can be left; a JAL to a label
// has no such check. A conditional branch without a label sets ctx->pc and returns. Jumps and
// calls without a label call dispatchGuestBranch, with return address 0 for J and JR and the
// address behind the delay slot for JAL and JALR. JR $ra returns even when a jump table is given
// for it.
std::vector<BranchCase> cases() {
    // Order inside a block is part of what is checked. The condition or jump target is read first,
    // then the link is written, then the slot runs, so neither can alter the decision. BNEL shows
    // the other form: its slot increments the tested $v0, but only inside the taken block. When
    // the slot's address is itself a label, a block in front handles arrival with ctx->pc ==
    // 0x100034: it performs the slot alone and skips the branch, going to label_100038 if that
    // exists and otherwise to a local fallthrough label.
    return {
        {"BEQ backward to a label: checkpoint", 0x100010, beq(4, 0, 0x100010, 0x100000), nop(), {0x100000},
         R"(    ctx->pc = 0x100010u;
    {
        const bool branch_taken_0x100010 = (GPR_U64(ctx, 4) == GPR_U64(ctx, 0));
        if (branch_taken_0x100010) {
            ctx->pc = 0x100000u;
            if (runtime->eeCheckpointDue()) {
                return;
            }
            goto label_100000;
        }
    }
    ctx->pc = 0x100018u;
)"},
        {"BEQ forward to a label", 0x100010, beq(4, 0, 0x100010, 0x100020), nop(), {0x100020},
         R"(    ctx->pc = 0x100010u;
    {
        const bool branch_taken_0x100010 = (GPR_U64(ctx, 4) == GPR_U64(ctx, 0));
        if (branch_taken_0x100010) {
            ctx->pc = 0x100020u;
            goto label_100020;
        }
    }
    ctx->pc = 0x100018u;
)"},
        {"BEQ out of the function, delay slot runs before the test", 0x100010, beq(4, 0, 0x100010, 0x100020),
         kAddiuV0, {},
         R"(    ctx->pc = 0x100010u;
    {
        const bool branch_taken_0x100010 = (GPR_U64(ctx, 4) == GPR_U64(ctx, 0));
        ctx->pc = 0x100014u;
        ctx->in_delay_slot = true;
        ctx->branch_pc = 0x100010u;
        // 0x100014: 0x24420001  addiu       $v0, $v0, 0x1 (Delay Slot)
        SET_GPR_S32(ctx, 2, (int32_t)ADD32(GPR_U32(ctx, 2), 1));
        ctx->in_delay_slot = false;
        if (branch_taken_0x100010) {
            ctx->pc = 0x100020u;
            return;
        }
    }
    ctx->pc = 0x100018u;
)"},
        {"BNEL: the delay slot runs only when taken", 0x100020, itype(21, 2, 0, 7), kAddiuV0, {0x100040},
         R"(    ctx->pc = 0x100020u;
    {
        const bool branch_taken_0x100020 = (GPR_U64(ctx, 2) != GPR_U64(ctx, 0));
        if (branch_taken_0x100020) {
            ctx->pc = 0x100024u;
            ctx->in_delay_slot = true;
            ctx->branch_pc = 0x100020u;
            // 0x100024: 0x24420001  addiu       $v0, $v0, 0x1 (Delay Slot)
            SET_GPR_S32(ctx, 2, (int32_t)ADD32(GPR_U32(ctx, 2), 1));
            ctx->in_delay_slot = false;
            ctx->pc = 0x100040u;
            goto label_100040;
        }
    }
    ctx->pc = 0x100028u;
)"},
        {"JAL to a function that is not a label", 0x100000, jal(0x200000), nop(), {},
         R"(    ctx->pc = 0x100000u;
    SET_GPR_U32(ctx, 31, 0x100008u);
    ctx->pc = 0x200000u;
    if (!runtime->dispatchGuestBranch(rdram, ctx, 0x200000u, 0x100000u, 0x100008u, PS2Runtime::GuestBranchKind::DirectCall, "JAL")) {
        return;
    }
    ctx->pc = 0x100008u;
)"},
        {"JAL into the own function: a plain goto", 0x100010, jal(0x100000), nop(), {0x100000},
         R"(    ctx->pc = 0x100010u;
    SET_GPR_U32(ctx, 31, 0x100018u);
    ctx->pc = 0x100000u;
    goto label_100000;
    ctx->pc = 0x100018u;
)"},
        {"J backward inside: checkpoint", 0x100010, j(0x100000), nop(), {0x100000},
         R"(    ctx->pc = 0x100010u;
    ctx->pc = 0x100000u;
    if (runtime->eeCheckpointDue()) {
        return;
    }
    goto label_100000;
    ctx->pc = 0x100018u;
)"},
        {"J to a generated function goes through the runtime, never nests a host call", 0x100010, j(0x200000),
         kAddiuV0, {},
         R"(    ctx->pc = 0x100010u;
    ctx->pc = 0x100014u;
    ctx->in_delay_slot = true;
    ctx->branch_pc = 0x100010u;
    // 0x100014: 0x24420001  addiu       $v0, $v0, 0x1 (Delay Slot)
    SET_GPR_S32(ctx, 2, (int32_t)ADD32(GPR_U32(ctx, 2), 1));
    ctx->in_delay_slot = false;
    ctx->pc = 0x200000u;
    if (!runtime->dispatchGuestBranch(rdram, ctx, 0x200000u, 0x100010u, 0x0u, PS2Runtime::GuestBranchKind::DirectJump, "J")) {
        return;
    }
    ctx->pc = 0x100018u;
)"},
        {"JAL to a generated function still dispatches", 0x100010, jal(0x200000), nop(), {},
         R"(    ctx->pc = 0x100010u;
    SET_GPR_U32(ctx, 31, 0x100018u);
    ctx->pc = 0x200000u;
    if (!runtime->dispatchGuestBranch(rdram, ctx, 0x200000u, 0x100010u, 0x100018u, PS2Runtime::GuestBranchKind::DirectCall, "JAL")) {
        return;
    }
    ctx->pc = 0x100018u;
)"},
        {"J elsewhere dispatches with return address 0", 0x100010, j(0x300000), nop(), {},
         R"(    ctx->pc = 0x100010u;
    ctx->pc = 0x300000u;
    if (!runtime->dispatchGuestBranch(rdram, ctx, 0x300000u, 0x100010u, 0x0u, PS2Runtime::GuestBranchKind::DirectJump, "J")) {
        return;
    }
    ctx->pc = 0x100018u;
)"},
        {"JAL with a relocation naming a stub handler", 0x100010, jal(0x300000), nop(), {},
         handlerCallFrom100010("ps2_stubs::memcpy"),
         {}, {{0x100010, "_memcpy"}}},
        {"JAL with a relocation naming a syscall found in both tables", 0x100010, jal(0x300000), nop(), {},
         handlerCallFrom100010("ps2_syscalls::sceSifLoadElf"),
         {}, {{0x100010, "sceSifLoadElf"}}},
        {"JAL with a relocation naming no handler dispatches", 0x100010, jal(0x300000), nop(), {},
         R"(    ctx->pc = 0x100010u;
    SET_GPR_U32(ctx, 31, 0x100018u);
    ctx->pc = 0x300000u;
    if (!runtime->dispatchGuestBranch(rdram, ctx, 0x300000u, 0x100010u, 0x100018u, PS2Runtime::GuestBranchKind::DirectCall, "JAL")) {
        return;
    }
    ctx->pc = 0x100018u;
)",
         {}, {{0x100010, "my_helper"}}},
        {"JR $ra: strict-return block, never a switch", 0x100010, jr(31), nop(), {0x100000},
         "    ctx->pc = 0x100010u;\n    {\n        const uint32_t jumpTarget = GPR_U32(ctx, 31);\n"
         "        ctx->pc = jumpTarget;\n" +
             kStrictReturn + "    }\n    ctx->pc = 0x100018u;\n",
         {{0x100010, {0x100000}}}},
        {"JR over a jump table", 0x100010, jr(25), kAddiuV0, {0x100020, 0x100030},
         R"(    ctx->pc = 0x100010u;
    {
        const uint32_t jumpTarget = GPR_U32(ctx, 25);
        ctx->pc = 0x100014u;
        ctx->in_delay_slot = true;
        ctx->branch_pc = 0x100010u;
        // 0x100014: 0x24420001  addiu       $v0, $v0, 0x1 (Delay Slot)
        SET_GPR_S32(ctx, 2, (int32_t)ADD32(GPR_U32(ctx, 2), 1));
        ctx->in_delay_slot = false;
        ctx->pc = jumpTarget;
        switch (jumpTarget) {
            case 0x100020u: goto label_100020;
            case 0x100030u: goto label_100030;
            default: break;
        }
        if (!runtime->dispatchGuestBranch(rdram, ctx, jumpTarget, 0x100010u, 0x0u, PS2Runtime::GuestBranchKind::IndirectJump, "JR")) {
            return;
        }
    }
    ctx->pc = 0x100018u;
)",
         {{0x100010, {0x100030, 0x100020, 0x100030}}}},
        {"JALR with rd 0 writes no link", 0x100010, jalr(0, 25), nop(), {},
         R"(    ctx->pc = 0x100010u;
    {
        const uint32_t jumpTarget = GPR_U32(ctx, 25);
        ctx->pc = jumpTarget;
        if (!runtime->dispatchGuestBranch(rdram, ctx, jumpTarget, 0x100010u, 0x100018u, PS2Runtime::GuestBranchKind::IndirectCall, "JALR")) {
            return;
        }
    }
    ctx->pc = 0x100018u;
)"},
        {"JALR links before its delay slot", 0x100010, jalr(31, 25), kAddiuV0, {},
         R"(    ctx->pc = 0x100010u;
    {
        const uint32_t jumpTarget = GPR_U32(ctx, 25);
        SET_GPR_U32(ctx, 31, 0x100018u);
        ctx->pc = 0x100014u;
        ctx->in_delay_slot = true;
        ctx->branch_pc = 0x100010u;
        // 0x100014: 0x24420001  addiu       $v0, $v0, 0x1 (Delay Slot)
        SET_GPR_S32(ctx, 2, (int32_t)ADD32(GPR_U32(ctx, 2), 1));
        ctx->in_delay_slot = false;
        ctx->pc = jumpTarget;
        if (!runtime->dispatchGuestBranch(rdram, ctx, jumpTarget, 0x100010u, 0x100018u, PS2Runtime::GuestBranchKind::IndirectCall, "JALR")) {
            return;
        }
    }
    ctx->pc = 0x100018u;
)"},
        {"BLTZAL compares 64 bits and links whether or not taken", 0x100000, regimm(16, 4, 0x100000, 0x100040),
         nop(), {},
         R"(    ctx->pc = 0x100000u;
    {
        const bool branch_taken_0x100000 = (GPR_S64(ctx, 4) < 0);
        SET_GPR_U32(ctx, 31, 0x100008u);
        if (branch_taken_0x100000) {
            ctx->pc = 0x100040u;
            return;
        }
    }
    ctx->pc = 0x100008u;
)"},
        {"BGEZALL links always, nullifies only the delay slot", 0x100000, regimm(19, 4, 0x100000, 0x100040),
         kAddiuV0, {},
         R"(    ctx->pc = 0x100000u;
    {
        const bool branch_taken_0x100000 = (GPR_S64(ctx, 4) >= 0);
        SET_GPR_U32(ctx, 31, 0x100008u);
        if (branch_taken_0x100000) {
            ctx->pc = 0x100004u;
            ctx->in_delay_slot = true;
            ctx->branch_pc = 0x100000u;
            // 0x100004: 0x24420001  addiu       $v0, $v0, 0x1 (Delay Slot)
            SET_GPR_S32(ctx, 2, (int32_t)ADD32(GPR_U32(ctx, 2), 1));
            ctx->in_delay_slot = false;
            ctx->pc = 0x100040u;
            return;
        }
    }
    ctx->pc = 0x100008u;
)"},
        {"BAL backward to a label keeps its checkpoint", 0x100010, regimm(17, 0, 0x100010, 0x100000), nop(),
         {0x100000, 0x100018},
         R"(    ctx->pc = 0x100010u;
    {
        const bool branch_taken_0x100010 = (GPR_S64(ctx, 0) >= 0);
        SET_GPR_U32(ctx, 31, 0x100018u);
        if (branch_taken_0x100010) {
            ctx->pc = 0x100000u;
            if (runtime->eeCheckpointDue()) {
                return;
            }
            goto label_100000;
        }
    }
    ctx->pc = 0x100018u;
)"},
        {"delay slot and return address both labels", 0x100030, beq(1, 2, 0x100030, 0x100100), nop(),
         {0x100034, 0x100038},
         R"(    if (ctx->pc == 0x100034u) {
        ctx->pc = 0x100038u;
        goto label_100038;
    }
    ctx->pc = 0x100030u;
    {
        const bool branch_taken_0x100030 = (GPR_U64(ctx, 1) == GPR_U64(ctx, 2));
        if (branch_taken_0x100030) {
            ctx->pc = 0x100100u;
            return;
        }
    }
    ctx->pc = 0x100038u;
)"},
        {"delay slot a label, return address not", 0x100030, beq(1, 2, 0x100030, 0x100100), kAddiuV0, {0x100034},
         R"(    if (ctx->pc == 0x100034u) {
        ctx->pc = 0x100034u;
        ctx->in_delay_slot = true;
        ctx->branch_pc = 0x100030u;
        // 0x100034: 0x24420001  addiu       $v0, $v0, 0x1 (Delay Slot)
        SET_GPR_S32(ctx, 2, (int32_t)ADD32(GPR_U32(ctx, 2), 1));
        ctx->in_delay_slot = false;
        ctx->pc = 0x100038u;
        goto label_fallthrough_0x100030;
    }
    ctx->pc = 0x100030u;
    {
        const bool branch_taken_0x100030 = (GPR_U64(ctx, 1) == GPR_U64(ctx, 2));
        ctx->pc = 0x100034u;
        ctx->in_delay_slot = true;
        ctx->branch_pc = 0x100030u;
        // 0x100034: 0x24420001  addiu       $v0, $v0, 0x1 (Delay Slot)
        SET_GPR_S32(ctx, 2, (int32_t)ADD32(GPR_U32(ctx, 2), 1));
        ctx->in_delay_slot = false;
        if (branch_taken_0x100030) {
            ctx->pc = 0x100100u;
            return;
        }
    }
label_fallthrough_0x100030:
    ctx->pc = 0x100038u;
)"},
        {"COP0 branch is never taken", 0x100010, itype(16, 8, 1, 3), nop(), {},
         R"(    ctx->pc = 0x100010u;
    {
        const bool branch_taken_0x100010 = (false);
        if (branch_taken_0x100010) {
            ctx->pc = 0x100020u;
            return;
        }
    }
    ctx->pc = 0x100018u;
)"},
    };
}

struct EmitterFixture {
    // Declared before the generator, which is given its address: members are built in this order
    // and destroyed in reverse, so the list outlives the generator.
    std::vector<Section> sections;
    CodeGenerator generator{{}, &sections};
    // Left at its defaults. The tests state which addresses can be reached inside the function
    // through the labels alone.
    Function function;

    // Emits one branch with an analysis built for this call, so labels and tables do not carry
    // over to the next one. What was set on the generator does carry over. A delaySlotText that is
    // given takes the place of the text made from delayWord.
    std::string emit(uint32_t address, uint32_t branchWord, uint32_t delayWord, const std::vector<uint32_t>& labels,
                     const std::unordered_map<uint32_t, std::vector<uint32_t>>& tables = {},
                     const std::string& delaySlotText = {}) {
        FunctionAnalysis analysis;
        analysis.labels.insert(labels.begin(), labels.end());
        analysis.jumpTableTargets = tables;
        Instruction delay = word(address + 4, delayWord);
        // The expected texts contain this string, spacing included, in the slot's comment line.
        // Changing it here means changing every expected text that shows the slot.
        if (delayWord == kAddiuV0) delay.disassembly = "addiu       $v0, $v0, 0x1";
        return generator.emitBranch(word(address, branchWord), delay, function, analysis, delaySlotText);
    }
};

TEST(BranchEmitter, GoldenTexts) {
    for (const BranchCase& c : cases()) {
        SCOPED_TRACE(c.what);
        // A new fixture for each case keeps the relocations of one from reaching the next, where
        // they could turn a dispatch into a handler call.
        EmitterFixture fx;
        // Gives 0x200000 the name of a generated function. J and JAL to it must still be
        // dispatched just like those to 0x300000, which has no name, so a direct call by name
        // would fail here.
        fx.generator.setFunctionNames({{0x200000, "callee"}});
        fx.generator.setRelocationSymbols(c.relocations);
        EXPECT_EQ(fx.emit(c.address, c.branchWord, c.delayWord, c.labels, c.jumpTableTargets), c.expected);
    }
}

// Looks only at the parts that depend on the encoding, so a change elsewhere in the block does not
// touch these rows. Forms that link are left to the whole-text cases.
TEST(BranchEmitter, ConditionsOfEveryBranchForm) {
    struct Row {
        // For opcode 1 and the coprocessor opcodes 17 and 18 the third argument selects the form:
        // bit 0 picks the condition and bit 1 makes the branch likely. itype(17, 8, 2, 1) is
        // therefore the negated test in its likely form.
        uint32_t word;
        const char* condition;
        bool likely;
    };
    // Comparisons use all 64 bits. A register holding 0x0000000080000000 is negative as a 32-bit
    // value but positive here, so a "less than zero" branch on it is not taken.
    const std::vector<Row> rows = {
        {itype(4, 3, 5, 1), "GPR_U64(ctx, 3) == GPR_U64(ctx, 5)", false},
        {itype(20, 3, 5, 1), "GPR_U64(ctx, 3) == GPR_U64(ctx, 5)", true},
        {itype(5, 3, 5, 1), "GPR_U64(ctx, 3) != GPR_U64(ctx, 5)", false},
        {itype(6, 3, 0, 1), "GPR_S64(ctx, 3) <= 0", false},
        {itype(22, 3, 0, 1), "GPR_S64(ctx, 3) <= 0", true},
        {itype(7, 3, 0, 1), "GPR_S64(ctx, 3) > 0", false},
        {itype(23, 3, 0, 1), "GPR_S64(ctx, 3) > 0", true},
        {itype(1, 3, 0, 1), "GPR_S64(ctx, 3) < 0", false},
        {itype(1, 3, 2, 1), "GPR_S64(ctx, 3) < 0", true},
        {itype(1, 3, 1, 1), "GPR_S64(ctx, 3) >= 0", false},
        {itype(1, 3, 3, 1), "GPR_S64(ctx, 3) >= 0", true},
        {itype(17, 8, 0, 1), "!(ctx->fcr31 & 0x800000)", false},
        {itype(17, 8, 1, 1), "(ctx->fcr31 & 0x800000)", false},
        {itype(17, 8, 2, 1), "!(ctx->fcr31 & 0x800000)", true},
        {itype(17, 8, 3, 1), "(ctx->fcr31 & 0x800000)", true},
        {itype(18, 8, 0, 1), "!(ctx->vu0_status & 0x1)", false},
        {itype(18, 8, 3, 1), "(ctx->vu0_status & 0x1)", true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.condition);
        EmitterFixture fx;
        // The slot must not be a no-op. Without its statement the search for the slot below would
        // give npos, which is greater than any position and would pass for a likely branch.
        const std::string text = fx.emit(0x1000, r.word, kAddiuV0, {});
        // The opening "= (" belongs to the search: it keeps the plain flag test from matching
        // inside its negated form, where a "!" follows the bracket.
        EXPECT_NE(text.find(std::string("const bool branch_taken_0x1000 = (") + r.condition + ");\n"),
                  std::string::npos)
            << text;
        // A likely branch runs its delay slot inside the taken block only.
        const size_t slot = text.find("ctx->in_delay_slot = true;");
        const size_t test = text.find("if (branch_taken_0x1000)");
        // Compares two truth values. For a normal branch the slot stands before the if, so slot >
        // test is false; for a likely one it stands behind it.
        EXPECT_EQ(slot > test, r.likely) << text;
        // None of the forms in the table links, so a write to register 31 would destroy a return
        // address that the function still needs.
        EXPECT_EQ(text.find("SET_GPR_U32(ctx, 31"), std::string::npos);
    }
}

TEST(BranchEmitter, PrecomputedDelaySlotTextAndCommentSwitch) {
    // One fixture serves all calls of this test, so the order of the checks matters once a setting
    // on its generator changes.
    EmitterFixture fx;
    // A precomputed text is used even for a no-op slot; its empty lines are dropped.
    EXPECT_EQ(fx.emit(0x1000, jr(31), nop(), {}, {}, "first();\n\nsecond();"),
              "    ctx->pc = 0x1000u;\n    {\n        const uint32_t jumpTarget = GPR_U32(ctx, 31);\n"
              "        ctx->pc = 0x1004u;\n        ctx->in_delay_slot = true;\n        ctx->branch_pc = 0x1000u;\n"
              "        first();\n        second();\n        ctx->in_delay_slot = false;\n"
              "        ctx->pc = jumpTarget;\n"
              "        #if defined(TAVX_STRICT_RETURN_DIAGNOSTICS) && TAVX_STRICT_RETURN_DIAGNOSTICS\n"
              "        (void)runtime->dispatchGuestBranch(rdram, ctx, jumpTarget, 0x1000u, 0u, "
              "PS2Runtime::GuestBranchKind::Return, \"JR $ra\");\n"
              "        return;\n        #else\n        ctx->pc = jumpTarget;\n        return;\n        #endif\n"
              "    }\n    ctx->pc = 0x1008u;\n");

    // ADDIU $zero, $zero, 0 is a no-op as well; without comments only the statement remains.
    EXPECT_EQ(fx.emit(0x1000, j(0x5000), addiu(0, 0, 0), {}).find("in_delay_slot"), std::string::npos);
    // Stays in force for later calls on this generator. A check that expects the slot's comment
    // line has to stand before this.
    fx.generator.setEmitInstructionComments(false);
    const std::string text = fx.emit(0x1000, j(0x5000), kAddiuV0, {});
    // The jump's own text holds no double slash, so this search covers the slot's comment. Empty
    // output would pass it too, which is why the next check asks for the statement itself.
    EXPECT_EQ(text.find("//"), std::string::npos);
    EXPECT_NE(text.find("    SET_GPR_S32(ctx, 2, (int32_t)ADD32(GPR_U32(ctx, 2), 1));\n"), std::string::npos);
}

} // namespace
