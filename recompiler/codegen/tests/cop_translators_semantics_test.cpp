// COP0 and COP1 instructions as quomp translates them, run against chosen register states; the
// expected values are worked out by hand from the instruction definitions and the R5900's
// register write masks.

#include "instruction_runner.h"
#include "semantics_case_support.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>

using namespace bkw_test_runtime;

namespace {

// Builds raw instruction words, has them translated and executed, and compares the resulting
// register state with literal expected values. A case in the table pairs a word sequence with one
// function that prepares a Machine and one that checks it afterwards; the small builders below
// produce the repetitive floating-point cases. The shared hand-worked runner takes the whole
// table, while the last two tests drive TranslatedInstructions themselves because they expect an
// exception instead of a final state. Registers are mostly seeded with values that differ from the
// expected result, so an instruction that writes nothing is noticed.
uint32_t mfc0(uint32_t rt, uint32_t rd) { return 0x40000000u | rt << 16 | rd << 11; }
// The general register comes first and the COP0 register second, although data flows from the
// former to the latter: mtc0(5, 9) is 0x40854800, which writes register 5 to Count.
uint32_t mtc0(uint32_t rt, uint32_t rd) { return 0x40800000u | rt << 16 | rd << 11; }
// The fixed part already holds selector 16 in the rs field, so the argument is just the low six
// bits: co(24) is 0x42000018, ERET.
uint32_t co(uint32_t operation) { return 0x42000000u | operation; }
// For MFC1 and MTC1 the last argument is a float register, for CFC1 and CTC1 it is a control
// register number. cop1(kCtc1, 9, 31) gives 0x44C9F800, a write of register 9 to FCR31.
uint32_t cop1(uint32_t format, uint32_t rt, uint32_t fs) { return 0x44000000u | format << 21 | rt << 16 | fs << 11; }
// Arguments run function, fd, fs, ft, which is not the order of the fields in the word. single(3,
// 3, 1, 2) gives 0x460208C3, that is f3 = f1 / f2.
uint32_t single(uint32_t function, uint32_t fd, uint32_t fs, uint32_t ft) {
    return 0x46000000u | ft << 16 | fs << 11 | fd << 6 | function;
}
// Values for the format argument of cop1; they select the direction of the move and which register
// file of the coprocessor is meant.
constexpr uint32_t kMfc1 = 0, kCfc1 = 2, kMtc1 = 4, kCtc1 = 6;
// The constant combines the word format (20) with function 32, so this form cannot be built with
// single, whose format is fixed at 16.
uint32_t cvtSW(uint32_t fd, uint32_t fs) { return 0x46800020u | fs << 11 | fd << 6; }
// Bits 23 and 20 of FCR31, the two that the translated compares and DIV.S change.
constexpr uint32_t kConditionBit = 0x800000, kDivideByZeroBit = 0x100000;

// Exposes the stored pattern without a numeric conversion. Comparing patterns also works for NaNs,
// which never compare equal as floats.
uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }
// Lets a case place an integer in a float register: -7 becomes the pattern 0xFFFFFFF9, which is a
// NaN when read as a float.
float fromBits(uint32_t b) { return std::bit_cast<float>(b); }

// Everything a translated sequence can touch. Some checks read fields that their own setup leaves
// alone, such as cop0_prid against 0x2E20 or fcr31 against 0, so the values a new context starts
// with are part of the expectations.
struct Machine {
    GuestRam ram;
    PS2Runtime runtime;
    R5900Context ctx;
};

using Case = quomp::testing::SemanticsCase<Machine>;

// fs 1, ft 2 and fd 3 for the two-operand forms; one-operand forms read fs 1 (SQRT.S: ft 2).
Case arithmetic(const char* what, uint32_t function, float fs, float ft, float expected) {
    // The lambdas capture by value because they are kept in the static table and run long after
    // this call has returned.
    return {what, {single(function, 3, 1, 2)},
            [=](Machine& m) {
                m.ctx.f[1] = fs;
                m.ctx.f[2] = ft;
            },
            [=](Machine& m) {
                // The comparison is exact, so rows need results without rounding, like 1.5 + 2.25
                // = 3.75. A NaN could never match, and the two zeros would not be told apart.
                EXPECT_EQ(m.ctx.f[3], expected);
                EXPECT_EQ(m.ctx.f[1], fs);
                EXPECT_EQ(m.ctx.f[2], ft);
            }};
}

