// Multimedia instructions as quomp translates them, run against chosen register states. The
// expected values are worked out by hand from the R5900 instruction definitions; lanes are
// written as 64-bit halves (low, high) of the 128-bit register.
#include "instruction_runner.h"
#include "semantics_case_support.h"

#include <gtest/gtest.h>

#include <functional>

using namespace bkw_test_runtime;

namespace {

// These function values each name a class of instructions; the sa field picks the member. PADDW
// and PADDSW, for example, share kMmi0 and differ only in sa, 0x00 against 0x10.
constexpr uint32_t kMmi0 = 0x08, kMmi1 = 0x28, kMmi2 = 0x09, kMmi3 = 0x29;

// Packs the fields of one instruction word. Nothing is masked, so registers and sa must stay below
// 32 and function below 64 or they spill into the neighbouring field. mmi(0x08, 4, 5, 6, 0x10)
// gives 0x70853408.
uint32_t mmi(uint32_t function, uint32_t rs, uint32_t rt, uint32_t rd, uint32_t sa) {
    return 0x70000000u | rs << 21 | rt << 16 | rd << 11 | sa << 6 | function;
}
// The usual operands: rd 6 = rs 4 op rt 5.
uint32_t op(uint32_t cls, uint32_t sa) { return mmi(cls, 4, 5, 6, sa); }
// For instructions that read rt alone; the rs field is zero.
uint32_t unary(uint32_t cls, uint32_t sa) { return mmi(cls, 0, 5, 6, sa); }
// Names register 0 as destination, so the outcome can be seen in HI and LO only.
uint32_t hilo(uint32_t cls, uint32_t sa) { return mmi(cls, 4, 5, 0, sa); }

// The complete state one case runs on. Several cases set only some of HI, LO, HI1 and LO1 and
// count on the others starting at zero.
struct Machine {
    GuestRam ram;
    PS2Runtime runtime;
    R5900Context ctx;
    // Fills the two source registers that op() encodes, each as a low and a high doubleword.
    void sources(uint64_t rsLow, uint64_t rsHigh, uint64_t rtLow, uint64_t rtHigh) {
        setGpr(ctx, 4, rsLow, rsHigh);
        setGpr(ctx, 5, rtLow, rtHigh);
        // The destination starts with a recognisable pattern, so an instruction that writes
        // nothing, or leaves the upper half untouched, fails even where the expected value is
        // zero.
        setGpr(ctx, 6, 0xDEADBEEFDEADBEEFull, 0xDEADBEEFDEADBEEFull);
    }
};

// Compares both halves, since a translation can be right in the low lanes and wrong in the high
// ones. The message repeats the actual value in hexadecimal, where single lanes can be read off.
void expectRd(const Machine& m, uint64_t low, uint64_t high, int reg = 6) {
    EXPECT_EQ(gprLow(m.ctx, reg), low) << std::hex << gprLow(m.ctx, reg);
    EXPECT_EQ(gprHigh(m.ctx, reg), high) << std::hex << gprHigh(m.ctx, reg);
}
// HI and LO are compared as full 64-bit values, which also checks how a 32-bit result was
// extended.
void expectHiLo(const Machine& m, uint64_t hi, uint64_t lo) {
    EXPECT_EQ(m.ctx.hi, hi) << std::hex << m.ctx.hi;
    EXPECT_EQ(m.ctx.lo, lo) << std::hex << m.ctx.lo;
}

using Case = quomp::testing::SemanticsCase<Machine>;

// Halfword operands shared by the halfword multiplies: rs = 1, -2, 3, 32767, 5, 6, 7, -32768 and
// rt = 10, 10, -1, 32767, 2, 2, 2, -32768, giving the products 10, -20, -3, 0x3FFF0001, 10, 12,
// 14, 0x40000000.
void halfwordOperands(Machine& m) {
    // Literals show the highest lane first, so each one reads from right to left:
    // 0x7FFF0003FFFE0001 is 1, -2, 3, 32767.
    m.sources(0x7FFF0003FFFE0001ull, 0x8000000700060005ull, 0x7FFFFFFF000A000Aull, 0x8000000200020002ull);
}

// An entry gives a title, the instruction words, a function that prepares the state and one that
// checks it. Where there are two words their order matters: QFSRV needs the byte count that MTSAB
// sets, and PMFHL.LH reads the HI and LO that PMULTH filled. In the first entry the low words add
// as 0x7FFFFFFF + 1 = 0x80000000 and 1 + 2 = 3, and both high words wrap to 0.
const std::vector<Case>& cases() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const std::vector<Case> all = {
        // Parallel add and subtract, wrapping and saturating.
        {"PADDW wraps every word", {op(kMmi0, 0x00)},
         [](Machine& m) { m.sources(0x000000017FFFFFFFull, 0x0000000AFFFFFFFFull, 0x0000000200000001ull, 0xFFFFFFF600000001ull); },
         [](Machine& m) { expectRd(m, 0x0000000380000000ull, 0); }},
        {"PADDSW saturates signed words", {op(kMmi0, 0x10)},
         [](Machine& m) { m.sources(0x800000007FFFFFFFull, 0xFFFFFFFF00000005ull, 0xFFFFFFFF00000001ull, 0xFFFFFFFFFFFFFFF9ull); },
         [](Machine& m) { expectRd(m, 0x800000007FFFFFFFull, 0xFFFFFFFEFFFFFFFEull); }},
        {"PSUBSH saturates signed halfwords", {op(kMmi0, 0x15)},
         [](Machine& m) { m.sources(0x000000057FFF8000ull, 0, 0x80000003FFFF0001ull, 0); },
         [](Machine& m) { expectRd(m, 0x7FFF00027FFF8000ull, 0); }},
        {"PADDUH saturates unsigned halfwords", {op(kMmi1, 0x14)},
         [](Machine& m) { m.sources(0x7FFF00018000FFFFull, 0xFFFF000000000000ull, 0x0001000280000001ull, 0x0001000000000000ull); },
         [](Machine& m) { expectRd(m, 0x80000003FFFFFFFFull, 0xFFFF000000000000ull); }},
        {"PSUBUH stops at zero", {op(kMmi1, 0x15)},
         [](Machine& m) { m.sources(0x0001000580000003ull, 0, 0x0002000300010005ull, 0); },
         [](Machine& m) { expectRd(m, 0x000000027FFF0000ull, 0); }},
        {"PSUBUB stops at zero", {op(kMmi1, 0x19)},
         [](Machine& m) { m.sources(0x0000000000FF0510ull, 0, 0x0000000001010320ull, 0); },
         [](Machine& m) { expectRd(m, 0x0000000000FE0200ull, 0); }},
        {"PADDUW saturates unsigned words", {op(kMmi1, 0x10)},
         [](Machine& m) { m.sources(0x80000000FFFFFFFFull, 0x8000000000000002ull, 0x7FFFFFFF00000001ull, 0x8000000000000003ull); },
         [](Machine& m) { expectRd(m, 0xFFFFFFFFFFFFFFFFull, 0xFFFFFFFF00000005ull); }},
        {"PADSBH subtracts the low halfwords and adds the high ones", {op(kMmi1, 0x04)},
         [](Machine& m) { m.sources(0x0028001E0014000Aull, 0x0004000300020001ull, 0x0004000300020001ull, 0x0028001E0014000Aull); },
         [](Machine& m) { expectRd(m, 0x0024001B00120009ull, 0x002C00210016000Bull); }},
        {"PMAXH compares signed halfwords", {op(kMmi0, 0x07)},
         [](Machine& m) { m.sources(0x0005FFFF7FFF8000ull, 0, 0x0004000080000001ull, 0); },
         [](Machine& m) { expectRd(m, 0x000500007FFF0001ull, 0); }},

        // Packing, extending, copying and exchanging lanes.
        {"PPACH keeps the even halfwords, rt's below rs's", {op(kMmi0, 0x17)},
         [](Machine& m) { m.sources(0xEEEE6666EEEE5555ull, 0xEEEE8888EEEE7777ull, 0xBBBB2222AAAA1111ull, 0xDDDD4444CCCC3333ull); },
         [](Machine& m) { expectRd(m, 0x4444333322221111ull, 0x8888777766665555ull); }},
        {"PEXTLW interleaves the low words, rt first", {op(kMmi0, 0x12)},
         [](Machine& m) { m.sources(0x2222222211111111ull, 0x9999999999999999ull, 0x4444444433333333ull, 0x8888888888888888ull); },
         [](Machine& m) { expectRd(m, 0x1111111133333333ull, 0x2222222244444444ull); }},
        {"PEXT5 spreads 1-5-5-5 halfwords into words", {unary(kMmi0, 0x1E)},
         [](Machine& m) { m.sources(0, 0, 0x0000001FFFFF8443ull, 0); },
         [](Machine& m) { expectRd(m, 0x000000F880081018ull, 0); }},
        {"PPAC5 packs words into 1-5-5-5 halfwords, dropping the low bits of each field", {unary(kMmi0, 0x1F)},
         [](Machine& m) { m.sources(0, 0, 0x000000F8870F171Full, 0); },
         [](Machine& m) { expectRd(m, 0x0000001F00008443ull, 0); }},
        {"PCPYLD joins the low doublewords, rt below", {op(kMmi2, 0x0E)},
         [](Machine& m) { m.sources(0xAAAA, 0x1111, 0xBBBB, 0x2222); },
         [](Machine& m) { expectRd(m, 0xBBBB, 0xAAAA); }},
        {"PCPYUD joins the high doublewords, rs below", {op(kMmi3, 0x0E)},
         [](Machine& m) { m.sources(0x1111, 0x1234, 0x2222, 0x5678); },
         [](Machine& m) { expectRd(m, 0x1234, 0x5678); }},
        {"PCPYH repeats halfword 0 and halfword 4", {unary(kMmi3, 0x1B)},
         [](Machine& m) { m.sources(0, 0, 0x123456789ABCBEEFull, 0x87654321ABCDCAFEull); },
         [](Machine& m) { expectRd(m, 0xBEEFBEEFBEEFBEEFull, 0xCAFECAFECAFECAFEull); }},
        {"PEXEH exchanges halfwords 0 and 2 of each doubleword", {unary(kMmi2, 0x1A)},
         [](Machine& m) { m.sources(0, 0, 0x3333222211110000ull, 0x7777666655554444ull); },
         [](Machine& m) { expectRd(m, 0x3333000011112222ull, 0x7777444455556666ull); }},
        {"PEXCH exchanges halfwords 1 and 2 of each doubleword", {unary(kMmi3, 0x1A)},
         [](Machine& m) { m.sources(0, 0, 0x3333222211110000ull, 0x7777666655554444ull); },
         [](Machine& m) { expectRd(m, 0x3333111122220000ull, 0x7777555566664444ull); }},
        {"PREVH reverses the halfwords of each doubleword", {unary(kMmi2, 0x1B)},
         [](Machine& m) { m.sources(0, 0, 0x3333222211110000ull, 0x7777666655554444ull); },
         [](Machine& m) { expectRd(m, 0x0000111122223333ull, 0x4444555566667777ull); }},
        {"PEXEW exchanges words 0 and 2", {unary(kMmi2, 0x1E)},
         [](Machine& m) { m.sources(0, 0, 0xBBBBBBBBAAAAAAAAull, 0xDDDDDDDDCCCCCCCCull); },
         [](Machine& m) { expectRd(m, 0xBBBBBBBBCCCCCCCCull, 0xDDDDDDDDAAAAAAAAull); }},
        {"PEXCW exchanges words 1 and 2", {unary(kMmi3, 0x1E)},
         [](Machine& m) { m.sources(0, 0, 0xBBBBBBBBAAAAAAAAull, 0xDDDDDDDDCCCCCCCCull); },
         [](Machine& m) { expectRd(m, 0xCCCCCCCCAAAAAAAAull, 0xDDDDDDDDBBBBBBBBull); }},
        {"PROT3W rotates words 0 to 2 and keeps word 3", {unary(kMmi2, 0x1F)},
         [](Machine& m) { m.sources(0, 0, 0xBBBBBBBBAAAAAAAAull, 0xDDDDDDDDCCCCCCCCull); },
         [](Machine& m) { expectRd(m, 0xCCCCCCCCBBBBBBBBull, 0xDDDDDDDDAAAAAAAAull); }},

        // Shifts.
        {"PSLLH by 4 drops the bits shifted out of each halfword", {mmi(0x34, 0, 5, 6, 4)},
         [](Machine& m) { m.sources(0, 0, 0x80010FFF1234F00Full, 0); },
         [](Machine& m) { expectRd(m, 0x0010FFF0234000F0ull, 0); }},
        {"PSRAW by 8 copies each word's sign", {mmi(0x3F, 0, 5, 6, 8)},
         [](Machine& m) { m.sources(0, 0, 0x7FFFFFFF80000000ull, 0x0000010000000100ull); },
         [](Machine& m) { expectRd(m, 0x007FFFFFFF800000ull, 0x0000000100000001ull); }},
        {"PSLLVW shifts words 0 and 2 by rs's low five bits and sign-extends", {mmi(kMmi2, 4, 5, 6, 0x02)},
         [](Machine& m) { m.sources(0x000000000000003Full, 0x0000000000000004ull, 0xFFFFFFFF00000001ull, 0x0000000000000003ull); },
         [](Machine& m) { expectRd(m, 0xFFFFFFFF80000000ull, 0x30); }},
        {"QFSRV shifts the rs:rt pair right by the byte count set by MTSAB", {0x04180003u, op(kMmi1, 0x1B)},
         [](Machine& m) { m.sources(0x1716151413121110ull, 0x1F1E1D1C1B1A1918ull, 0x0706050403020100ull, 0x0F0E0D0C0B0A0908ull); },
         [](Machine& m) { expectRd(m, 0x0A09080706050403ull, 0x1211100F0E0D0C0Bull); }},

        // HI/LO multiplies and the leading-zero count.
        {"MADD adds the signed product to HI:LO and writes LO to rd", {mmi(0x00, 4, 5, 6, 0)},
         [](Machine& m) {
             m.sources(2, 0, 3, 0);
             m.ctx.hi = 0;
             // The accumulator takes the low 32 bits of HI and of LO, so these values stand for
             // 0x00000000FFFFFFFF, not for -1.
             m.ctx.lo = 0xFFFFFFFFFFFFFFFFull;
         },
         [](Machine& m) {
             // 0xFFFFFFFF + 2 * 3 = 0x100000005, which splits into HI 1 and LO 5.
             expectHiLo(m, 1, 5);
             EXPECT_EQ(gprLow(m.ctx, 6), 5u);
         }},
        {"MADDU1 accumulates into HI1:LO1 unsigned", {mmi(0x21, 4, 5, 6, 0)},
         [](Machine& m) {
             m.sources(0xFFFFFFFF, 0, 2, 0);
             m.ctx.hi1 = 0;
             m.ctx.lo1 = 0xFFFFFFFF;
         },
         [](Machine& m) {
             // 0xFFFFFFFF * 2 + 0xFFFFFFFF = 0x2FFFFFFFD. A signed multiply would take the first
             // operand as -1 and leave HI1 at 0. The low word 0xFFFFFFFD is sign-extended into LO1
             // although the arithmetic is unsigned.
             EXPECT_EQ(m.ctx.hi1, 2u);
             EXPECT_EQ(m.ctx.lo1, 0xFFFFFFFFFFFFFFFDull);
             EXPECT_EQ(gprLow(m.ctx, 6), 0xFFFFFFFFFFFFFFFDull);
             // HI was never set, so it must still hold its initial zero: the second accumulator is
             // separate from the first.
             EXPECT_EQ(m.ctx.hi, 0u);
         }},
        {"MULT1 leaves HI and LO alone", {mmi(0x18, 4, 5, 6, 0)},
         [](Machine& m) {
             m.sources(static_cast<uint64_t>(-3), 0, 0x40000000, 0);
             // Marker values; the check below expects them back unchanged.
             m.ctx.hi = 7;
             m.ctx.lo = 8;
         },
         [](Machine& m) {
             // -3 * 0x40000000 is 0xFFFFFFFF40000000, so the low word is positive while the high
             // word extends to all ones.
             EXPECT_EQ(m.ctx.lo1, 0x40000000u);
             EXPECT_EQ(m.ctx.hi1, 0xFFFFFFFFFFFFFFFFull);
             EXPECT_EQ(gprLow(m.ctx, 6), 0x40000000u);
             expectHiLo(m, 7, 8);
         }},
        {"DIV1 of INT32_MIN by -1", {mmi(0x1A, 4, 5, 0, 0)},
         [](Machine& m) { m.sources(0x80000000u, 0, 0xFFFFFFFFu, 0); },
         [](Machine& m) {
             // The true quotient, 2 to the power 31, does not fit a signed word, and the same
             // division in C++ is undefined. The expected result is the dividend itself,
             // sign-extended, with remainder 0.
             EXPECT_EQ(m.ctx.lo1, 0xFFFFFFFF80000000ull);
             EXPECT_EQ(m.ctx.hi1, 0u);
         }},
        {"DIVU1 by zero", {mmi(0x1B, 4, 5, 0, 0)},
         [](Machine& m) { m.sources(0x80000001u, 0, 0, 0); },
         [](Machine& m) {
             // No fault is raised: the quotient is all ones and the remainder is the dividend,
             // sign-extended from bit 31 even for the unsigned divide.
             EXPECT_EQ(m.ctx.lo1, 0xFFFFFFFFFFFFFFFFull);
             EXPECT_EQ(m.ctx.hi1, 0xFFFFFFFF80000001ull);
         }},
        {"PLZCW counts the bits after the sign that equal it, per word", {mmi(0x04, 4, 0, 6, 0)},
         [](Machine& m) { m.sources(0xFFFFFFFF00000001ull, 0, 0, 0); },
         [](Machine& m) { EXPECT_EQ(gprLow(m.ctx, 6), 0x0000001F0000001Eull); }},
        {"PMULTW multiplies words 0 and 2 signed", {op(kMmi2, 0x0C)},
         [](Machine& m) { m.sources(0x12345678FFFFFFFEull, 0x9ABCDEF07FFFFFFFull, 0x0000000000000003ull, 0x555555557FFFFFFFull); },
         [](Machine& m) {
             // Word 0 gives -2 * 3 = -6 and word 2 gives 0x7FFFFFFF squared, 0x3FFFFFFF00000001.
             // Words 1 and 3 of the sources hold other values that must not leak in.
             expectRd(m, 0xFFFFFFFFFFFFFFFAull, 0x3FFFFFFF00000001ull);
             // The low product is split: its upper word goes to HI and its lower word to LO, each
             // sign-extended.
             expectHiLo(m, 0xFFFFFFFFFFFFFFFFull, 0xFFFFFFFFFFFFFFFAull);
         }},
        {"PMADDW adds a negative product across the word boundary", {hilo(kMmi2, 0x00)},
         [](Machine& m) {
             // HI 1 and LO 0 form 0x100000000. Adding -1 * 1 gives 0xFFFFFFFF, so the borrow has
             // to clear HI, while LO sign-extends to all ones.
             m.sources(0xFFFFFFFF, 2, 1, 3);
             m.ctx.hi = 1;
             m.ctx.lo = 0;
         },
         [](Machine& m) { expectHiLo(m, 0, 0xFFFFFFFFFFFFFFFFull); }},
        {"PMADDW writes both accumulations to rd", {op(kMmi2, 0x00)},
         [](Machine& m) {
             // Same operands as the case before, now with a destination. The low doubleword holds
             // the joined sum 0x00000000FFFFFFFF without sign extension; the high one is 2 * 3 = 6
             // added to nothing.
             m.sources(0xFFFFFFFF, 2, 1, 3);
             m.ctx.hi = 1;
             m.ctx.lo = 0;
         },
         [](Machine& m) { expectRd(m, 0x00000000FFFFFFFFull, 6); }},
        {"PMSUBW subtracts the product", {op(kMmi2, 0x04)},
         [](Machine& m) {
             m.sources(3, 0, 0xFFFFFFFF, 0);
             m.ctx.hi = 0;
             m.ctx.lo = 5;
         },
         [](Machine& m) {
             // 5 - 3 * -1 = 8.
             expectHiLo(m, 0, 8);
             expectRd(m, 8, 0);
         }},
        {"PMULTUW multiplies words 0 and 2 unsigned", {op(kMmi3, 0x0C)},
         [](Machine& m) { m.sources(0xFFFFFFFF, 2, 0xFFFFFFFF, 0x80000000u); },
         [](Machine& m) {
             // 0xFFFFFFFF squared is 0xFFFFFFFE00000001 unsigned, where a signed multiply would
             // give 1. The second lane is 2 * 0x80000000 = 0x100000000, which needs more than 32
             // bits.
             expectRd(m, 0xFFFFFFFE00000001ull, 0x0000000100000000ull);
             expectHiLo(m, 0xFFFFFFFFFFFFFFFEull, 1);
         }},
        {"PMADDUW carries into HI", {op(kMmi3, 0x00)},
         [](Machine& m) {
             m.sources(1, 0, 1, 0);
             m.ctx.hi = 0;
             m.ctx.lo = 0xFFFFFFFF;
         },
         [](Machine& m) {
             // 0xFFFFFFFF + 1 = 0x100000000. LO becomes 0 and the carry must reach HI; rd shows
             // the same sum in one piece.
             expectHiLo(m, 1, 0);
             expectRd(m, 0x100000000ull, 0);
         }},
        {"PMULTH keeps eight halfword products in LO, HI and rd", {op(kMmi2, 0x1C)}, halfwordOperands,
         [](Machine& m) {
             // LO holds products 1 and 0, here -20 and 10, and HI holds products 3 and 2.
             expectHiLo(m, 0x3FFF0001FFFFFFFDull, 0xFFFFFFEC0000000Aull);
             // The destination takes the even products: 2 and 0 in the low half, 6 and 4 in the
             // high half.
             expectRd(m, 0xFFFFFFFD0000000Aull, 0x0000000E0000000Aull);
         }},
        {"PMULTH then PMFHL.LH gives the products' low halfwords in order", {op(kMmi2, 0x1C), mmi(0x30, 0, 0, 7, 3)},
         halfwordOperands, [](Machine& m) { EXPECT_EQ(gprLow(m.ctx, 7), 0x0001FFFDFFEC000Aull); }},
        {"PMADDH accumulates each product into its own word", {op(kMmi2, 0x10)},
         [](Machine& m) {
             halfwordOperands(m);
             // Four different start values, so an accumulation into the wrong word changes the
             // result.
             m.ctx.lo = 0x0000000100000002ull;
             m.ctx.hi = 0x0000000300000004ull;
         },
         [](Machine& m) {
             // LO: 2 + 10 = 12 and 1 - 20 = -19. HI: 4 - 3 = 1 and 3 + 0x3FFF0001 = 0x3FFF0004. No
             // carry may pass between the words.
             expectHiLo(m, 0x3FFF000400000001ull, 0xFFFFFFED0000000Cull);
             // The even sums again, 12 and 1; the upper two words are the bare products 10 and 14.
             expectRd(m, 0x000000010000000Cull, 0x0000000E0000000Aull);
         }},
        {"PMSUBH subtracts each product from its own word", {op(kMmi2, 0x14)},
         [](Machine& m) {
             halfwordOperands(m);
             m.ctx.lo = 0x0000000100000002ull;
             m.ctx.hi = 0x0000000300000004ull;
         },
         [](Machine& m) {
             // LO: 2 - 10 = -8 and 1 + 20 = 21. HI: 4 + 3 = 7 and 3 - 0x3FFF0001 = 0xC0010002.
             expectHiLo(m, 0xC001000200000007ull, 0x00000015FFFFFFF8ull);
             // Products 4 and 6 are subtracted from zero, which gives -10 and -14.
             expectRd(m, 0x00000007FFFFFFF8ull, 0xFFFFFFF2FFFFFFF6ull);
         }},
        {"PHMADH adds each pair of products", {op(kMmi2, 0x11)},
         [](Machine& m) {
             halfwordOperands(m);
             m.ctx.lo = 0x123456789ABCDEF0ull;
             m.ctx.hi = 0;
         },
         [](Machine& m) {
             // The pairs add up as 10 - 20 = -10, -3 + 0x3FFF0001 = 0x3FFEFFFE, 10 + 12 = 22 and
             // 14 + 0x40000000 = 0x4000000E.
             expectRd(m, 0x3FFEFFFEFFFFFFF6ull, 0x4000000E00000016ull);
             // Only word 0 of LO and HI is replaced. The 0x12345678 loaded into the upper word of
             // LO beforehand must survive.
             expectHiLo(m, 0x3FFEFFFEu, 0x12345678FFFFFFF6ull);
         }},
        {"PHMSBH subtracts the even product from the odd one", {op(kMmi2, 0x15)}, halfwordOperands,
         [](Machine& m) {
             // The differences are -20 - 10 = -30, 0x3FFF0001 + 3 = 0x3FFF0004, 12 - 10 = 2 and
             // 0x40000000 - 14 = 0x3FFFFFF2.
             expectRd(m, 0x3FFF0004FFFFFFE2ull, 0x3FFFFFF200000002ull);
             // LO is 0xFFFFFFE2 without sign extension, because its upper word keeps the zero it
             // started with.
             expectHiLo(m, 0x3FFF0004u, 0xFFFFFFE2u);
         }},

        // Divides into HI/LO.
        {"PDIVW truncates towards zero and sign-extends", {hilo(kMmi2, 0x0D)},
         [](Machine& m) { m.sources(static_cast<uint32_t>(-7), 0, 2, 0); },
         [](Machine& m) { expectHiLo(m, 0xFFFFFFFFFFFFFFFFull, 0xFFFFFFFFFFFFFFFDull); }},
        {"PDIVUW divides unsigned", {hilo(kMmi3, 0x0D)},
         [](Machine& m) { m.sources(0xFFFFFFFF, 0, 0x10, 0); },
         [](Machine& m) { expectHiLo(m, 0xF, 0x0FFFFFFF); }},
        {"PDIVBW by -1 keeps INT32_MIN and leaves no remainder", {hilo(kMmi2, 0x1D)},
         [](Machine& m) { m.sources(0x0000006480000000ull, 0x00000007FFFFFFF7ull, 0xFFFFFFFF, 0); },
         [](Machine& m) { expectHiLo(m, 0, 0xFFFFFF9C80000000ull); }},
        {"PDIVBW gives quotients and remainders word by word", {hilo(kMmi2, 0x1D)},
         [](Machine& m) { m.sources(0x0000000AFFFFFFF7ull, 0, 4, 0); },
         [](Machine& m) { expectHiLo(m, 0x00000002FFFFFFFFull, 0x00000002FFFFFFFEull); }},

        // Moves between HI/LO and registers.
        {"PMFHL.LW takes word 0 of LO and HI", {mmi(0x30, 0, 0, 6, 0)},
         [](Machine& m) { m.ctx.hi = 0x1111111122222222ull; m.ctx.lo = 0x3333333344444444ull; },
         [](Machine& m) { expectRd(m, 0x2222222244444444ull, 0); }},
        {"PMFHL.UW takes word 1 of LO and HI", {mmi(0x30, 0, 0, 6, 1)},
         [](Machine& m) { m.ctx.hi = 0x1111111122222222ull; m.ctx.lo = 0x3333333344444444ull; },
         [](Machine& m) { expectRd(m, 0x1111111133333333ull, 0); }},
        {"PMFHL.SLW saturates HI:LO to a word", {mmi(0x30, 0, 0, 6, 2)},
         [](Machine& m) { m.ctx.hi = 1; m.ctx.lo = 0; },
         [](Machine& m) { expectRd(m, 0x7FFFFFFFull, 0); }},
        {"PMFHL.SLW sign-extends a word that fits", {mmi(0x30, 0, 0, 6, 2)},
         [](Machine& m) { m.ctx.hi = 0xFFFFFFFF; m.ctx.lo = 0x80000000u; },
         [](Machine& m) { expectRd(m, 0xFFFFFFFF80000000ull, 0); }},
        {"PMFHL.SH saturates each word to a halfword", {mmi(0x30, 0, 0, 6, 4)},
         [](Machine& m) { m.ctx.lo = 0x00012345FFFF0000ull; m.ctx.hi = 0x00000005FFFFFFFDull; },
         [](Machine& m) { expectRd(m, 0x0005FFFD7FFF8000ull, 0); }},
        {"PMTHL.LW then PMFHL.LW returns words 0 and 1", {mmi(0x31, 4, 0, 0, 0), mmi(0x30, 0, 0, 6, 0)},
         [](Machine& m) { m.sources(0x2222222211111111ull, 0, 0, 0); },
         [](Machine& m) { expectRd(m, 0x2222222211111111ull, 0); }},
        {"PMTHI and PMFHI move the whole doubleword", {mmi(kMmi3, 4, 0, 0, 0x08), mmi(kMmi2, 0, 0, 6, 0x08)},
         [](Machine& m) { m.sources(0x123456789ABCDEF0ull, 0, 0, 0); },
         [](Machine& m) {
             // HI is checked between the two moves' effects, so a failure tells which direction
             // went wrong. The value is not the extension of its low word, so a move of 32 bits
             // would show as 0xFFFFFFFF9ABCDEF0.
             EXPECT_EQ(m.ctx.hi, 0x123456789ABCDEF0ull);
             EXPECT_EQ(gprLow(m.ctx, 6), 0x123456789ABCDEF0ull);
         }},
        {"PMTLO and PMFLO move the whole doubleword", {mmi(kMmi3, 4, 0, 0, 0x09), mmi(kMmi2, 0, 0, 6, 0x09)},
         [](Machine& m) { m.sources(0xFEDCBA9876543210ull, 0, 0, 0); },
         [](Machine& m) {
             EXPECT_EQ(m.ctx.lo, 0xFEDCBA9876543210ull);
             EXPECT_EQ(gprLow(m.ctx, 6), 0xFEDCBA9876543210ull);
         }},
        {"A zero destination stays zero", {mmi(kMmi0, 4, 5, 0, 0x00), mmi(0x00, 4, 5, 0, 0)},
         [](Machine& m) { m.sources(1, 2, 3, 4); },
         [](Machine& m) {
             // PADDW would have written sums here, but register 0 must still read as zero.
             expectRd(m, 0, 0, 0);
             // Discarding the destination does not cancel the other effects: MADD still adds 1 * 3
             // to HI:LO.
             expectHiLo(m, 0, 3);
         }},
    };
    return all;
}

TEST(MmiSemantics, InstructionsAgainstHandWorkedStates) {
    quomp::testing::runHandWorkedCases(cases());
}

TEST(MmiSemantics, SelectorsWithoutARuleThrowWhenReached) {
    // Translation happens outside the expectation below, so these words must translate without an
    // error; the exception may come only from running them.
    TranslatedInstructions translated(std::vector<std::vector<uint32_t>>{{op(kMmi0, 0x1C)}, {mmi(0x05, 4, 5, 6, 0)}});
    for (size_t i = 0; i < translated.size(); ++i) {
        // A fresh state for each word, so the first throw cannot influence the second.
        Machine m;
        EXPECT_THROW(translated.run(i, m.ram.data(), m.ctx, m.runtime), std::runtime_error) << i;
    }
}

} // namespace
