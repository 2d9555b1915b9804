// Multimedia instructions as quomp translates them, run against chosen register states. The
// expected values are worked out by hand from the R5900 instruction definitions; lanes are
// written as 64-bit halves (low, high) of the 128-bit register. HI and LO are 128 bits too: the
// context's hi/lo hold their words 0 and 1, hi1/lo1 words 2 and 3. The cases run in both of
// quomp's output layouts.
#include "instruction_runner.h"
#include "semantics_case_support.h"

#include <gtest/gtest.h>

#include <functional>

using namespace bkw_test_runtime;

namespace {

// Each constant goes into the low six bits of the instruction word. Under these four function
// values the operation is chosen by the sa field, which is why most cases pass a class and an sa
// instead of a shift amount.
constexpr uint32_t kMmi0 = 0x08, kMmi1 = 0x28, kMmi2 = 0x09, kMmi3 = 0x29;

// The fields are ORed together without masking, so rs, rt, rd and sa must stay below 32 and
// function below 64, or their bits spill into the neighbouring field. For example mmi(0x08, 4, 5,
// 6, 0) is 0x70000000 | 0x00800000 | 0x00050000 | 0x3000 | 0x08 = 0x70853008.
uint32_t mmi(uint32_t function, uint32_t rs, uint32_t rt, uint32_t rd, uint32_t sa) {
    return 0x70000000u | rs << 21 | rt << 16 | rd << 11 | sa << 6 | function;
}
// The usual operands: rd 6 = rs 4 op rt 5.
uint32_t op(uint32_t cls, uint32_t sa) { return mmi(cls, 4, 5, 6, sa); }
// Here rs is register 0 and the only operand is register 5. Cases built with this pass zeros for
// the rs half of sources(), as register 4 is not encoded.
uint32_t unary(uint32_t cls, uint32_t sa) { return mmi(cls, 0, 5, 6, sa); }
// With rd 0 the result can be observed only in HI and LO, so the divide cases that use this form
// check with expectHiLo and not with expectRd.
uint32_t hilo(uint32_t cls, uint32_t sa) { return mmi(cls, 4, 5, 0, sa); }

// State for one case: setups write into it, the translated code runs on it and checks read it
// back. Cases keep no state outside it, so they do not depend on the order they run in.
struct Machine {
    GuestRam ram;
    PS2Runtime runtime;
    R5900Context ctx;
    // Arguments go low half first, so halfword 0 is the rightmost four digits of the first
    // literal. HI and LO are left untouched, so this can be called before or after preloadHiLo.
    void sources(uint64_t rsLow, uint64_t rsHigh, uint64_t rtLow, uint64_t rtHigh) {
        setGpr(ctx, 4, rsLow, rsHigh);
        setGpr(ctx, 5, rtLow, rtHigh);
        // The destination starts with a recognisable pattern, so an instruction that fails to
        // write register 6, or writes only half of it, does not pass by leaving a zero behind.
        setGpr(ctx, 6, 0xDEADBEEFDEADBEEFull, 0xDEADBEEFDEADBEEFull);
    }
};

// Both halves are compared, so a translation that handles only the low 64 bits fails. The reg
// argument is for programs whose second instruction writes register 7, and for reading register 0.
void expectRd(const Machine& m, uint64_t low, uint64_t high, int reg = 6) {
    EXPECT_EQ(gprLow(m.ctx, reg), low) << std::hex << gprLow(m.ctx, reg);
    EXPECT_EQ(gprHigh(m.ctx, reg), high) << std::hex << gprHigh(m.ctx, reg);
}
// All 128 bits of HI and of LO, each as its doublewords 0 and 1.
void expectHiLo(const Machine& m, uint64_t hi, uint64_t hi1, uint64_t lo, uint64_t lo1) {
    // These are non-fatal EXPECT checks, so one failing case reports all the wrong doublewords
    // together, in hex. That helps tell a swapped lane from a wrong product.
    EXPECT_EQ(m.ctx.hi, hi) << std::hex << m.ctx.hi;
    EXPECT_EQ(m.ctx.hi1, hi1) << std::hex << m.ctx.hi1;
    EXPECT_EQ(m.ctx.lo, lo) << std::hex << m.ctx.lo;
    EXPECT_EQ(m.ctx.lo1, lo1) << std::hex << m.ctx.lo1;
}

// HI and LO before the parallel forms: every word differs and words 1 and 3 are far from zero,
// so an accumulator read from the wrong word, a lane left out or a word that should have been
// kept shows. The accumulating word forms read HI:LO word 0 (4:2) and word 2 (8:6).
void preloadHiLo(Machine& m) {
    // The low words are the small even numbers 2, 4, 6 and 8, so a sum can be traced by eye:
    // adding 12 to pair 4:2 gives 4:0xE, and to pair 8:6 gives 8:0x12.
    m.ctx.lo = 0xA0A0A0A100000002ull;
    m.ctx.hi = 0xB0B0B0B100000004ull;
    m.ctx.lo1 = 0xC0C0C0C100000006ull;
    m.ctx.hi1 = 0xD0D0D0D100000008ull;
}

using Case = quomp::testing::SemanticsCase<Machine>;

// Halfword operands shared by the halfword multiplies: rs = 1, -2, 3, 32767, 5, 6, 7, -32768 and
// rt = 10, 10, -1, 32767, 2, 2, 2, -32768, giving the products 10, -20, -3, 0x3FFF0001, 10, 12,
// 14, 0x40000000.
void halfwordOperands(Machine& m) {
    // Lanes run from right to left: 0x7FFF0003FFFE0001 holds 1 in halfword 0, -2 in halfword 1, 3
    // in halfword 2 and 32767 in halfword 3. The accumulating checks below depend on these
    // operands and on the preload together, so changing either changes their expected values.
    m.sources(0x7FFF0003FFFE0001ull, 0x8000000700060005ull, 0x7FFFFFFF000A000Aull, 0x8000000200020002ull);
    preloadHiLo(m);
}

// The list is built on the first call and the reference stays valid afterwards. An entry holds a
// name, the instruction words to run in order, a setup and a check. A setup or check shared by
// several entries can be a plain function, as with halfwordOperands and preloadHiLo.
const std::vector<Case>& cases() {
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
             // The accumulator is word 0 of HI joined to word 0 of LO, here 0:0xFFFFFFFF. Adding 2
             // * 3 gives 0x100000005, so the carry moves into HI as 1 and LO becomes 5. Had all 64
             // bits of LO been used, its upper ones would have changed the sum.
             m.sources(2, 0, 3, 0);
             m.ctx.hi = 0;
             m.ctx.lo = 0xFFFFFFFFFFFFFFFFull;
         },
         [](Machine& m) {
             expectHiLo(m, 1, 0, 5, 0);
             EXPECT_EQ(gprLow(m.ctx, 6), 5u);
         }},
        {"MADDU1 accumulates into HI1:LO1 unsigned", {mmi(0x21, 4, 5, 6, 0)},
         [](Machine& m) {
             // 0xFFFFFFFF * 2 is 0x1FFFFFFFE, and adding 0xFFFFFFFF gives 0x2FFFFFFFD. A signed
             // multiply would add -2 and leave HI1 at 0, so the 2 proves the unsigned form.
             m.sources(0xFFFFFFFF, 0, 2, 0);
             m.ctx.hi1 = 0;
             m.ctx.lo1 = 0xFFFFFFFF;
         },
         [](Machine& m) {
             EXPECT_EQ(m.ctx.hi1, 2u);
             // LO1 is sign-extended from its 32-bit result even though the multiply is unsigned:
             // 0xFFFFFFFD has its top bit set, so the upper word fills with ones. The copy in rd
             // is extended in the same way.
             EXPECT_EQ(m.ctx.lo1, 0xFFFFFFFFFFFFFFFDull);
             EXPECT_EQ(gprLow(m.ctx, 6), 0xFFFFFFFFFFFFFFFDull);
             EXPECT_EQ(m.ctx.hi, 0u);
         }},
        {"MULT1 leaves HI and LO alone", {mmi(0x18, 4, 5, 6, 0)},
         [](Machine& m) {
             // -3 * 0x40000000 is 0xFFFFFFFF40000000 in 64 bits. The upper word goes to HI1 and
             // sign-extends to all ones, while the lower word is positive and stays 0x40000000.
             m.sources(static_cast<uint64_t>(-3), 0, 0x40000000, 0);
             m.ctx.hi = 7;
             m.ctx.lo = 8;
         },
         [](Machine& m) {
             EXPECT_EQ(m.ctx.lo1, 0x40000000u);
             EXPECT_EQ(m.ctx.hi1, 0xFFFFFFFFFFFFFFFFull);
             EXPECT_EQ(gprLow(m.ctx, 6), 0x40000000u);
             expectHiLo(m, 7, 0xFFFFFFFFFFFFFFFFull, 8, 0x40000000u);
         }},
        {"DIV1 of INT32_MIN by -1", {mmi(0x1A, 4, 5, 0, 0)},
         [](Machine& m) { m.sources(0x80000000u, 0, 0xFFFFFFFFu, 0); },
         [](Machine& m) {
             // The true quotient, 2147483648, does not fit in a signed word, so the expected
             // result wraps back to INT32_MIN with remainder 0. In C++ this division is undefined,
             // so generated code cannot simply use the host's signed divide for it.
             EXPECT_EQ(m.ctx.lo1, 0xFFFFFFFF80000000ull);
             EXPECT_EQ(m.ctx.hi1, 0u);
         }},
        {"DIVU1 by zero", {mmi(0x1B, 4, 5, 0, 0)},
         [](Machine& m) { m.sources(0x80000001u, 0, 0, 0); },
         [](Machine& m) {
             // An unsigned divide by zero is expected to give a quotient of all ones and the
             // dividend as remainder. The remainder is still sign-extended, which turns 0x80000001
             // into 0xFFFFFFFF80000001.
             EXPECT_EQ(m.ctx.lo1, 0xFFFFFFFFFFFFFFFFull);
             EXPECT_EQ(m.ctx.hi1, 0xFFFFFFFF80000001ull);
         }},
        {"PLZCW counts the bits after the sign that equal it, per word", {mmi(0x04, 4, 0, 6, 0)},
         [](Machine& m) { m.sources(0xFFFFFFFF00000001ull, 0, 0, 0); },
         [](Machine& m) { EXPECT_EQ(gprLow(m.ctx, 6), 0x0000001F0000001Eull); }},
        {"MADD accumulates on HI:LO word 0 and leaves HI1/LO1", {mmi(0x00, 4, 5, 6, 0)},
         [](Machine& m) {
             m.sources(3, 0, 4, 0);
             preloadHiLo(m);
         },
         [](Machine& m) {
             // 3 * 4 added to 4:2 gives 4:0xE. Both results are written as whole sign-extended
             // doublewords, so the preloaded 0xB0B0B0B1 and 0xA0A0A0A1 in the upper words
             // disappear, while HI1 and LO1 keep theirs.
             expectHiLo(m, 4, 0xD0D0D0D100000008ull, 0xE, 0xC0C0C0C100000006ull);
             EXPECT_EQ(gprLow(m.ctx, 6), 0xEu);
         }},
        {"MADD1 accumulates on HI:LO word 2 and leaves HI/LO", {mmi(0x20, 4, 5, 6, 0)},
         [](Machine& m) {
             m.sources(3, 0, 4, 0);
             preloadHiLo(m);
         },
         [](Machine& m) {
             // The same product of 12 now lands on 8:6 and gives 8:0x12. If the translation used
             // the first pipeline's pair by mistake, LO would become 0xE and LO1 would keep its
             // preload.
             expectHiLo(m, 0xB0B0B0B100000004ull, 8, 0xA0A0A0A100000002ull, 0x12);
             EXPECT_EQ(gprLow(m.ctx, 6), 0x12u);
         }},

        // Word multiplies: words 0 and 2, each into its own HI/LO doubleword.
        {"PMULTW multiplies words 0 and 2 signed", {op(kMmi2, 0x0C)},
         [](Machine& m) {
             // Word 0 is -2 * 3 = -6 and word 2 is 0x7FFFFFFF squared, 0x3FFFFFFF00000001. Words 1
             // and 3 of the operands are mostly filled with unrelated values, so multiplying the
             // wrong lanes gives a visibly different answer.
             m.sources(0x12345678FFFFFFFEull, 0x9ABCDEF07FFFFFFFull, 0x0000000000000003ull, 0x555555557FFFFFFFull);
             preloadHiLo(m);
         },
         [](Machine& m) {
             // In rd each product stays a whole 64-bit value. HI and LO receive its upper and
             // lower words separately, each sign-extended, so -6 becomes all ones in HI and
             // 0xFFFFFFFFFFFFFFFA in LO.
             expectRd(m, 0xFFFFFFFFFFFFFFFAull, 0x3FFFFFFF00000001ull);
             expectHiLo(m, 0xFFFFFFFFFFFFFFFFull, 0x3FFFFFFF, 0xFFFFFFFFFFFFFFFAull, 1);
         }},
        {"PMULTUW multiplies words 0 and 2 unsigned", {op(kMmi3, 0x0C)},
         [](Machine& m) {
             // 0xFFFFFFFF squared is 0xFFFFFFFE00000001 unsigned, but would be 1 if the words were
             // taken as signed. In the other lane 2 * 0x80000000 is 0x100000000, which leaves LO1
             // at 0 and puts 1 in HI1.
             m.sources(0xFFFFFFFF, 2, 0xFFFFFFFF, 0x80000000u);
             preloadHiLo(m);
         },
         [](Machine& m) {
             expectRd(m, 0xFFFFFFFE00000001ull, 0x0000000100000000ull);
             expectHiLo(m, 0xFFFFFFFFFFFFFFFEull, 1, 1, 0);
         }},
        {"PMADDW adds each product to its own HI:LO word pair", {op(kMmi2, 0x00)},
         [](Machine& m) {
             m.sources(0xFFFFFFFF, 2, 1, 3);
             preloadHiLo(m);
         },
         [](Machine& m) {
             // Lane 0 is 4:2 plus -1, giving 4:1, and lane 1 is 8:6 plus 6, giving 8:0xC. For this
             // form rd holds the LO word below the HI word of each lane.
             expectRd(m, 0x0000000400000001ull, 0x000000080000000Cull);
             expectHiLo(m, 4, 8, 1, 0xC);
         }},
        {"PMADDW borrows and carries across the word boundary, ignoring words 1 and 3", {op(kMmi2, 0x00)},
         [](Machine& m) {
             // Lane 0 starts at 1:0 and adds -1, so it must borrow from HI and end at
             // 0:0xFFFFFFFF. Lane 1 starts at 0:0xFFFFFFFF and adds 1, so it carries and ends at
             // 1:0. Adding LO and HI as separate words would fail both.
             m.sources(0xFFFFFFFF, 1, 1, 1);
             m.ctx.hi = 0xFFFFFFFF00000001ull;
             m.ctx.lo = 0x1234567800000000ull;
             m.ctx.hi1 = 0x7777777700000000ull;
             m.ctx.lo1 = 0x88888888FFFFFFFFull;
         },
         [](Machine& m) {
             expectRd(m, 0x00000000FFFFFFFFull, 0x0000000100000000ull);
             expectHiLo(m, 0, 1, 0xFFFFFFFFFFFFFFFFull, 0);
         }},
        {"PMSUBW subtracts each product from its own HI:LO word pair", {op(kMmi2, 0x04)},
         [](Machine& m) {
             // The products are -3 and -10, so subtracting them raises the accumulators: 4:2
             // becomes 4:5 and 8:6 becomes 8:0x10. Negative products here separate subtraction
             // from addition and signed from unsigned operands.
             m.sources(3, 0xFFFFFFFE, 0xFFFFFFFF, 5);
             preloadHiLo(m);
         },
         [](Machine& m) {
             expectRd(m, 0x0000000400000005ull, 0x0000000800000010ull);
             expectHiLo(m, 4, 8, 5, 0x10);
         }},
        {"PMADDUW adds unsigned, wraps, and sign-extends each LO and HI word", {op(kMmi3, 0x00)},
         [](Machine& m) {
             // Lane 0 adds 0xFFFFFFFE00000001 to 4:2 and passes 64 bits, so the carry is lost and
             // 2:3 remains. Lane 1 adds 0x4000000080000000 to 8:6, giving 0x40000008:0x80000006,
             // whose lower word then sign-extends in LO1.
             m.sources(0xFFFFFFFF, 0x80000000u, 0xFFFFFFFF, 0x80000001u);
             preloadHiLo(m);
         },
         [](Machine& m) {
             expectRd(m, 0x0000000200000003ull, 0x4000000880000006ull);
             expectHiLo(m, 2, 0x40000008, 3, 0xFFFFFFFF80000006ull);
         }},

        // Halfword multiplies: eight products over all four words of HI and LO.
        {"PMULTH puts eight halfword products in LO, HI, LO1, HI1 and the even ones in rd", {op(kMmi2, 0x1C)},
         halfwordOperands,
         [](Machine& m) {
             // Products 0 and 1 fill LO, 2 and 3 fill HI, 4 and 5 fill LO1, and 6 and 7 fill HI1.
             // For instance LO holds 10 in word 0 and -20 (0xFFFFFFEC) in word 1. rd collects
             // products 0, 2, 4 and 6.
             expectHiLo(m, 0x3FFF0001FFFFFFFDull, 0x400000000000000Eull, 0xFFFFFFEC0000000Aull, 0x0000000C0000000Aull);
             expectRd(m, 0xFFFFFFFD0000000Aull, 0x0000000E0000000Aull);
         }},
        {"PMULTH then PMFHL.LW gives the even products", {op(kMmi2, 0x1C), mmi(0x30, 0, 0, 7, 0)}, halfwordOperands,
         [](Machine& m) { expectRd(m, 0xFFFFFFFD0000000Aull, 0x0000000E0000000Aull, 7); }},
        {"PMULTH then PMFHL.UW gives the odd products", {op(kMmi2, 0x1C), mmi(0x30, 0, 0, 7, 1)}, halfwordOperands,
         [](Machine& m) { expectRd(m, 0x3FFF0001FFFFFFECull, 0x400000000000000Cull, 7); }},
        {"PMULTH then PMFHL.LH gives the products' low halfwords in order", {op(kMmi2, 0x1C), mmi(0x30, 0, 0, 7, 3)},
         halfwordOperands, [](Machine& m) { expectRd(m, 0x0001FFFDFFEC000Aull, 0x0000000E000C000Aull, 7); }},
        {"PMADDH accumulates each product into its own word", {op(kMmi2, 0x10)}, halfwordOperands,
         [](Machine& m) {
             // All eight words accumulate separately and wrap at 32 bits. Word 1 of LO is
             // 0xA0A0A0A1 - 20 = 0xA0A0A08D, and word 1 of HI1 is 0xD0D0D0D1 + 0x40000000, whose
             // carry is dropped to leave 0x10D0D0D1.
             expectHiLo(m, 0xF0AFB0B200000001ull, 0x10D0D0D100000016ull, 0xA0A0A08D0000000Cull, 0xC0C0C0CD00000010ull);
             expectRd(m, 0x000000010000000Cull, 0x0000001600000010ull);
         }},
        {"PMSUBH subtracts each product from its own word", {op(kMmi2, 0x14)}, halfwordOperands,
         [](Machine& m) {
             // A borrow must stay inside its word: word 0 of LO is 2 - 10 = 0xFFFFFFF8, yet word 1
             // above it is exactly 0xA0A0A0A1 + 20 = 0xA0A0A0B5. A 64-bit subtraction would make
             // it one less.
             expectHiLo(m, 0x70B1B0B000000007ull, 0x90D0D0D1FFFFFFFAull, 0xA0A0A0B5FFFFFFF8ull, 0xC0C0C0B5FFFFFFFCull);
             expectRd(m, 0x00000007FFFFFFF8ull, 0xFFFFFFFAFFFFFFFCull);
         }},
        {"PHMADH adds each pair of products into the even words, keeping the odd ones", {op(kMmi2, 0x11)},
         halfwordOperands,
         [](Machine& m) {
             // Pair sums are 10 - 20 = -10, -3 + 0x3FFF0001 = 0x3FFEFFFE, 10 + 12 = 0x16 and 14 +
             // 0x40000000. They replace the preloaded even words and are not added to them: word 0
             // of LO is -10, not -8.
             expectRd(m, 0x3FFEFFFEFFFFFFF6ull, 0x4000000E00000016ull);
             expectHiLo(m, 0xB0B0B0B13FFEFFFEull, 0xD0D0D0D14000000Eull, 0xA0A0A0A1FFFFFFF6ull, 0xC0C0C0C100000016ull);
         }},
        {"PHMSBH subtracts the even product from the odd one, keeping the odd words", {op(kMmi2, 0x15)},
         halfwordOperands,
         [](Machine& m) {
             // The order of subtraction matters: the first pair is -20 - 10 = -30 (0xFFFFFFE2),
             // where even minus odd would be 30. The second is 0x3FFF0001 + 3 = 0x3FFF0004.
             expectRd(m, 0x3FFF0004FFFFFFE2ull, 0x3FFFFFF200000002ull);
             expectHiLo(m, 0xB0B0B0B13FFF0004ull, 0xD0D0D0D13FFFFFF2ull, 0xA0A0A0A1FFFFFFE2ull, 0xC0C0C0C100000002ull);
         }},

        // Divides: words 0 and 2 into their own doublewords; PDIVBW by halfword 0 into all words.
        {"PDIVW truncates towards zero and sign-extends, both lanes", {hilo(kMmi2, 0x0D)},
         [](Machine& m) {
             // Quotients go to LO and remainders to HI. -7 / 2 is -3 with remainder -1, and 100 /
             // -7 is -14 with remainder 2, so the remainder takes the dividend's sign. Rounding
             // down would give -4 and 1 for the first lane.
             m.sources(0x12345678FFFFFFF9ull, 0x0999999900000064ull, 0x7777777700000002ull, 0x66666666FFFFFFF9ull);
             preloadHiLo(m);
         },
         [](Machine& m) { expectHiLo(m, 0xFFFFFFFFFFFFFFFFull, 2, 0xFFFFFFFFFFFFFFFDull, 0xFFFFFFFFFFFFFFF2ull); }},
        {"PDIVW by zero in lane 0 and INT32_MIN by -1 in lane 1", {hilo(kMmi2, 0x0D)},
         [](Machine& m) {
             // A signed divide by zero leaves the dividend as remainder, and its quotient depends
             // on the dividend's sign: -5 gives 1. The other lane holds the overflowing divide, so
             // both special cases must work side by side.
             m.sources(0xFFFFFFFB, 0x80000000u, 0, 0xFFFFFFFF);
             preloadHiLo(m);
         },
         [](Machine& m) { expectHiLo(m, 0xFFFFFFFFFFFFFFFBull, 0, 1, 0xFFFFFFFF80000000ull); }},
        {"PDIVW INT32_MIN by -1 in lane 0 and by zero in lane 1", {hilo(kMmi2, 0x0D)},
         [](Machine& m) {
             // The special cases swap lanes, and the zero divide now has a positive dividend: 9
             // gives a quotient of -1, where the negative dividend in the case above gave 1.
             m.sources(0x80000000u, 9, 0xFFFFFFFF, 0);
             preloadHiLo(m);
         },
         [](Machine& m) { expectHiLo(m, 0, 9, 0xFFFFFFFF80000000ull, 0xFFFFFFFFFFFFFFFFull); }},
        {"PDIVUW divides unsigned, lane 1 by zero", {hilo(kMmi3, 0x0D)},
         [](Machine& m) {
             // 0xFFFFFFFF / 16 is 0x0FFFFFFF with remainder 15; read as signed it would be -1 /
             // 16, with quotient 0. Lane 1 divides by zero and keeps its dividend, sign-extended,
             // as the remainder.
             m.sources(0xFFFFFFFF, 0x80000001u, 0x10, 0);
             preloadHiLo(m);
         },
         [](Machine& m) { expectHiLo(m, 0xF, 0xFFFFFFFF80000001ull, 0x0FFFFFFF, 0xFFFFFFFFFFFFFFFFull); }},
        {"PDIVUW sign-extends a large quotient, lane 0 by zero", {hilo(kMmi3, 0x0D)},
         [](Machine& m) {
             // The quotient 0xFFFFFFFE is a large unsigned number, but its doubleword in LO1 is
             // still filled with copies of bit 31. Lane 0 gives all ones for the zero divisor and
             // keeps 7 as the remainder.
             m.sources(7, 0xFFFFFFFE, 0, 1);
             preloadHiLo(m);
         },
         [](Machine& m) { expectHiLo(m, 7, 0, 0xFFFFFFFFFFFFFFFFull, 0xFFFFFFFFFFFFFFFEull); }},
        {"PDIVBW divides every word by rt's signed halfword 0", {hilo(kMmi2, 0x1D)},
         [](Machine& m) {
             // The divisor is 0xFFF9, or -7; the 0x1234 above it must be ignored. The four words
             // 100, -100, 0x7FFFFFFF and -7 give quotients -14, 14, -306783378 and 1, with
             // remainders 2, -2, 1 and 0. Results fill whole words, so nothing is sign-extended
             // into a neighbour.
             m.sources(0xFFFFFF9C00000064ull, 0xFFFFFFF97FFFFFFFull, 0x000000001234FFF9ull, 0);
             preloadHiLo(m);
         },
         [](Machine& m) { expectHiLo(m, 0xFFFFFFFE00000002ull, 1, 0x0000000EFFFFFFF2ull, 0x00000001EDB6DB6Eull); }},
        {"PDIVBW by -1 keeps INT32_MIN and leaves no remainder", {hilo(kMmi2, 0x1D)},
         [](Machine& m) {
             // Only word 0 overflows; it stays 0x80000000. The words 5, -3 and 0x7FFFFFFF divide
             // normally to -5, 3 and 0x80000001, so the special case has to be decided for each
             // word and not for the register as a whole.
             m.sources(0x0000000580000000ull, 0x7FFFFFFFFFFFFFFDull, 0x000000000000FFFFull, 0);
             preloadHiLo(m);
         },
         [](Machine& m) { expectHiLo(m, 0, 0, 0xFFFFFFFB80000000ull, 0x8000000100000003ull); }},
        {"PDIVBW by zero", {hilo(kMmi2, 0x1D)},
         [](Machine& m) {
             // Halfword 0 of rt is zero while halfword 1 is 5, so testing the whole word for zero
             // would miss this case. The dividends -1, 0, INT32_MIN and 7 give 1, -1, 1 and -1:
             // zero counts as non-negative. The remainders are the dividends.
             m.sources(0x00000000FFFFFFFFull, 0x0000000780000000ull, 0x0000000000050000ull, 0);
             preloadHiLo(m);
         },
         [](Machine& m) { expectHiLo(m, 0x00000000FFFFFFFFull, 0x0000000780000000ull, 0xFFFFFFFF00000001ull, 0xFFFFFFFF00000001ull); }},

        // Moves between HI/LO and registers.
        {"PMFHL.LW takes words 0 and 2 of LO and HI", {mmi(0x30, 0, 0, 6, 0)}, preloadHiLo,
         [](Machine& m) { expectRd(m, 0x0000000400000002ull, 0x0000000800000006ull); }},
        {"PMFHL.UW takes words 1 and 3 of LO and HI", {mmi(0x30, 0, 0, 6, 1)}, preloadHiLo,
         [](Machine& m) { expectRd(m, 0xB0B0B0B1A0A0A0A1ull, 0xD0D0D0D1C0C0C0C1ull); }},
        {"PMFHL.SLW saturates HI:LO to a word", {mmi(0x30, 0, 0, 6, 2)},
         [](Machine& m) { m.ctx.hi = 1; m.ctx.lo = 0; },
         [](Machine& m) { expectRd(m, 0x7FFFFFFFull, 0); }},
        {"PMFHL.SLW sign-extends a word that fits", {mmi(0x30, 0, 0, 6, 2)},
         [](Machine& m) { m.ctx.hi = 0xFFFFFFFF; m.ctx.lo = 0x80000000u; },
         [](Machine& m) { expectRd(m, 0xFFFFFFFF80000000ull, 0); }},
        {"PMFHL.SLW joins each word pair on its own", {mmi(0x30, 0, 0, 6, 2)},
         [](Machine& m) {
             // Lane 0 joins 0xFFFFFFFE:00000000, which is below INT32_MIN and saturates to
             // 0x80000000. Lane 1 joins 0xFFFFFFFF:80000001, which fits a signed word and is only
             // sign-extended. The upper words are filler that must not enter the joined value.
             m.ctx.hi = 0x12345678FFFFFFFEull;
             m.ctx.lo = 0x9ABCDEF000000000ull;
             m.ctx.hi1 = 0x55555555FFFFFFFFull;
             m.ctx.lo1 = 0x6666666680000001ull;
         },
         [](Machine& m) { expectRd(m, 0xFFFFFFFF80000000ull, 0xFFFFFFFF80000001ull); }},
        {"PMFHL.LH takes the low halfword of every word", {mmi(0x30, 0, 0, 6, 3)}, preloadHiLo,
         [](Machine& m) { expectRd(m, 0xB0B10004A0A10002ull, 0xD0D10008C0C10006ull); }},
        {"PMFHL.SH saturates each word to a halfword", {mmi(0x30, 0, 0, 6, 4)},
         [](Machine& m) { m.ctx.lo = 0x00012345FFFF0000ull; m.ctx.hi = 0x00000005FFFFFFFDull; },
         [](Machine& m) { expectRd(m, 0x0005FFFD7FFF8000ull, 0); }},
        {"PMFHL.SH saturates the upper words too", {mmi(0x30, 0, 0, 6, 4)}, preloadHiLo,
         [](Machine& m) { expectRd(m, 0x8000000480000002ull, 0x8000000880000006ull); }},
        {"PMTHL.LW fills the even words of LO and HI and keeps the odd ones", {mmi(0x31, 4, 0, 0, 0)},
         [](Machine& m) {
             m.sources(0x2222222211111111ull, 0x4444444433333333ull, 0, 0);
             preloadHiLo(m);
         },
         [](Machine& m) {
             // Words 0 to 3 of rs go to LO, HI, LO1 and HI1 in that order, each into the low word.
             // The preloaded upper words must survive, so the move has to merge with the old value
             // and not sign-extend.
             expectHiLo(m, 0xB0B0B0B122222222ull, 0xD0D0D0D144444444ull, 0xA0A0A0A111111111ull, 0xC0C0C0C133333333ull);
         }},
        {"PMTHL.LW then PMFHL.LW returns all four words", {mmi(0x31, 4, 0, 0, 0), mmi(0x30, 0, 0, 6, 0)},
         [](Machine& m) {
             // PMTHL.LW and PMFHL.LW must agree on which word goes where. The round trip catches a
             // mismatch between the two, while the separate cases pin down the layout itself.
             m.sources(0x2222222211111111ull, 0x4444444433333333ull, 0, 0);
             preloadHiLo(m);
         },
         [](Machine& m) { expectRd(m, 0x2222222211111111ull, 0x4444444433333333ull); }},
        {"PMFHI and PMFLO take all 128 bits", {mmi(kMmi2, 0, 0, 6, 0x08), mmi(kMmi2, 0, 0, 7, 0x09)}, preloadHiLo,
         [](Machine& m) {
             // The two reads use different destinations, 6 and 7, so the second cannot overwrite
             // the first before it is checked.
             expectRd(m, 0xB0B0B0B100000004ull, 0xD0D0D0D100000008ull);
             expectRd(m, 0xA0A0A0A100000002ull, 0xC0C0C0C100000006ull, 7);
         }},
        {"PMTHI sets all 128 bits of HI and leaves LO", {mmi(kMmi3, 4, 0, 0, 0x08)},
         [](Machine& m) {
             // The upper half of rs differs from its lower half, so copying the low doubleword
             // into both HI and HI1 would be noticed.
             m.sources(0x0123456789ABCDEFull, 0xFEDCBA9876543210ull, 0, 0);
             preloadHiLo(m);
         },
         [](Machine& m) { expectHiLo(m, 0x0123456789ABCDEFull, 0xFEDCBA9876543210ull, 0xA0A0A0A100000002ull, 0xC0C0C0C100000006ull); }},
        {"PMTLO sets all 128 bits of LO and leaves HI", {mmi(kMmi3, 4, 0, 0, 0x09)},
         [](Machine& m) {
             m.sources(0x0123456789ABCDEFull, 0xFEDCBA9876543210ull, 0, 0);
             preloadHiLo(m);
         },
         [](Machine& m) { expectHiLo(m, 0xB0B0B0B100000004ull, 0xD0D0D0D100000008ull, 0x0123456789ABCDEFull, 0xFEDCBA9876543210ull); }},
        {"MTHI, MTLO, MTHI1 and MTLO1 set one doubleword each", {0x00800011u, 0x00A00013u, 0x70800011u, 0x70A00013u},
         [](Machine& m) { m.sources(0x1111111122222222ull, 0x9999, 0x3333333344444444ull, 0x8888); },
         [](Machine& m) { expectHiLo(m, 0x1111111122222222ull, 0x1111111122222222ull, 0x3333333344444444ull, 0x3333333344444444ull); }},
        {"MFHI, MFLO, MFHI1 and MFLO1 read one doubleword each", {0x00003010u, 0x00003812u, 0x70004010u, 0x70004812u},
         preloadHiLo,
         [](Machine& m) {
             // The destinations are registers 6 to 9, one for each instruction. The values come
             // from the preload with their upper words intact, so a translation that moves only 32
             // bits fails.
             EXPECT_EQ(gprLow(m.ctx, 6), 0xB0B0B0B100000004ull);
             EXPECT_EQ(gprLow(m.ctx, 7), 0xA0A0A0A100000002ull);
             EXPECT_EQ(gprLow(m.ctx, 8), 0xD0D0D0D100000008ull);
             EXPECT_EQ(gprLow(m.ctx, 9), 0xC0C0C0C100000006ull);
         }},
        {"A zero destination stays zero", {mmi(kMmi0, 4, 5, 0, 0x00), mmi(0x00, 4, 5, 0, 0)},
         [](Machine& m) { m.sources(1, 2, 3, 4); },
         [](Machine& m) {
             // The first instruction's sum is discarded because its destination is register 0. The
             // MADD that follows has rd 0 as well, but must still update LO with 1 * 3, so a zero
             // destination is no reason to skip the whole instruction.
             expectRd(m, 0, 0, 0);
             expectHiLo(m, 0, 0, 3, 0);
         }},
    };
    return all;
}

