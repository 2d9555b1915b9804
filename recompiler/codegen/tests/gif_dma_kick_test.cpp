// Register-constant tracking and the replacement of the GIF DMA kick store sequence.

#include "codegen/code_generator.h"
#include "codegen/gif_dma_kick.h"
#include "codegen/register_constant_tracker.h"
#include "codegen_test_support.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quomp {
namespace {

using testing::classified;

std::vector<Instruction> program(uint32_t start, std::initializer_list<uint32_t> words) {
    std::vector<Instruction> list;
    uint32_t address = start;
    for (uint32_t w : words) {
        list.push_back(classified(address, w));
        address += 4;
    }
    return list;
}

TEST(RegisterConstantTracker, FollowsConstantBuildersAndForgets) {
    RegisterConstantTracker t;
    EXPECT_TRUE(t.known[0]);
    for (int r = 1; r < 32; ++r) EXPECT_FALSE(t.known[r]);

    t.update(classified(0, 0x3C011234)); // lui $at, 0x1234
    t.update(classified(4, 0x24210010)); // addiu $at, $at, 0x10
    EXPECT_TRUE(t.known[1]);
    EXPECT_EQ(t.value[1], 0x12340010u);
    t.update(classified(8, 0x2422FFF0)); // addiu $v0, $at, -16 (wraps)
    EXPECT_EQ(t.value[2], 0x12340000u);
    t.update(classified(0, 0x3443FFFF)); // ori $v1, $v0, 0xFFFF
    EXPECT_EQ(t.value[3], 0x1234FFFFu);
    t.update(classified(0, 0x3064F000)); // andi $a0, $v1, 0xF000
    EXPECT_EQ(t.value[4], 0x0000F000u);
    t.update(classified(0, 0x3885F0F0)); // xori $a1, $a0, 0xF0F0
    EXPECT_EQ(t.value[5], 0x000000F0u);
    t.update(classified(0, 0x00A43021)); // addu $a2, $a1, $a0
    EXPECT_EQ(t.value[6], 0x0000F0F0u);
    t.update(classified(0, 0x00C13825)); // or $a3, $a2, $at
    EXPECT_EQ(t.value[7], 0x1234F0F0u);
    t.update(classified(0, 0x00E0402D)); // daddu $t0, $a3, $zero
    EXPECT_EQ(t.value[8], 0x1234F0F0u);

    // A sum with an unknown source forgets the destination only.
    t.update(classified(0, 0x01294821)); // addu $t1, $t1, $t1
    EXPECT_FALSE(t.known[9]);
    EXPECT_TRUE(t.known[8]);
    // Writes to $zero are dropped.
    t.update(classified(0, 0x3C00FFFF)); // lui $zero, 0xFFFF
    EXPECT_TRUE(t.known[0]);
    EXPECT_EQ(t.value[0], 0u);
    // A load forgets its destination only.
    t.update(classified(0, 0x8C280000)); // lw $t0, 0($at)
    EXPECT_FALSE(t.known[8]);
    EXPECT_EQ(t.value[8], 0u);
    EXPECT_TRUE(t.known[1]);
    // Any other register writer forgets everything.
    t.update(classified(0, 0x0085102A)); // slt $v0, $a0, $a1
    for (int r = 1; r < 32; ++r) EXPECT_FALSE(t.known[r]) << r;
    EXPECT_TRUE(t.known[0]);
}

TEST(RegisterConstantTracker, InstructionsWithoutEffectKeepKnowledge) {
    RegisterConstantTracker t;
    t.update(classified(0, 0x3C011000)); // lui $at, 0x1000
    t.update(classified(4, 0xAC220000)); // sw $v0, 0($at): no register write
    t.update(classified(8, 0x00000000)); // nop
    EXPECT_TRUE(t.known[1]);
    t.update(classified(8, 0x0000000D)); // break: side effect
    EXPECT_FALSE(t.known[1]);
}

TEST(RegisterConstantTracker, HintsOnlyForPlainLoadsAndStores) {
    RegisterConstantTracker t;
    t.update(classified(0, 0x3C080010)); // lui $t0, 0x10
    struct Case { uint32_t word; bool known; };
    const Case cases[] = {
        {0x8D02FFFC, true},  // lw $v0, -4($t0)
        {0xAD020010, true},  // sw
        {0x7D020000, true},  // sq
        {0x79020000, true},  // lq
        {0xC5020000, true},  // lwc1
        {0xE5020000, true},  // swc1
        {0xD9020000, true},  // lqc2
        {0xF9020000, true},  // sqc2
        {0xDD020000, true},  // ld
        {0xFD020000, true},  // sd
        {0x89020000, false}, // lwl
        {0x99020000, false}, // lwr
        {0xA9020000, false}, // swl
        {0xC1020000, false}, // ll
        {0xE1020000, false}, // sc
        {0xD1020000, false}, // lld
        {0x25020004, false}, // addiu
    };
    for (const Case& c : cases) {
        MemoryAddressHint h = t.memoryHint(classified(0, c.word));
        EXPECT_EQ(h.known, c.known) << std::hex << c.word;
        EXPECT_EQ(h.value, c.known ? 0x100000u + (c.word == 0x8D02FFFC ? 0xFFFFFFFCu : (c.word & 0xFFFF)) : 0u)
            << std::hex << c.word;
    }
    // Base register not known: no hint.
    EXPECT_FALSE(t.memoryHint(classified(0, 0x8D220000)).known); // lw $v0, 0($t1)
}

// lui $t0,0x1000; ori $t0,$t0,0xE020; sw $a0,0($t0); addiu $t1,$t0,-16; sw $a1,0($t1);
// lui $t2,0x1000; ori $t2,$t2,0xA000; sw $a2,0x30($t2); sw $a3,0($t2)
const std::initializer_list<uint32_t> kKick = {0x3C081000, 0x3508E020, 0xAD040000, 0x2509FFF0, 0xAD250000,
                                               0x3C0A1000, 0x354AA000, 0xAD460030, 0xAD470000};

struct KickFixture : ::testing::Test {
    CodeGenerator generator{{}, nullptr};
    void SetUp() override {
        generator.setFunctionNames({{0x100000, "kick"}});
        generator.setEmitInstructionComments(false);
    }
    std::string emit(const std::vector<Instruction>& code) {
        Function f;
        f.name = "kick";
        f.start = 0x100000;
        f.end = code.back().address + 4;
        f.isRecompiled = true;
        std::string text = generator.generateFunction(f, code, false);
        // Only the instruction blocks, from the first instruction on.
        return text.substr(text.find("    ctx->pc = 0x100000u;\n\n") + 26);
    }
};

TEST_F(KickFixture, FourStoresBecomeOneCallWithTemporaries) {
    const std::string expected =
        "    ctx->pc = 0x100000u;\n"
        "    SET_GPR_S32(ctx, 8, (int32_t)((uint32_t)4096 << 16));\n"
        "    ctx->pc = 0x100004u;\n"
        "    SET_GPR_U64(ctx, 8, GPR_U64(ctx, 8) | (uint64_t)(uint16_t)57376);\n"
        "    uint32_t gifDmaKickValue_100008_0; gifDmaKickValue_100008_0 = GPR_U32(ctx, 4);\n"
        "    ctx->pc = 0x10000cu;\n"
        "    SET_GPR_S32(ctx, 9, (int32_t)ADD32(GPR_U32(ctx, 8), 4294967280));\n"
        "    uint32_t gifDmaKickValue_100010_1; gifDmaKickValue_100010_1 = GPR_U32(ctx, 5);\n"
        "    ctx->pc = 0x100014u;\n"
        "    SET_GPR_S32(ctx, 10, (int32_t)((uint32_t)4096 << 16));\n"
        "    ctx->pc = 0x100018u;\n"
        "    SET_GPR_U64(ctx, 10, GPR_U64(ctx, 10) | (uint64_t)(uint16_t)40960);\n"
        "    uint32_t gifDmaKickValue_10001c_2; gifDmaKickValue_10001c_2 = GPR_U32(ctx, 6);\n"
        "    uint32_t gifDmaKickValue_100020_3; gifDmaKickValue_100020_3 = GPR_U32(ctx, 7);\n"
        "    ctx->pc = 0x100020u;\n"
        "    runtime->kickGifDmaChainFromMMIO(rdram, ctx, gifDmaKickValue_100008_0, gifDmaKickValue_100010_1, "
        "gifDmaKickValue_10001c_2, gifDmaKickValue_100020_3);\n"
        "    ctx->pc = 0x100024u;\n"
        "}\n";
    EXPECT_EQ(emit(program(0x100000, kKick)), expected);
}

TEST_F(KickFixture, KnownStoredValueIsALiteral) {
    // addiu $a1, $zero, 1 before the sequence.
    std::vector<Instruction> code = program(0x100000, {0x24050001});
    std::vector<Instruction> rest = program(0x100004, kKick);
    code.insert(code.end(), rest.begin(), rest.end());
    std::string text = emit(code);
    EXPECT_NE(text.find("runtime->kickGifDmaChainFromMMIO(rdram, ctx, gifDmaKickValue_10000c_0, 0x1u, "
                        "gifDmaKickValue_100020_2, gifDmaKickValue_100024_3);\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("gifDmaKickValue_100014_1"), std::string::npos) << text;
}

TEST_F(KickFixture, InterruptedOrReorderedSequencesStayOrdinaryStores) {
    auto withWord = [](size_t index, uint32_t word) {
        std::vector<Instruction> code = program(0x100000, kKick);
        code[index] = classified(code[index].address, word);
        return code;
    };
    std::vector<std::vector<Instruction>> variants;
    variants.push_back(withWord(5, 0x8D0B0000));                       // lw $t3, 0($t0) between stores
    variants.push_back(program(0x100000, {0x3C0A1000, 0x354AA000, 0xAD470000, 0x3C081000, 0x3508E020, 0xAD040000,
                                          0x2509FFF0, 0xAD250000, 0xAD460030})); // 0x1000A000 first
    variants.push_back(withWord(3, 0x0000000D));                       // break (side effect) between stores
    for (const auto& code : variants) {
        std::string text = emit(code);
        EXPECT_EQ(text.find("kickGifDmaChainFromMMIO"), std::string::npos) << text;
        EXPECT_EQ(text.find("gifDmaKickValue_"), std::string::npos) << text;
    }
    // The stores are translated one by one; hardware registers are never fast accesses.
    std::string text = emit(variants[0]);
    EXPECT_NE(text.find("    runtime->Store32(rdram, ctx, 0x1000E020u, GPR_U32(ctx, 4));\n"), std::string::npos) << text;
}

TEST_F(KickFixture, LabelsInsideTheSequenceStopIt) {
    // On the second store, and on the ORI that builds the first address: control arriving there
    // has its own register values, so nothing already assumed may be folded into the call.
    for (uint32_t label : {0x100010u, 0x100004u}) {
        generator.setResumeEntryPoints({{0x100000, {label}}});
        std::string text = emit(program(0x100000, kKick));
        EXPECT_EQ(text.find("kickGifDmaChainFromMMIO"), std::string::npos) << text;
        EXPECT_NE(text.find(fmt::format("label_{:x}:\n", label)), std::string::npos) << text;
    }
    // A label on the first instruction of the search is fine.
    generator.setResumeEntryPoints({{0x100000, {0x100000}}});
    EXPECT_NE(emit(program(0x100000, kKick)).find("kickGifDmaChainFromMMIO"), std::string::npos);
}

TEST_F(KickFixture, FourthStoreInTheReturnDelaySlot) {
    std::vector<Instruction> code = program(0x100000, kKick);
    Instruction last = code.back();
    code.back() = classified(0x100020, 0x03E00008, "jr         $ra");
    code.push_back(classified(0x100024, last.raw, "sw         $a3, 0x0($t2)"));
    generator.setEmitInstructionComments(true);
    std::string text = emit(code);
    EXPECT_NE(text.find("    uint32_t gifDmaKickValue_10001c_2; gifDmaKickValue_10001c_2 = GPR_U32(ctx, 6);\n    // 0x100020: 0x3e00008  jr         $ra\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("        ctx->pc = 0x100024u;\n"
                        "        ctx->in_delay_slot = true;\n"
                        "        ctx->branch_pc = 0x100020u;\n"
                        "        // 0x100024: 0xad470000  sw         $a3, 0x0($t2) (Delay Slot)\n"
                        "        uint32_t gifDmaKickValue_100024_3; gifDmaKickValue_100024_3 = GPR_U32(ctx, 7);\n"
                        "        runtime->kickGifDmaChainFromMMIO(rdram, ctx, gifDmaKickValue_100008_0, "
                        "gifDmaKickValue_100010_1, gifDmaKickValue_10001c_2, gifDmaKickValue_100024_3);\n"
                        "        ctx->in_delay_slot = false;\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("Store32"), std::string::npos) << text;
    EXPECT_EQ(text.find("WRITE32"), std::string::npos) << text;
}

TEST(GifDmaKickPlan, QueriesAndTexts) {
    const std::unordered_set<uint32_t> noLabels;
    std::vector<Instruction> code = program(0x100000, kKick);
    RegisterConstantTracker tracker;
    GifDmaKickPlan plan = findGifDmaKick(code, 0, tracker, noLabels);
    ASSERT_TRUE(plan.valid);
    EXPECT_EQ(plan.storeIndices, (std::array<uint64_t, 4>{2, 4, 7, 8}));
    EXPECT_EQ(plan.kickIndex, 8u);
    EXPECT_EQ(plan.jrIndex, kNoJrIndex);
    EXPECT_FALSE(plan.kickInDelaySlot);
    EXPECT_TRUE(plan.isCapturedStore(4));
    EXPECT_FALSE(plan.isCapturedStore(3));
    EXPECT_EQ(plan.storeSlot(7), 2u);
    EXPECT_EQ(plan.storeSlot(5), 4u);
    EXPECT_TRUE(plan.isKickIndex(8));
    EXPECT_EQ(plan.temporaryDeclaration("  ", 1), "  uint32_t gifDmaKickValue_100010_1; gifDmaKickValue_100010_1 = GPR_U32(ctx, 5);\n");
    EXPECT_EQ(plan.temporaryDeclaration("  ", 4), "");
    // The search never changes the emitter's tracker.
    EXPECT_FALSE(tracker.known[8]);
    // Starting past the set-up, the bases are unknown: no plan. Past the end: no plan.
    EXPECT_FALSE(findGifDmaKick(code, 2, tracker, noLabels).valid);
    EXPECT_FALSE(findGifDmaKick(code, code.size(), tracker, noLabels).valid);
    // A register known as 0 is the literal of 0.
    RegisterConstantTracker zero;
    GifDmaKickPlan direct;
    ASSERT_TRUE(captureGifStore(0, classified(0x100000, 0xAC000000), {true, 0x1000E020u}, zero, 0x1000E020u, 0, direct));
    EXPECT_EQ(direct.arguments[0], "0x0u");
    EXPECT_FALSE(direct.declareTemporary[0]);
    EXPECT_FALSE(captureGifStore(0, classified(0x100000, 0xAC000000), {true, 0x1000E010u}, zero, 0x1000E020u, 0, direct));
    EXPECT_FALSE(captureGifStore(0, classified(0x100000, 0xA0000000), {true, 0x1000E020u}, zero, 0x1000E020u, 0, direct));
}

TEST(GifDmaKickPlan, SearchWindowIsThirtyTwoInstructions) {
    // Set-up, then filler no-ops pushing the last store to index 32 (outside) or 31 (inside).
    auto build = [](int fillers) {
        std::vector<uint32_t> words = {0x3C081000, 0x3508E020, 0xAD040000, 0x2509FFF0, 0xAD250000,
                                       0x3C0A1000, 0x354AA000, 0xAD460030};
        for (int k = 0; k < fillers; ++k) words.push_back(0);
        words.push_back(0xAD470000);
        std::vector<Instruction> code;
        for (size_t k = 0; k < words.size(); ++k) code.push_back(classified(0x100000 + 4 * k, words[k]));
        return code;
    };
    const std::unordered_set<uint32_t> none;
    EXPECT_TRUE(findGifDmaKick(build(23), 0, RegisterConstantTracker{}, none).valid);
    EXPECT_FALSE(findGifDmaKick(build(24), 0, RegisterConstantTracker{}, none).valid);
}

} // namespace
} // namespace quomp