// The accumulator forms of fs 1.5 and ft 4; no float register changes.
Case accumulate(const char* what, uint32_t function, float expected) {
    // The word names fd 3 although these forms write the accumulator. Register 3 starts at 11, a
    // value no row expects, so a result sent to fd by mistake shows up.
    return {what, {single(function, 3, 1, 2)},
            [](Machine& m) {
                m.ctx.f[1] = 1.5f;
                m.ctx.f[2] = 4.0f;
                m.ctx.f[3] = 11.0f;
            },
            [=](Machine& m) {
                EXPECT_EQ(m.ctx.f_acc, expected);
                EXPECT_EQ(m.ctx.f[3], 11.0f);
            }};
}

// Float to word: the word lands as raw bits in fd 3.
Case toWord(const char* what, uint32_t function, float value, int32_t expected) {
    // The result register holds an integer pattern, so it must be read through bits(). An expected
    // -4 is 0xFFFFFFFC, a NaN as a float.
    return {what, {single(function, 3, 1, 0)}, [=](Machine& m) { m.ctx.f[1] = value; },
            [=](Machine& m) { EXPECT_EQ(static_cast<int32_t>(bits(m.ctx.f[3])), expected); }};
}

// The compare's condition replaces C and leaves the other FCR31 bits; before: C as given.
Case compare(const char* what, uint32_t function, float fs, float ft, bool conditionBefore, bool expected) {
    // Rows pass a conditionBefore opposite to the expected condition, so a compare that fails to
    // write C cannot pass.
    return {what, {single(function, 0, 1, 2)},
            [=](Machine& m) {
                m.ctx.f[1] = fs;
                m.ctx.f[2] = ft;
                // The divide-by-zero bit and the two lowest bits are set as bystanders. Starting
                // with C clear gives 0x100003, and a compare that holds must end at exactly
                // 0x900003.
                m.ctx.fcr31 = kDivideByZeroBit | 0x3 | (conditionBefore ? kConditionBit : 0);
            },
            [=](Machine& m) {
                EXPECT_EQ(m.ctx.fcr31, kDivideByZeroBit | 0x3 | (expected ? kConditionBit : 0));
            }};
}

