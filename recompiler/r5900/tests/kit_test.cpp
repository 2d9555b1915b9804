// The kit's text conventions, predicates and concurrency. Identity and operands against an
// outside decoder are checked by the oracle test; this file pins what only we define: the
// exact text of every operand form and of the ".word" form.
#include "r5900/r5900.h"
#include "r5900/r5900_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// A row ties one word at one address to its exact text, padding included. Just the jal and j rows
// need a nonzero address, because their target takes its top bits from there: 0x08000004 at
// 0x80001000 has index 4, hence offset 0x10, and prints as func_80000010. Branches print relative
// to the dot, so zero serves them.
struct TextCase {
    uint32_t word;
    uint32_t address;
    const char* text;
};

// Operands begin at column 12, and a mnemonic without operands has no trailing blanks. Signed
// fields print a signed magnitude: the low half of 0x1440FFFE is 0xFFFE, shown as -0x2. A zero
// code is left out, as in the two syscall rows. The data form shows the word, the recognised
// instruction or INVALID, the bits left over, and the table. For 0x03E01008 the instruction is
// 0x03E00008, so 00001000 is left; an INVALID row repeats the whole word instead.
const TextCase kTextCases[] = {
    {0x00000000, 0, "nop"},
    {0x27BDFFE0, 0, "addiu       $sp, $sp, -0x20"},
    {0x3C048000, 0, "lui         $a0, 0x8000"},
    {0x3084FFFF, 0, "andi        $a0, $a0, 0xFFFF"},
    {0x8FBF001C, 0, "lw          $ra, 0x1C($sp)"},
    {0x8C82FFF0, 0, "lw          $v0, -0x10($a0)"},
    {0x78A40010, 0, "lq          $a0, 0x10($a1)"},
    {0xD8A40010, 0, "lqc2        $vf4, 0x10($a1)"},
    {0xC4A20004, 0, "lwc1        $f2, 0x4($a1)"},
    {0xBC5A0000, 0, "cache       0x1A, 0x0($v0)"},
    {0x03E00008, 0, "jr          $ra"},
    {0x0320F809, 0, "jalr        $ra, $t9"},
    {0x0C040000, 0x00100000, "jal         func_100000"},
    {0x08000004, 0x80001000, "j           func_80000010"},
    {0x10000003, 0, "b           . + 4 + (0x3 << 2)"},
    {0x1440FFFE, 0, "bnez        $v0, . + 4 + (-0x2 << 2)"},
    {0x10400002, 0, "beqz        $v0, . + 4 + (0x2 << 2)"},
    {0x10A40002, 0, "beq         $a1, $a0, . + 4 + (0x2 << 2)"},
    {0x04110005, 0, "bal         . + 4 + (0x5 << 2)"},
    {0x04B10005, 0, "bgezal      $a1, . + 4 + (0x5 << 2)"},
    {0x00801025, 0, "move        $v0, $a0"},
    {0x00801021, 0, "move        $v0, $a0"},
    {0x0080102D, 0, "move        $v0, $a0"},
    {0x00A01027, 0, "not         $v0, $a1"},
    {0x00051023, 0, "negu        $v0, $a1"},
    {0x00A41021, 0, "addu        $v0, $a1, $a0"},
    {0x000210C0, 0, "sll         $v0, $v0, 3"},
    {0x0002103C, 0, "dsll32      $v0, $v0, 0"},
    {0x00A41018, 0, "mult        $v0, $a1, $a0"},
    {0x00A4001A, 0, "div         $a1, $a0"},
    {0x0000000C, 0, "syscall"},
    {0x0000100C, 0, "syscall     0x40"},
    {0x0007000D, 0, "break       0x1C00"},
    {0x00E001F4, 0, "teq         $a3, $zero, 0x7"},
    {0x00E00034, 0, "teq         $a3, $zero"},
    {0x0000000F, 0, "sync"},
    {0x0000040F, 0, "sync.p"},
    {0x0480FFFF, 0, "bltz        $a0, . + 4 + (-0x1 << 2)"},
    {0x0598FFFF, 0, "mtsab       $t4, -0x1"},
    {0x40026000, 0, "mfc0        $v0, Status"},
    {0x40823800, 0, "mtc0        $v0, $7"},
    {0x4002C802, 0, "mfps        $v0, 0x1"},
    {0x4002C000, 0, "mfbpc       $v0"},
    {0x41010002, 0, "bc0t        . + 4 + (0x2 << 2)"},
    {0x42000018, 0, "eret"},
    {0x42000038, 0, "ei"},
    {0x44811000, 0, "mtc1        $at, $f2"},
    {0x4442F800, 0, "cfc1        $v0, $31"},
    {0x46020840, 0, "add.s       $f1, $f1, $f2"},
    {0x46020004, 0, "sqrt.s      $f0, $f2"},
    {0x46001064, 0, "cvt.w.s     $f1, $f2"},
    {0x46020818, 0, "adda.s      $f1, $f2"},
    {0x46020832, 0, "c.eq.s      $f1, $f2"},
    {0x46801060, 0, "cvt.s.w     $f1, $f2"},
    {0x48221801, 0, "qmfc2.i     $v0, $vf3"},
    {0x48A21800, 0, "qmtc2       $v0, $vf3"},
    {0x48C2F800, 0, "ctc2        $v0, $vi31"},
    {0x49000003, 0, "bc2f        . + 4 + (0x3 << 2)"},
    {0x4BE110C0, 0, "vaddx.xyzw  $vf3, $vf2, $vf1x"},
    {0x4BE1103D, 0, "vadday.xyzw $ACC, $vf2, $vf1y"},
    {0x4A0010DC, 0, "vmulq       $vf3, $vf2, $Q"},
    {0x4B0010DE, 0, "vmuli.x     $vf3, $vf2, $I"},
    {0x4A2110E8, 0, "vadd.w      $vf3, $vf2, $vf1"},
    {0x4BC110EE, 0, "vopmsub.xyz $vf3, $vf2, $vf1"},
    {0x4BE113BC, 0, "vdiv        $Q, $vf2w, $vf1w"},
    {0x4A2103BD, 0, "vsqrt       $Q, $vf1x"},
    {0x4A0110F8, 0, "vcallms     0x2218"},
    {0x4A00D839, 0, "vcallmsr    $vi27"},
    {0x4A0110F2, 0, "viaddi      $vi1, $vi2, 0x3"},
    {0x4A0117F2, 0, "viaddi      $vi1, $vi2, -0x1"},
    {0x4A0110F0, 0, "viadd       $vi3, $vi2, $vi1"},
    {0x4BE1137C, 0, "vlqi.xyzw   $vf1, ($vi2++)"},
    {0x4BE1137F, 0, "vsqd.xyzw   $vf2, (--$vi1)"},
    {0x4B0113FE, 0, "vilwr.x     $vi1, ($vi2)"},
    {0x4A2113FC, 0, "vmtir       $vi1, $vf2y"},
    {0x4BE113FD, 0, "vmfir.xyzw  $vf1, $vi2"},
    {0x4BC111FF, 0, "vclipw.xyz  $vf2, $vf1w"},
    {0x4A20143E, 0, "vrinit      $R, $vf2y"},
    {0x4BE1043C, 0, "vrnext.xyzw $vf1, $R"},
    {0x4BE1113C, 0, "vitof0.xyzw $vf1, $vf2"},
    {0x4A0002FF, 0, "vnop"},
    {0x4A0003BF, 0, "vwaitq"},
    {0x70A63808, 0, "paddw       $a3, $a1, $a2"},
    {0x70A638C9, 0, "psrlvw      $a3, $a2, $a1"},
    {0x70A60349, 0, "pdivw       $a1, $a2"},
    {0x70003830, 0, "pmfhl.lw    $a3"},
    {0x70A00031, 0, "pmthl.lw    $a1"},
    {0x700638F4, 0, "psllh       $a3, $a2, 3"},
    {0x70A00229, 0, "pmthi       $a1"},
    {0x70A63800, 0, "madd        $a3, $a1, $a2"},
    // Unidentified words, and identified ones with stray bits, read as data.
    {0x0000000E, 0, ".word       0x0000000E                   # INVALID # 0000000E <InstrIdType: R5900_SPECIAL>"},
    {0xF0000000, 0, ".word       0xF0000000                   # INVALID # F0000000 <InstrIdType: R5900_NORMAL>"},
    {0x70000005, 0, ".word       0x70000005                   # INVALID # 70000005 <InstrIdType: R5900_MMI>"},
    {0x03E01008, 0, ".word       0x03E01008                   # jr          $ra # 00001000 <InstrIdType: R5900_SPECIAL>"},
    {0x4BE113FE, 0, ".word       0x4BE113FE                   # vilwr.xyzw  $vi1, ($vi2) # 01E00000 <InstrIdType: R5900_COP2_SPECIAL2>"},
    {0x4BE111FF, 0, ".word       0x4BE111FF                   # vclipw.xyzw $vf2, $vf1w # 00200000 <InstrIdType: R5900_COP2_SPECIAL2>"},
    {0x46200000, 0, ".word       0x46200000                   # INVALID # 46200000 <InstrIdType: R5900_COP1>"},
    {0x42200018, 0, ".word       0x42200018                   # eret # 00200000 <InstrIdType: R5900_COP0_TLB>"},
};

