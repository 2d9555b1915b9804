// Single base instructions as quomp translates them, run against chosen states; the expected
// values are worked out by hand from the instruction definitions.
#include "instruction_runner.h"

#include <gtest/gtest.h>

#include <functional>

using namespace bkw_test_runtime;

namespace {

// Encodes the register format with a major opcode of 0, so the top six bits stay clear. For
// example, special(3, 4, 2, 0, 0x21) gives 0x00641021, ADDU $2, $3, $4. The fields are not masked,
// so each argument has to fit its own field.
uint32_t special(uint32_t rs, uint32_t rt, uint32_t rd, uint32_t sa, uint32_t function) {
    return (rs << 21) | (rt << 16) | (rd << 11) | (sa << 6) | function;
}
// The mask keeps a 16-bit offset out of the register fields; a negative offset is passed as its
// two's complement, so 0xFFFF means -1.
uint32_t immediate(uint32_t opcode, uint32_t rs, uint32_t rt, uint32_t value) {
    return (opcode << 26) | (rs << 21) | (rt << 16) | (value & 0xFFFF);
}
constexpr uint32_t kNop = 0;

// Everything one case can change. The test builds a new one for each case, so registers, RAM and
// device memory do not carry over.
struct Machine {
    GuestRam ram;
    PS2Runtime runtime;
    R5900Context ctx;
};

// The setup runs before the translated words and the check after them, both on the same Machine;
// what is the label shown with a failure.
struct Case {
    const char* what;
    std::vector<uint32_t> words;
    std::function<void(Machine&)> setup;
    std::function<void(Machine&)> check;
};

// Built once, on the first call. The test relies on the order staying fixed, because a case's
// position here is also its index in the translated library.
const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        {"ADDU sign-extends the 32-bit sum and keeps the upper doubleword",
         {special(3, 4, 2, 0, 0x21)},
         [](Machine& m) {
             setGpr(m.ctx, 2, 0, 0xABCD);
             setGpr(m.ctx, 3, 0x7FFFFFFF);
             setGpr(m.ctx, 4, 1);
         },
         [](Machine& m) {
             // 0x7FFFFFFF + 1 is 0x80000000 in 32 bits, and its set bit 31 fills the upper word.
             EXPECT_EQ(gprLow(m.ctx, 2), 0xFFFFFFFF80000000ull);
             EXPECT_EQ(gprHigh(m.ctx, 2), 0xABCDu);
         }},
        {"SRA shifts in copies of bit 31",
         {special(0, 3, 2, 0, 3) | (4 << 6)},
         [](Machine& m) { setGpr(m.ctx, 3, 0x80000010u); },
         [](Machine& m) { EXPECT_EQ(gprLow(m.ctx, 2), 0xFFFFFFFFF8000001ull); }},
        {"R5900 three-operand MULT writes rd, LO and HI",
         {special(3, 4, 2, 0, 0x18)},
         [](Machine& m) {
             setGpr(m.ctx, 3, static_cast<uint64_t>(-3));
             setGpr(m.ctx, 4, 0x40000000);
         },
         [](Machine& m) {
             EXPECT_EQ(gprLow(m.ctx, 2), 0x40000000ull);  // low word of -0xC0000000
             EXPECT_EQ(m.ctx.lo, 0x40000000ull);
             // The product -0xC0000000 is 0xFFFFFFFF40000000 in 64 bits. HI gets the upper word
             // and LO the lower, each sign-extended, so only HI has its upper half filled with
             // ones.
             EXPECT_EQ(m.ctx.hi, 0xFFFFFFFFFFFFFFFFull);
         }},
        {"DIV by zero leaves LO = -1 for a non-negative dividend and HI = the dividend",
         {special(3, 0, 0, 0, 0x1A)},
         [](Machine& m) { setGpr(m.ctx, 3, 17); },
         [](Machine& m) {
             // The divisor is register 0, which always reads as zero.
             EXPECT_EQ(m.ctx.lo, 0xFFFFFFFFFFFFFFFFull);
             EXPECT_EQ(m.ctx.hi, 17u);
         }},
        {"LB sign-extends the byte it reads through a kseg0 address",
         {immediate(32, 29, 2, 0xFFFF)},
         [](Machine& m) {
             // The offset 0xFFFF counts as -1, so the load reads 0x80001000, which is byte 0x1000
             // of RAM.
             setGpr(m.ctx, 29, 0x80001001u);
             m.ram.data()[0x1000] = 0x80;
         },
         [](Machine& m) { EXPECT_EQ(gprLow(m.ctx, 2), 0xFFFFFFFFFFFFFF80ull); }},
        {"SW through a register reaches the scratchpad",
         {immediate(43, 4, 5, 8)},
         [](Machine& m) {
             setGpr(m.ctx, 4, 0x70000000u);
             setGpr(m.ctx, 5, 0x12345678);
         },
         [](Machine& m) { EXPECT_EQ(peekDevice32(m.runtime, 0x70000008u), 0x12345678u); }},
        {"LQ ignores the low four address bits and fills all 128 bits",
         {immediate(30, 4, 2, 0)},
         [](Machine& m) {
             // 0x2009 with its low four bits cleared is 0x2000, where the bytes 1 to 16 start;
             // little-endian order puts byte 1 lowest in the register.
             setGpr(m.ctx, 4, 0x2009);
             for (int i = 0; i < 16; ++i) m.ram.data()[0x2000 + i] = static_cast<uint8_t>(i + 1);
         },
         [](Machine& m) {
             EXPECT_EQ(gprLow(m.ctx, 2), 0x0807060504030201ull);
             EXPECT_EQ(gprHigh(m.ctx, 2), 0x100F0E0D0C0B0A09ull);
         }},
        {"MOVZ moves the whole 128-bit register when rt is zero",
         {special(3, 0, 2, 0, 0x0A)},
         [](Machine& m) { setGpr(m.ctx, 3, 5, 6); },
         [](Machine& m) {
             EXPECT_EQ(gprLow(m.ctx, 2), 5u);
             EXPECT_EQ(gprHigh(m.ctx, 2), 6u);
         }},
        {"BEQ taken leaves for its target after running the delay slot",
         {immediate(4, 3, 4, 0x10), immediate(9, 0, 5, 7)},
         [](Machine& m) {
             setGpr(m.ctx, 3, 1);
             setGpr(m.ctx, 4, 1);
         },
         [](Machine& m) {
             // The target counts from the delay slot: 0x00100004 plus 0x10 words of 4 bytes is
             // 0x00100044.
             EXPECT_EQ(m.ctx.pc, 0x00100000u + 4 + 0x40);
             EXPECT_EQ(gprLow(m.ctx, 5), 7u);
             EXPECT_FALSE(m.ctx.in_delay_slot);
         }},
        {"BEQL not taken annuls its delay slot",
         {immediate(20, 3, 4, 0x10), immediate(9, 0, 5, 7)},
         [](Machine& m) {
             setGpr(m.ctx, 3, 1);
             setGpr(m.ctx, 4, 2);
             // A delay slot that ran would put 7 here, so a surviving 99 shows that it was
             // skipped.
             setGpr(m.ctx, 5, 99);
         },
         [](Machine& m) {
             // The branch and its annulled delay slot take 8 bytes, so execution goes on right
             // behind both.
             EXPECT_EQ(m.ctx.pc, 0x00100008u);
             EXPECT_EQ(gprLow(m.ctx, 5), 99u);
         }},
        {"BNE compares all 64 bits",
         {immediate(5, 3, 4, 0x10), kNop},
         [](Machine& m) {
             // The low words of both registers are 1 and only bit 32 differs, so a 32-bit
             // comparison would find them equal and not branch.
             setGpr(m.ctx, 3, 0x100000001ull);
             setGpr(m.ctx, 4, 1);
         },
         [](Machine& m) { EXPECT_EQ(m.ctx.pc, 0x00100044u); }},
    };
    return all;
}