// Built once on the first call and returned by reference. The words of a row run in the listed
// order on one Machine, so a later word can read back what an earlier one wrote.
const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        // System control registers.
        {"MFC0 Status sign-extends and keeps the upper doubleword",
         {mfc0(2, 12)},
         [](Machine& m) {
             setGpr(m.ctx, 2, 7, 0xABCD);
             // Bit 31 is set so that sign extension is visible; a zero-extending move would leave
             // 0x0000000080000401.
             m.ctx.cop0_status = 0x80000401u;
         },
         [](Machine& m) {
             EXPECT_EQ(gprLow(m.ctx, 2), 0xFFFFFFFF80000401ull);
             EXPECT_EQ(gprHigh(m.ctx, 2), 0xABCDu);
         }},
        {"MFC0 of a register the R5900 lacks gives 0",
         {mfc0(2, 7)}, [](Machine& m) { setGpr(m.ctx, 2, 99); },
         [](Machine& m) { EXPECT_EQ(gprLow(m.ctx, 2), 0u); }},
        {"MFC0 into register 0 changes nothing", {mfc0(0, 15)}, [](Machine&) {},
         [](Machine& m) { EXPECT_EQ(gprLow(m.ctx, 0), 0u); }},
        {"MTC0 then MFC0 of Count go through the runtime's counter",
         {mtc0(5, 9), mfc0(2, 9)}, [](Machine& m) { setGpr(m.ctx, 5, 1000); },
         [](Machine& m) {
             // The test runtime's counter advances 16 per read.
             EXPECT_EQ(gprLow(m.ctx, 2), 1016u);
         }},
        {"MTC0 Status keeps only the writable bits",
         {mtc0(8, 12)}, [](Machine& m) { setGpr(m.ctx, 8, 0xFFFFFFFFFFFFFFFFull); },
         [](Machine& m) { EXPECT_EQ(m.ctx.cop0_status, 0xFF57FFFFu); }},
        {"MTC0 Random is ignored",
         {mtc0(5, 1)},
         [](Machine& m) {
             setGpr(m.ctx, 5, 3);
             m.ctx.cop0_random = 12;
         },
         [](Machine& m) { EXPECT_EQ(m.ctx.cop0_random, 12u); }},
        {"MTC0 Wired masks to 6 bits and restarts Random at 47",
         {mtc0(5, 6)},
         [](Machine& m) {
             // 0x7F has one bit more than the six that Wired keeps, so the mask must reduce it to
             // 0x3F. Random starts at 5 so that 47 can come from nothing but the write.
             setGpr(m.ctx, 5, 0x7F);
             m.ctx.cop0_random = 5;
         },
         [](Machine& m) {
             EXPECT_EQ(m.ctx.cop0_wired, 0x3Fu);
             EXPECT_EQ(m.ctx.cop0_random, 47u);
         }},
        {"MTC0 Compare clears the timer interrupt bit of Cause only",
         {mtc0(5, 11)},
         [](Machine& m) {
             setGpr(m.ctx, 5, 0x12345678);
             // Bit 15 is the one to be cleared; bits 31, 9, 8, 3 and 2 are set around it to show
             // that they survive.
             m.ctx.cop0_cause = 0x8000830Cu;
         },
         [](Machine& m) {
             EXPECT_EQ(m.ctx.cop0_compare, 0x12345678u);
             EXPECT_EQ(m.ctx.cop0_cause, 0x8000030Cu);
         }},
        {"MTC0 Cause changes only the software interrupt bits",
         {mtc0(5, 13), mtc0(6, 13)},
         [](Machine& m) {
             setGpr(m.ctx, 5, 0xFFFFFFFF);
             // The second value clears bit 9 again, which proves that the writable field is
             // replaced and not merely OR-ed into.
             setGpr(m.ctx, 6, 0x00000100);
             m.ctx.cop0_cause = 0x00008004u;
         },
         // First all writable bits set (0x8304), then only bit 8 stays.
         [](Machine& m) { EXPECT_EQ(m.ctx.cop0_cause, 0x00008104u); }},
        {"MTC0 Context keeps its PTE base and takes the low 23 bits",
         {mtc0(5, 4)},
         [](Machine& m) {
             setGpr(m.ctx, 5, 0xFFFFFFFF);
             // The top nine bits of 0x12345678 are 0x12000000, and all-ones below them adds
             // 0x7FFFFF, hence 0x127FFFFF.
             m.ctx.cop0_context = 0x12345678u;
         },
         [](Machine& m) { EXPECT_EQ(m.ctx.cop0_context, 0x127FFFFFu); }},
        {"MTC0 Config takes the low three bits only",
         {mtc0(5, 16)},
         [](Machine& m) {
             setGpr(m.ctx, 5, 0xFFFFFFF5);
             m.ctx.cop0_config = 0x12345670u;
         },
         [](Machine& m) { EXPECT_EQ(m.ctx.cop0_config, 0x12345675u); }},
        {"MTC0 masks of Index, EntryLo, PageMask and EntryHi",
         {mtc0(5, 0), mtc0(5, 2), mtc0(5, 3), mtc0(5, 5), mtc0(5, 10), mtc0(5, 14)},
         [](Machine& m) { setGpr(m.ctx, 5, 0xFFFFFFFF); },
         [](Machine& m) {
             // The source register is all ones, so what lands in a COP0 register is its write
             // mask. EPC has none and takes the full word.
             EXPECT_EQ(m.ctx.cop0_index, 0x3Fu);
             EXPECT_EQ(m.ctx.cop0_entrylo0, 0x3FFFFFFFu);
             EXPECT_EQ(m.ctx.cop0_entrylo1, 0x3FFFFFFFu);
             EXPECT_EQ(m.ctx.cop0_pagemask, 0x01FFE000u);
             EXPECT_EQ(m.ctx.cop0_entryhi, 0xC00000FFu);
             EXPECT_EQ(m.ctx.cop0_epc, 0xFFFFFFFFu);
         }},
        {"MTC0 to read-only PRId is ignored", {mtc0(5, 15)}, [](Machine& m) { setGpr(m.ctx, 5, 1); },
         [](Machine& m) { EXPECT_EQ(m.ctx.cop0_prid, 0x2E20u); }},
        {"ERET at the error level returns to ErrorEPC and clears ERL and the link bit",
         {co(24), 0x24020001u},
         [](Machine& m) {
             // Bits 2 and 1 are both set. The error level is tested first, so ErrorEPC wins over
             // EPC and bit 1 must stay set, leaving 0x10003.
             m.ctx.cop0_status = 0x10007u;
             m.ctx.cop0_epc = 0x1000u;
             m.ctx.cop0_errorepc = 0x2000u;
             m.ctx.llbit = 1;
         },
         [](Machine& m) {
             EXPECT_EQ(m.ctx.pc, 0x2000u);
             EXPECT_EQ(m.ctx.cop0_status, 0x10003u);
             EXPECT_EQ(m.ctx.llbit, 0u);
             EXPECT_EQ(gprLow(m.ctx, 2), 0u); // the instruction after ERET never runs
         }},
        {"ERET at the exception level returns to EPC and clears EXL",
         {co(24)},
         [](Machine& m) {
             m.ctx.cop0_status = 0x10003u;
             m.ctx.cop0_epc = 0x1000u;
             m.ctx.cop0_errorepc = 0x2000u;
         },
         [](Machine& m) {
             EXPECT_EQ(m.ctx.pc, 0x1000u);
             EXPECT_EQ(m.ctx.cop0_status, 0x10001u);
         }},
        {"EI and DI set and clear the interrupt enable bit", {co(56), mfc0(2, 12), co(57)},
         [](Machine& m) { m.ctx.cop0_status = 0x1u; },
         [](Machine& m) {
             // MFC0 sits between EI and DI to record the intermediate Status, which DI has already
             // undone by the time the check runs.
             EXPECT_EQ(gprLow(m.ctx, 2), 0x10001u);
             EXPECT_EQ(m.ctx.cop0_status, 0x1u);
         }},

        // Moves between the register files copy bits unchanged.
        {"MTC1 copies the low word's bits, MFC1 sign-extends them back",
         {cop1(kMtc1, 9, 5), cop1(kMfc1, 10, 6)},
         [](Machine& m) {
             setGpr(m.ctx, 9, 0x12345678FF800001ull); // a signalling NaN pattern survives a copy
             m.ctx.f[6] = -1.0f;
         },
         [](Machine& m) {
             EXPECT_EQ(bits(m.ctx.f[5]), 0xFF800001u);
             // -1.0f is 0xBF800000; its top bit is set, so the upper half of the doubleword must
             // fill with ones.
             EXPECT_EQ(gprLow(m.ctx, 10), 0xFFFFFFFFBF800000ull);
         }},
        {"CTC1 to FCR31 keeps the defined bits, CFC1 reads them back; FCR0 reads 0 and ignores writes",
         {cop1(kCtc1, 9, 31), cop1(kCfc1, 10, 31), cop1(kCtc1, 11, 0), cop1(kCfc1, 12, 0)},
         [](Machine& m) {
             setGpr(m.ctx, 9, 0xFFFFFFFF);
             setGpr(m.ctx, 11, 0);
             setGpr(m.ctx, 12, 77);
         },
         [](Machine& m) {
             EXPECT_EQ(m.ctx.fcr31, 0x0183FFFFu);
             EXPECT_EQ(gprLow(m.ctx, 10), 0x0183FFFFu);
             EXPECT_EQ(gprLow(m.ctx, 12), 0u);
         }},

        // Arithmetic.
        arithmetic("ADD.S", 0, 1.5f, 2.25f, 3.75f),
        arithmetic("SUB.S", 1, 1.5f, 2.25f, -0.75f),
        arithmetic("MUL.S", 2, 1.5f, -4.0f, -6.0f),
        arithmetic("DIV.S", 3, 7.0f, 2.0f, 3.5f),
        arithmetic("SQRT.S reads ft", 4, 100.0f, 6.25f, 2.5f),
        arithmetic("ABS.S", 5, -2.5f, 9.0f, 2.5f),
        arithmetic("MOV.S", 6, -2.5f, 9.0f, -2.5f),
        arithmetic("NEG.S", 7, -2.5f, 9.0f, 2.5f),
        arithmetic("RSQRT.S divides fs by the root of ft", 22, 3.0f, 2.25f, 2.0f),
        arithmetic("MAX.S", 40, -1.0f, 0.5f, 0.5f),
        arithmetic("MIN.S", 41, -1.0f, 0.5f, -1.0f),
        {"DIV.S by zero sets the divide-by-zero flag and gives an infinity signed by both operands",
         {single(3, 3, 1, 2), single(3, 4, 5, 2), single(3, 6, 1, 7), single(3, 8, 5, 7)},
         [](Machine& m) {
             // Two dividends and two divisors cover the four sign pairs. -0.0f equals 0.0f in a
             // comparison, so both divisors take the divide-by-zero path and differ just in the
             // sign of the infinity.
             m.ctx.f[1] = 3.0f;
             m.ctx.f[5] = -3.0f;
             m.ctx.f[2] = 0.0f;
             m.ctx.f[7] = -0.0f;
             // C is set beforehand to show that the flag is added to FCR31 without disturbing
             // other bits.
             m.ctx.fcr31 = kConditionBit;
         },
         [](Machine& m) {
             EXPECT_EQ(m.ctx.f[3], INFINITY);
             EXPECT_EQ(m.ctx.f[4], -INFINITY);
             EXPECT_EQ(m.ctx.f[6], -INFINITY);
             EXPECT_EQ(m.ctx.f[8], INFINITY);
             EXPECT_EQ(m.ctx.fcr31, kConditionBit | kDivideByZeroBit);
         }},
        {"DIV.S with fd equal to fs divides the old value", {single(3, 1, 1, 2)},
         [](Machine& m) {
             m.ctx.f[1] = 9.0f;
             m.ctx.f[2] = 4.0f;
         },
         [](Machine& m) {
             EXPECT_EQ(m.ctx.f[1], 2.25f);
             EXPECT_EQ(m.ctx.fcr31, 0u);
         }},

        // The accumulator.
        accumulate("ADDA.S", 24, 5.5f),
        accumulate("SUBA.S", 25, -2.5f),
        accumulate("MULA.S", 26, 6.0f),
        {"MADD.S and MSUB.S add to and subtract from the accumulator without changing it",
         {single(28, 3, 1, 2), single(29, 4, 1, 2)},
         [](Machine& m) {
             // 1 + 2 * 3 = 7 and 1 - 2 * 3 = -5. Had MADD.S changed the accumulator to 7, MSUB.S
             // would give 1 instead.
             m.ctx.f_acc = 1.0f;
             m.ctx.f[1] = 2.0f;
             m.ctx.f[2] = 3.0f;
         },
         [](Machine& m) {
             EXPECT_EQ(m.ctx.f[3], 7.0f);
             EXPECT_EQ(m.ctx.f[4], -5.0f);
             EXPECT_EQ(m.ctx.f_acc, 1.0f);
         }},
        {"MADDA.S then MSUBA.S accumulate", {single(30, 0, 1, 2), single(31, 0, 2, 2)},
         [](Machine& m) {
             // The second word uses register 2 for both operands: 1 + 2 * 3 = 7, then 7 - 3 * 3 =
             // -2.
             m.ctx.f_acc = 1.0f;
             m.ctx.f[1] = 2.0f;
             m.ctx.f[2] = 3.0f;
         },
         [](Machine& m) { EXPECT_EQ(m.ctx.f_acc, 1.0f + 6.0f - 9.0f); }},

        // Conversions.
        toWord("ROUND.W.S rounds half to even", 12, 2.5f, 2),
        toWord("ROUND.W.S of a negative half", 12, -3.5f, -4),
        toWord("TRUNC.W.S", 13, -2.75f, -2),
        toWord("CEIL.W.S", 14, -2.75f, -2),
        toWord("CEIL.W.S upwards", 14, 2.25f, 3),
        toWord("FLOOR.W.S", 15, -2.25f, -3),
        toWord("CVT.W.S truncates on the R5900", 36, 2.75f, 2),
        toWord("CVT.W.S truncates negative values towards zero", 36, -2.75f, -2),
        {"CVT.S.W reads the word's bits", {cvtSW(3, 1)},
         [](Machine& m) { m.ctx.f[1] = fromBits(static_cast<uint32_t>(-7)); },
         [](Machine& m) { EXPECT_EQ(m.ctx.f[3], -7.0f); }},

        // Compares.
        compare("C.F.S never holds", 48, 1.0f, 1.0f, true, false),
        compare("C.EQ.S equal", 50, 1.0f, 1.0f, false, true),
        compare("C.EQ.S unequal", 50, 1.0f, 2.0f, true, false),
        compare("C.EQ.S of zeros of both signs", 50, 0.0f, -0.0f, false, true),
        compare("C.LT.S less", 60, -1.0f, 2.0f, false, true),
        compare("C.LT.S equal", 60, 2.0f, 2.0f, true, false),
        compare("C.LE.S equal", 62, 2.0f, 2.0f, false, true),
        compare("C.LE.S greater", 62, 3.0f, 2.0f, true, false),
        compare("C.OLT.S", 52, 1.0f, 2.0f, false, true),
        compare("C.ULE.S greater", 55, 3.0f, 2.0f, true, false),
        compare("C.UN.S of ordered values", 49, 3.0f, 2.0f, true, false),
        {"C.LT.S feeds BC1T", {single(60, 0, 1, 2), 0x45010010u, 0u},
         [](Machine& m) {
             // The branch sits at 0x00100004 and its offset of 0x10 words, or 0x40 bytes, counts
             // from the delay slot at 0x00100008, so the target is 0x00100048. The zero word fills
             // the delay slot.
             m.ctx.f[1] = 1.0f;
             m.ctx.f[2] = 2.0f;
         },
         [](Machine& m) { EXPECT_EQ(m.ctx.pc, 0x00100004u + 4 + 0x40); }},
        {"C.LT.S false: BC1T falls through", {single(60, 0, 1, 2), 0x45010010u, 0u},
         [](Machine& m) {
             // Condition false: execution continues after the delay slot, at 0x0010000C.
             m.ctx.f[1] = 2.0f;
             m.ctx.f[2] = 1.0f;
         },
         [](Machine& m) { EXPECT_EQ(m.ctx.pc, 0x0010000Cu); }},
    };
    return all;
}