TEST(KitText, RendersEveryOperandFormAndTheDataForm) {
    for (const TextCase& c : kTextCases) {
        // A failed EXPECT does not end the loop, so one run lists every wrong row. The word is
        // streamed in hex because the text alone does not say which encoding produced it.
        EXPECT_EQ(r5900::disassemble(r5900::decode(c.word, c.address)), c.text) << std::hex << c.word;
    }
}

// The returned length counts the characters stored, without the terminator, and not the length the
// full text would have had. A caller therefore cannot use it to learn the size needed.
TEST(KitText, BufferFormCutsToCapacityAndTerminates) {
    const r5900::Decoded d = r5900::decode(0x27BDFFE0, 0);
    // Six bytes hold five characters and the terminator, so the text is cut exactly after "addiu".
    char small[6];
    // The filler shows that the terminator comes from the call and was not a zero already lying in
    // the array.
    std::memset(small, 'x', sizeof(small));
    EXPECT_EQ(r5900::disassemble(d, small, sizeof(small)), 5u);
    EXPECT_STREQ(small, "addiu");
    // With capacity one, the sole byte goes to the terminator and the length is 0.
    char one[1] = {'x'};
    EXPECT_EQ(r5900::disassemble(d, one, 1), 0u);
    EXPECT_EQ(one[0], '\0');
}