class MmiSemanticsInMode : public ::testing::TestWithParam<OutputMode> {};

// Both layouts run the same list and the same expected values, so a case that fails in only one of
// them points at how the code is laid out, not at the arithmetic.
TEST_P(MmiSemanticsInMode, InstructionsAgainstHandWorkedStates) {
    quomp::testing::runHandWorkedCases(cases(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(OutputModes, MmiSemanticsInMode, ::testing::Values(OutputMode::Combined, OutputMode::PerFunction),
                         [](const ::testing::TestParamInfo<OutputMode>& info) {
                             // GoogleTest needs a distinct name for each parameter. Values other
                             // than Combined are labelled PerFunction here, so adding a third mode
                             // to the list also requires a new branch, or two names will collide.
                             return info.param == OutputMode::Combined ? "Combined" : "PerFunction";
                         });

TEST(MmiSemantics, SelectorsWithoutARuleThrowWhenReached) {
    // The two words are separate programs, since the first exception would otherwise end the run
    // before the second word was reached. One is an unhandled sa under a known class and the other
    // an unhandled function value.
    TranslatedInstructions translated(std::vector<std::vector<uint32_t>>{{op(kMmi0, 0x1C)}, {mmi(0x05, 4, 5, 6, 0)}});
    for (size_t i = 0; i < translated.size(); ++i) {
        Machine m;
        // Only running the translation may throw. Building the programs above happens outside
        // EXPECT_THROW, so translating such a word has to succeed and leave the error for the
        // moment it is executed.
        EXPECT_THROW(translated.run(i, m.ram.data(), m.ctx, m.runtime), std::runtime_error) << i;
    }
}

} // namespace