TEST(InstructionRunner, BaseInstructionsAgainstHandWorkedStates) {
    std::vector<std::vector<uint32_t>> words;
    for (const Case& c : cases()) words.push_back(c.words);
    // All cases go into one library, so the compiler runs once for the whole table.
    TranslatedInstructions translated(words);
    ASSERT_EQ(translated.size(), cases().size());
    for (size_t i = 0; i < cases().size(); ++i) {
        SCOPED_TRACE(cases()[i].what);
        const auto* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
        // The count of recorded results before the case is compared with the count after it. A
        // rise means this case reported something, and the generated text is then added to the
        // output.
        const int partsBefore = result->total_part_count();
        Machine m;
        cases()[i].setup(m);
        translated.run(i, m.ram.data(), m.ctx, m.runtime);
        cases()[i].check(m);
        if (result->total_part_count() != partsBefore) ADD_FAILURE() << translated.text(i);
    }
}

// Building the library stands outside EXPECT_THROW, so the word has to translate and compile; the
// exception may come only from running it. GuestFault would satisfy the expectation too, since it
// derives from std::runtime_error.
TEST(InstructionRunner, UntranslatableWordsThrowWhenReached) {
    TranslatedInstructions translated(std::vector<std::vector<uint32_t>>{{0x74000000u}});
    Machine m;
    EXPECT_THROW(translated.run(0, m.ram.data(), m.ctx, m.runtime), std::runtime_error);
}

} // namespace