TEST(KitText, NeverHoldsLineBreaksOrBackslashesAndFitsTheSizeAnswered) {
    // The fixed seed gives the same words on each run, so a failure can be reproduced.
    std::mt19937 random(4);
    char buffer[r5900::kMaxTextSize + 1];
    size_t longest = 0;
    for (int i = 0; i < 400000; ++i) {
        // Half the words in the coprocessor and MMI space, where the longest texts live.
        uint32_t w = random();
        // Odd rounds keep the low 26 bits and replace the major opcode. A word of 0xFFFFFFFF
        // becomes 0x73FFFFFF when i is 1 and 0x4BFFFFFF when i is 3; even rounds leave the word as
        // drawn.
        if (i & 1) w = (w & 0x03FFFFFF) | ((i & 2) ? 0x48000000u : 0x70000000u);
        // Clearing the low two bits gives a word-aligned address that still varies in its top
        // bits, which jump targets depend on.
        const r5900::Decoded d = r5900::decode(w, w & ~3u);
        const size_t length = r5900::disassemble(d, buffer, sizeof(buffer));
        // The comparison is strict because the length leaves out the terminator, which also needs
        // a byte of the answered size.
        ASSERT_LT(length, r5900::textSize(d)) << std::hex << w;  // never cut
        ASSERT_EQ(std::strpbrk(buffer, "\n\r\\"), nullptr) << buffer;
        longest = std::max(longest, length);
    }
    EXPECT_GT(longest, 80u);  // the data form with an identified text was met

    // The longest operands of every instruction, alone and with stray bits.
    for (uint16_t id = 1; id < static_cast<uint16_t>(r5900::Id::Count); ++id) {
        // The row supplies the fixed bits of the instruction and the mask of its operand fields.
        // Joining both sets every field bit, which a random draw would seldom do.
        const r5900::detail::Row& row = r5900::detail::row(static_cast<r5900::Id>(id));
        for (uint32_t stray : {0u, 0x03FFFFFFu, 0x0000FFFFu, 0x0000F7C1u}) {
            // The OR can set bits but not clear them, and the mask keeps the major opcode from
            // changing. Stray bits may still fall on a selector and turn the word into another
            // instruction; the two checks below must hold for whatever results.
            const uint32_t w = row.encoding | row.fields | (stray & ~0xFC000000u);
            // This is the highest word-aligned address, so adding 4 to it wraps to zero in 32
            // bits.
            const r5900::Decoded d = r5900::decode(w, 0xFFFFFFFC);
            const size_t length = r5900::disassemble(d, buffer, sizeof(buffer));
            ASSERT_LT(length, r5900::textSize(d)) << std::hex << w;
            ASSERT_EQ(std::strpbrk(buffer, "\n\r\\"), nullptr) << buffer;
        }
    }
}