TEST(CopInstructions, AgainstHandWorkedStates) {
    quomp::testing::runHandWorkedCases(cases());
}

// The TLB belongs to the runtime; the test runtime has none and stops the run.
TEST(CopInstructions, TlbOperationsReachTheRuntime) {
    // Each inner list is a sequence of its own (TLBR, TLBWI, TLBWR, TLBP), so a throw in one does
    // not keep the others from running.
    TranslatedInstructions translated(std::vector<std::vector<uint32_t>>{{co(1)}, {co(2)}, {co(6)}, {co(8)}});
    for (size_t i = 0; i < translated.size(); ++i) {
        Machine m;
        EXPECT_THROW(translated.run(i, m.ram.data(), m.ctx, m.runtime), GuestFault) << translated.text(i);
    }
}

// Translation itself must succeed for these words; the exception comes from the generated
// statement when it executes.
TEST(CopInstructions, UntranslatableEncodingsThrowWhenReached) {
    // ADD.D, and the CO operation 0.
    TranslatedInstructions translated(std::vector<std::vector<uint32_t>>{{0x46221000u}, {co(0)}});
    for (size_t i = 0; i < translated.size(); ++i) {
        Machine m;
        EXPECT_THROW(translated.run(i, m.ram.data(), m.ctx, m.runtime), std::runtime_error) << translated.text(i);
    }
}

} // namespace