// A call is a jump or branch that links, even a conditional one such as bgezal. A return is jr
// through $ra alone: 0x03E00008 has register 31 in its source field and counts, while 0x03200008
// has register 25 and does not.
TEST(KitPredicates, CallsReturnsDelaySlotsAndTables) {
    struct Case {
        uint32_t word;
        bool call, ret, delay;
        uint32_t flags;
    };
    const Case cases[] = {
        {0x0C040000, true, false, true, r5900::kIsJump | r5900::kDoesLink},  // jal
        {0x08040000, false, false, true, r5900::kIsJump},                   // j is no call
        {0x0320F809, true, false, true, r5900::kIsJump | r5900::kDoesLink | r5900::kModifiesRd},  // jalr
        {0x03E00008, false, true, true, r5900::kIsJump},                    // jr $ra
        {0x03200008, false, false, true, r5900::kIsJump},                   // jr $t9
        {0x04B10005, true, false, true, r5900::kIsBranch | r5900::kDoesLink},  // bgezal
        {0x04D30005, true, false, true, r5900::kIsBranch | r5900::kDoesLink},  // bgezall
        {0x45010003, false, false, true, r5900::kIsBranch},                 // bc1t
        {0x42000018, false, false, false, 0},                               // eret: the decoder's rule
        {0x0000000C, false, false, false, 0},                               // syscall
        {0x00E00034, false, false, false, r5900::kIsTrap},                  // teq
        {0x00A4001A, false, false, false, r5900::kModifiesHi | r5900::kModifiesLo},  // div
        {0x8FBF001C, false, false, false, r5900::kModifiesRt | r5900::kDoesLoad},    // lw
        {0xAFBF001C, false, false, false, r5900::kDoesStore},               // sw
        {0xBC5A0000, false, false, false, 0},                               // cache: no memory access
        {0x44811000, false, false, false, r5900::kModifiesFs},              // mtc1
        {0x46020840, false, false, false, r5900::kModifiesFd},              // add.s
        {0x70A00229, false, false, false, r5900::kModifiesHi},              // pmthi
        {0x0000000E, false, false, false, 0},                               // unidentified
    };
    for (const Case& c : cases) {
        const r5900::Decoded d = r5900::decode(c.word, 0);
        EXPECT_EQ(r5900::isFunctionCall(d), c.call) << std::hex << c.word;
        EXPECT_EQ(r5900::isReturn(d), c.ret) << std::hex << c.word;
        EXPECT_EQ(r5900::hasDelaySlot(d), c.delay) << std::hex << c.word;
        // Flags are compared as a whole, so an extra flag fails just like a missing one.
        EXPECT_EQ(r5900::flags(d), c.flags) << std::hex << c.word;
    }
    // The eret row above expects no flags and no delay slot, which an unidentified word would also
    // give. This line proves that the word was recognised.
    EXPECT_EQ(r5900::decode(0x42000018, 0).id, r5900::Id::Eret);
    // A word that names no instruction still reports the table where the lookup ended, and the
    // data form prints that table.
    EXPECT_EQ(r5900::decode(0x70000005, 0).table, r5900::Table::Mmi);
    // The low six bits are 0x29, which lead from the MMI table on to Mmi3; the function 5 of the
    // word above leads no further.
    EXPECT_EQ(r5900::decode(0x700001E9, 0).table, r5900::Table::Mmi3);
    EXPECT_STREQ(r5900::tableName(r5900::Table::Cop2Special1), "R5900_COP2_SPECIAL1");
}

// Output workers render concurrently; every thread must see the single-threaded text.
TEST(KitThreads, ConcurrentRenderingMatchesSequential) {
    std::mt19937 random(7);
    std::vector<uint32_t> words(20000);
    for (uint32_t& w : words) w = random();
    std::vector<std::string> expected;
    // The expected texts are finished before the first thread starts. From then on words and
    // expected are only read, so they need no lock.
    for (uint32_t w : words) expected.push_back(r5900::disassemble(r5900::decode(w, w)));
    // Each thread owns one counter, and the vector is not resized while they run, so no two
    // threads write the same element.
    std::vector<size_t> differences(8, 0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < differences.size(); ++t) {
        // The index t is captured by value because the loop changes it while threads are running.
        // The other captures are references to locals that outlive the join below.
        threads.emplace_back([&, t] {
            for (size_t i = 0; i < words.size(); ++i) {
                // Each thread visits all words once but starts 997 further on than the one before
                // it: thread 1 at 997, thread 7 at 6979. At equal pace the threads are thus
                // rendering different words at the same moment.
                const size_t k = (i + t * 997) % words.size();
                if (r5900::disassemble(r5900::decode(words[k], words[k])) != expected[k]) ++differences[t];
            }
        });
    }
    // Joining makes the counters complete before they are read. A thread still joinable at its
    // destruction would terminate the program.
    for (std::thread& thread : threads) thread.join();
    for (size_t count : differences) EXPECT_EQ(count, 0u);
}

}  // namespace
