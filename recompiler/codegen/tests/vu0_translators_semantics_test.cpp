// COP2 instructions as quomp translates them, run against chosen vector-unit states; the expected
// values are worked out by hand from the VU0 instruction definitions: destination masks,
// broadcast lanes, the accumulator, Q, fixed-point scales, integer registers, control registers,
// clipping judgements, VU-memory stepping and the random register.

#include "instruction_runner.h"
#include "semantics_case_support.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstring>
#include <functional>

using namespace bkw_test_runtime;

namespace {

// Destination bits: x 8, y 4, z 2, w 1.
constexpr uint32_t X = 8, Y = 4, Z = 2, W = 1, XYZW = 15;

// Packs the fields from the top down: destination mask in bits 21 to 24, then ft, fs, fd and a
// six-bit function. Nothing is masked, so a register above 31 would spill into its neighbour.
// special1(X | Z, 2, 1, 3, 0x28) gives 0x4B4208E8.
uint32_t special1(uint32_t dest, uint32_t ft, uint32_t fs, uint32_t fd, uint32_t function) {
    return 0x4A000000u | dest << 21 | ft << 16 | fs << 11 | fd << 6 | function;
}
// The seven-bit code is split: its upper five bits take the place of fd and its low two bits join
// the fixed 0x3C. Code 0x2A becomes 10 << 6 | 0x3C | 2, which is 0x2BE. With no fd left, the forms
// that write a vector register write ft.
uint32_t special2(uint32_t dest, uint32_t ft, uint32_t fs, uint32_t code) {
    return 0x4A000000u | dest << 21 | ft << 16 | fs << 11 | (code >> 2) << 6 | 0x3C | (code & 3);
}
// The field selectors of VDIV, VSQRT, VRSQRT, VMTIR and the random-register operations share the
// destination bits: fsf in the low two, ftf in the high two.
uint32_t fieldBits(uint32_t fsf, uint32_t ftf = 0) { return ftf << 2 | fsf; }
uint32_t cfc2(uint32_t rt, uint32_t rd) { return 0x48400000u | rt << 16 | rd << 11; }
uint32_t ctc2(uint32_t rt, uint32_t rd) { return 0x48C00000u | rt << 16 | rd << 11; }

// Gives the pattern of a float for checks that compare whole vectors as words: bits(-1) is
// 0xBF800000.
uint32_t bits(float f) { return std::bit_cast<uint32_t>(f); }

using Lanes = std::array<float, 4>;
using Words = std::array<uint32_t, 4>;

// The guest state that one case sets up, runs on and checks. In the arrays index 0 is x and index
// 3 is w, the lowest and the highest SSE lane.
struct Machine {
    GuestRam ram;
    PS2Runtime runtime;
    R5900Context ctx;

    // The load is the unaligned one because a std::array of floats promises only four-byte
    // alignment.
    void setVf(int reg, Lanes v) { ctx.vu0_vf[reg] = _mm_loadu_ps(v.data()); }
    // Both the load and the cast keep the bits, so a pattern such as 0xFFFFFFF0, which is a NaN as
    // a float, arrives unchanged.
    void setVfWords(int reg, Words v) { ctx.vu0_vf[reg] = _mm_castsi128_ps(_mm_loadu_si128((const __m128i*)v.data())); }
    // Floats compare by value: 0 equals -0, and a NaN differs even from itself. Cases about exact
    // bits use vfWords instead.
    Lanes vf(int reg) const {
        Lanes v;
        _mm_storeu_ps(v.data(), ctx.vu0_vf[reg]);
        return v;
    }
    Words vfWords(int reg) const {
        Words v;
        _mm_storeu_si128((__m128i*)v.data(), _mm_castps_si128(ctx.vu0_vf[reg]));
        return v;
    }
    Lanes acc() const {
        Lanes v;
        _mm_storeu_ps(v.data(), ctx.vu0_acc);
        return v;
    }
    // The random register is held as four 32-bit words in one vector and is read as integers,
    // since a word of it may be any pattern.
    Words r() const {
        Words v;
        _mm_storeu_si128((__m128i*)v.data(), _mm_castps_si128(ctx.vu0_r));
        return v;
    }
    // The address is a plain offset into the RAM block and must leave room for 16 bytes. The x
    // word goes to the lowest address.
    void storeWords(uint32_t address, Words v) { std::memcpy(ram.data() + address, v.data(), sizeof(v)); }
    Words loadWords(uint32_t address) const {
        Words v;
        std::memcpy(v.data(), ram.data() + address, sizeof(v));
        return v;
    }
};

// The common starting state of the arithmetic cases: vf1 (1, 2, 3, 4), vf2 (10, 20, 30, 40),
// vf3 (-1, -2, -3, -4) as the destination's old value, the accumulator (100, 200, 300, 400),
// Q 1.
void arithmeticState(Machine& m) {
    // No value occurs twice among these vectors, so a swapped lane or a wrong source register
    // shows in the result.
    m.setVf(1, {1, 2, 3, 4});
    m.setVf(2, {10, 20, 30, 40});
    m.setVf(3, {-1, -2, -3, -4});
    // _mm_setr_ps takes x first; _mm_set_ps would reverse the fields.
    m.ctx.vu0_acc = _mm_setr_ps(100, 200, 300, 400);
    m.ctx.vu0_q = 1;
}

using Case = quomp::testing::SemanticsCase<Machine>;

// One arithmetic instruction into vf3 from the common state.
Case intoVf3(const char* what, uint32_t word, Lanes expected, std::function<void(Machine&)> extra = {}) {
    // The lambdas capture by value because they run after this function has returned.
    return {what, {word},
            [=](Machine& m) {
                arithmeticState(m);
                // It runs after the common state so that it can override it, as VADDq does with Q.
                // An empty std::function tests false, and calling one would throw.
                if (extra) extra(m);
            },
            [=](Machine& m) {
                // The comparison covers the fields outside the mask too. VADD.xz gives 1 + 10 = 11
                // in x and 3 + 30 = 33 in z, while y and w keep -2 and -4.
                EXPECT_EQ(m.vf(3), expected);
                // VMADD and VMSUB read the accumulator but must leave it alone: VMSUB computes 100
                // - 1 * 10 = 90 for x, and the 100 stays.
                EXPECT_EQ(m.acc(), (Lanes{100, 200, 300, 400}));
                EXPECT_EQ(m.vf(1), (Lanes{1, 2, 3, 4}));
            }};
}

// One accumulator instruction from the common state; vf3 stays as it was.
Case intoAcc(const char* what, uint32_t word, Lanes expected) {
    return {what, {word}, arithmeticState, [=](Machine& m) {
                // VMULA.xw puts 1 * 10 and 4 * 40 in x and w and leaves 200 and 300 between them.
                // VSUBAq takes the common Q of 1 from vf1, which gives 0, 1, 2, 3.
                EXPECT_EQ(m.acc(), expected);
                EXPECT_EQ(m.vf(3), (Lanes{-1, -2, -3, -4}));
            }};
}

// Q from the fields of vf8 (8, 0, -4, 16) and vf9 (2, 4, -1, 0); Q starts at 7.
Case toQ(const char* what, uint32_t word, float expected) {
    return {what, {word},
            [](Machine& m) {
                m.setVf(8, {8, 0, -4, 16});
                m.setVf(9, {2, 4, -1, 0});
                // The dividends of VDIV come from here: fsf 2 and ftf 0 divide vf1.z by vf8.x, 3 /
                // 8 = 0.375.
                m.setVf(1, {1, 2, 3, 4});
                // No case expects 7, so a translation that fails to write Q is noticed even where
                // the result is 0.
                m.ctx.vu0_q = 7;
            },
            [=](Machine& m) { EXPECT_EQ(m.ctx.vu0_q, expected); }};
}

// Fixed-point conversions from vf10 into vf11, all four fields.
Case convert(const char* what, uint32_t code, Words source, Words expected) {
    // Source and result are both given as words, so one check serves both directions. VFTOI15
    // scales 0.03 to 983.04 and keeps 983; VITOF4 turns -32 into -2.
    return {what, {special2(XYZW, 11, 10, code)}, [=](Machine& m) { m.setVfWords(10, source); },
            [=](Machine& m) { EXPECT_EQ(m.vfWords(11), expected); }};
}
Words floats(Lanes v) { return {bits(v[0]), bits(v[1]), bits(v[2]), bits(v[3])}; }
// The cast wraps modulo 2 to the 32nd, so -32 becomes 0xFFFFFFE0.
Words ints(std::array<int32_t, 4> v) {
    return {static_cast<uint32_t>(v[0]), static_cast<uint32_t>(v[1]), static_cast<uint32_t>(v[2]),
            static_cast<uint32_t>(v[3])};
}

// The integer operations on vi1, vi2 into vi3.
Case integer(const char* what, uint32_t function, uint16_t a, uint16_t b, uint16_t expected) {
    // These operations have no destination mask, hence the 0. With fs 1 and ft 2 the order of
    // VISUB is vi1 - vi2.
    return {what, {special1(0, 2, 1, 3, function)},
            [=](Machine& m) {
                m.ctx.vi[1] = a;
                m.ctx.vi[2] = b;
            },
            [=](Machine& m) {
                // 0xFFFF + 2 is 0x10001, of which a 16-bit register keeps 1; 0 - 1 wraps to
                // 0xFFFF.
                EXPECT_EQ(m.ctx.vi[3], expected);
                EXPECT_EQ(m.ctx.vi[1], a);
            }};
}

// VRINIT of vf17.y = 2.0 (bits 0x40000000) gives the seed followed by three steps of
// x * 0x41C64E6D + 0x3039.
constexpr Words kSeeded = {0x40000000u, 0x40003039u, 0x13DC167Eu, 0xE70427DFu};
void randomState(Machine& m) {
    // The x field is 0 for the zero-seed case, where 1 is used instead and the second word becomes
    // 0x41C64E6D + 0x3039 = 0x41C67EA6.
    m.setVf(17, {0, 2.0f, 0, 0});
    m.setVf(18, {-1, -1, -1, -1});
    // As bits this w is 0x3F800000. VRXOR joins it with the first seed word to 0x7F800000, xors in
    // that value shifted left by 7, giving 0xBF800000, then the result shifted right by 9, giving
    // 0xBFDFC000.
    m.setVf(19, {0, 0, 0, 1.0f});
}

// The table is built on the first call and lives until the program ends, so the reference stays
// valid. An entry holds a name, the words to run in order, a setup and a check; later words see
// what earlier ones wrote.
const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        // Arithmetic: masks, broadcast lanes, I and Q, the accumulator.
        intoVf3("VADD.xz", special1(X | Z, 2, 1, 3, 0x28), {11, -2, 33, -4}),
        intoVf3("VSUBy.xyzw subtracts the y field of ft from every field", special1(XYZW, 2, 1, 3, 0x05),
                {-19, -18, -17, -16}),
        intoVf3("VMULw.yw", special1(Y | W, 2, 1, 3, 0x1B), {-1, 80, -3, 160}),
        intoVf3("VMULi.xyzw", special1(XYZW, 2, 1, 3, 0x1E), {0.5f, 1, 1.5f, 2},
                [](Machine& m) { m.ctx.vu0_i = 0.5f; }),
        intoVf3("VADDq.x", special1(X, 2, 1, 3, 0x20), {3.5f, -2, -3, -4}, [](Machine& m) { m.ctx.vu0_q = 2.5f; }),
        intoVf3("VMADDz.xyzw adds the product with ft.z to the accumulator", special1(XYZW, 2, 1, 3, 0x0A),
                {130, 260, 390, 520}),
        intoVf3("VMSUB.xyz", special1(X | Y | Z, 2, 1, 3, 0x2D), {90, 160, 210, -4}),
        intoVf3("VMAX.xyzw", special1(XYZW, 4, 1, 3, 0x2B), {5, 2, 50, 4},
                [](Machine& m) { m.setVf(4, {5, -5, 50, 0}); }),
        intoVf3("VMINIi.xyzw", special1(XYZW, 2, 1, 3, 0x1F), {1, 2, 2.5f, 2.5f},
                [](Machine& m) { m.ctx.vu0_i = 2.5f; }),
        intoVf3("VMAXx.yz", special1(Y | Z, 2, 1, 3, 0x10), {-1, 10, 10, -4}),
        {"vf0 is an ordinary destination", {special1(XYZW, 2, 1, 0, 0x28)}, arithmeticState,
         [](Machine& m) {
             // Register number 0 gets the plain sums, 1 + 10 up to 4 + 40.
             EXPECT_EQ(m.vf(0), (Lanes{11, 22, 33, 44}));
             EXPECT_EQ(m.vf(3), (Lanes{-1, -2, -3, -4}));
         }},
        intoAcc("VMULA.xw", special2(X | W, 2, 1, 0x2A), {10, 200, 300, 160}),
        intoAcc("VMADDAx.y", special2(Y, 2, 1, 0x08), {100, 220, 300, 400}),
        intoAcc("VSUBAq.xyzw", special2(XYZW, 2, 1, 0x24), {0, 1, 2, 3}),
        {"VMULA then VMADD sums both products",
         {special2(XYZW, 2, 1, 0x2A), special1(XYZW, 1, 1, 3, 0x29)},
         arithmeticState,
         [](Machine& m) {
             // VMULA replaces the accumulator with (10, 40, 90, 160), then VMADD adds the squares
             // of vf1: 10 + 1 = 11 up to 160 + 16 = 176.
             EXPECT_EQ(m.vf(3), (Lanes{11, 44, 99, 176}));
             EXPECT_EQ(m.acc(), (Lanes{10, 40, 90, 160}));
         }},
        {"VOPMULA then VOPMSUB give the cross product",
         {special2(X | Y | Z, 6, 5, 0x2E), special1(X | Y | Z, 5, 6, 7, 0x2E)},
         [](Machine& m) {
             // The w fields are odd values outside the xyz mask, so a leak from them would show.
             m.setVf(5, {1, 2, 3, 99});
             m.setVf(6, {4, 5, 6, 77});
             m.setVf(7, {0, 0, 0, 9});
             m.ctx.vu0_acc = _mm_setr_ps(0, 0, 0, 55);
         },
         [](Machine& m) {
             // Each product pairs the next field of vf5 with the one after it of vf6: 2 * 6, 3 * 4
             // and 1 * 5.
             EXPECT_EQ(m.acc(), (Lanes{12, 12, 5, 55}));
             // The second instruction swaps the operands, so it subtracts 5 * 3, 6 * 1 and 4 * 2:
             // 12 - 15, 12 - 6 and 5 - 8.
             EXPECT_EQ(m.vf(7), (Lanes{-3, 6, -3, 9}));
         }},
        {"VMOVE.yw, VMR32.xyzw and VABS.xz",
         {special2(Y | W, 20, 1, 0x30), special2(XYZW, 21, 1, 0x31), special2(X | Z, 22, 23, 0x1D)},
         [](Machine& m) {
             m.setVf(1, {1, 2, 3, 4});
             m.setVf(20, {-1, -1, -1, -1});
             m.setVf(23, {-1.5f, -2, 3, -4});
             m.setVf(22, {9, 9, 9, 9});
         },
         [](Machine& m) {
             EXPECT_EQ(m.vf(20), (Lanes{-1, 2, -1, 4}));
             // VMR32 gives each field the value of the next one, and x comes round to w.
             EXPECT_EQ(m.vf(21), (Lanes{2, 3, 4, 1}));
             EXPECT_EQ(m.vf(22), (Lanes{1.5f, 9, 3, 9}));
         }},

        // Q at once.
        toQ("VDIV Q = vf1.z / vf8.x", special2(fieldBits(2, 0), 8, 1, 0x38), 0.375f),
        toQ("VDIV by a zero field gives 0", special2(fieldBits(2, 1), 8, 1, 0x38), 0.0f),
        toQ("VSQRT of vf8.w", special2(fieldBits(0, 3), 8, 0, 0x39), 4.0f),
        toQ("VSQRT of a negative field gives 0", special2(fieldBits(0, 2), 8, 0, 0x39), 0.0f),
        toQ("VRSQRT Q = vf9.x / sqrt(vf9.y)", special2(fieldBits(0, 1), 9, 9, 0x3A), 1.0f),
        toQ("VRSQRT of a negative field gives 0", special2(fieldBits(0, 2), 9, 9, 0x3A), 0.0f),
        toQ("VRSQRT of a zero field gives 0", special2(fieldBits(0, 3), 9, 9, 0x3A), 0.0f),
        {"VDIV then VMULq uses the new Q",
         {special2(fieldBits(3, 0), 8, 1, 0x38), special1(X | Y, 0, 1, 12, 0x1C)},
         [](Machine& m) {
             // No VWAITQ stands between the two instructions, so the division must have stored Q
             // by the time the multiply reads it.
             m.setVf(1, {1, 2, 3, 4});
             m.setVf(8, {8, 0, -4, 16});
             m.setVf(12, {7, 7, 7, 7});
         },
         // Q = 4 / 8; VMULq.xy vf12 = vf1 * Q.
         [](Machine& m) { EXPECT_EQ(m.vf(12), (Lanes{0.5f, 1, 7, 7})); }},

        // Fixed point.
        convert("VITOF0", 0x10, ints({16, -32, 4096, 32768}), floats({16, -32, 4096, 32768})),
        convert("VITOF4", 0x11, ints({16, -32, 4096, 32768}), floats({1, -2, 256, 2048})),
        convert("VITOF12", 0x12, ints({16, -32, 4096, 32768}), floats({0.00390625f, -0.0078125f, 1, 8})),
        convert("VITOF15", 0x13, ints({16, -32, 4096, 32768}), floats({0.00048828125f, -0.0009765625f, 0.125f, 1})),
        convert("VFTOI0 truncates toward zero", 0x14, floats({1.5f, -2.75f, 0.03f, 100}), ints({1, -2, 0, 100})),
        convert("VFTOI4", 0x15, floats({1.5f, -2.75f, 0.03f, 100}), ints({24, -44, 0, 1600})),
        convert("VFTOI12", 0x16, floats({1.5f, -2.75f, 0.03f, 100}), ints({6144, -11264, 122, 409600})),
        convert("VFTOI15", 0x17, floats({1.5f, -2.75f, 0.03f, 100}), ints({49152, -90112, 983, 3276800})),

        // Integer registers, 16 bits wide.
        integer("VIADD wraps at 16 bits", 0x30, 0xFFFF, 2, 1),
        integer("VISUB", 0x31, 0, 1, 0xFFFF),
        integer("VIAND", 0x34, 0xF0F0, 0x3C3C, 0x3030),
        integer("VIOR", 0x35, 0xF0F0, 0x3C3C, 0xFCFC),
        {"VIADDI with -3 and with 15",
         {special1(0, 7, 1, 0x1D, 0x32), special1(0, 8, 1, 15, 0x32)},
         [](Machine& m) { m.ctx.vi[1] = 5; },
         [](Machine& m) {
             // The immediate is the five-bit fd field read as signed: 0x1D is 29 - 32 = -3, and 5
             // - 3 = 2. The largest positive value is 15.
             EXPECT_EQ(m.ctx.vi[7], 2u);
             EXPECT_EQ(m.ctx.vi[8], 20u);
         }},
        {"VMTIR takes the low 16 bits of the chosen field",
         {special2(fieldBits(1), 5, 12, 0x3C)},
         [](Machine& m) { m.setVfWords(12, {0x11111111u, 0x1234ABCDu, 0x22222222u, 0x33333333u}); },
         [](Machine& m) { EXPECT_EQ(m.ctx.vi[5], 0xABCDu); }},
        {"VMFIR sign-extends into the masked fields",
         {special2(X | Z, 13, 6, 0x3D), special2(W, 14, 7, 0x3D)},
         [](Machine& m) {
             m.ctx.vi[6] = 0xFFF0;
             m.ctx.vi[7] = 0x0123;
             m.setVfWords(13, {1, 2, 3, 4});
             m.setVfWords(14, {1, 2, 3, 4});
         },
         [](Machine& m) {
             // 0xFFF0 is negative as a 16-bit number, so its upper half fills with ones; 0x0123
             // below fills with zeros.
             EXPECT_EQ(m.vfWords(13), (Words{0xFFFFFFF0u, 2, 0xFFFFFFF0u, 4}));
             EXPECT_EQ(m.vfWords(14), (Words{1, 2, 3, 0x123u}));
         }},

        // Moves with the general registers.
        {"QMFC2 and QMTC2 move all 128 bits",
         {0x48280801u, 0x48A91000u},
         [](Machine& m) {
             m.setVfWords(1, {0x11111111u, 0x22222222u, 0x33333333u, 0x44444444u});
             setGpr(m.ctx, 9, 0x0102030405060708ull, 0x1112131415161718ull);
         },
         [](Machine& m) {
             // The x word is the lowest 32 bits of the general register and y sits above it.
             EXPECT_EQ(gprLow(m.ctx, 8), 0x2222222211111111ull);
             EXPECT_EQ(gprHigh(m.ctx, 8), 0x4444444433333333ull);
             EXPECT_EQ(m.vfWords(2), (Words{0x05060708u, 0x01020304u, 0x15161718u, 0x11121314u}));
         }},
        {"CFC2 and CTC2 of VI registers; VI0 is not written",
         {cfc2(8, 3), ctc2(9, 4), ctc2(9, 0), cfc2(10, 0)},
         [](Machine& m) {
             m.ctx.vi[3] = 0x8000;
             m.ctx.vi[0] = 0x55;
             setGpr(m.ctx, 9, 0x12345678);
         },
         [](Machine& m) {
             // The value is zero-extended from 16 bits; a sign extension would give 0xFFFF8000.
             EXPECT_EQ(gprLow(m.ctx, 8), 0x8000u);
             EXPECT_EQ(m.ctx.vi[4], 0x5678u);
             // The write to VI0 is dropped, so the later CFC2 reads back the 0x55 of the setup.
             EXPECT_EQ(m.ctx.vi[0], 0x55u);
             EXPECT_EQ(gprLow(m.ctx, 10), 0x55u);
         }},
        {"CTC2 of status, clipping flags and FBRST keep their widths; MAC flags are read-only",
         {ctc2(9, 16), ctc2(9, 18), ctc2(9, 28), ctc2(9, 17), cfc2(10, 18), cfc2(11, 17)},
         [](Machine& m) {
             setGpr(m.ctx, 9, 0xFFFFFFFFull);
             m.ctx.vu0_mac_flags = 0x00C1;
         },
         [](Machine& m) {
             EXPECT_EQ(m.ctx.vu0_status, 0xFFFFu);
             EXPECT_EQ(m.ctx.vu0_clip_flags, 0x00FFFFFFu);
             // Of the 32 ones written, only the bits of the mask 0x0C0C stay.
             EXPECT_EQ(m.ctx.vu0_fbrst, 0x0C0Cu);
             EXPECT_EQ(m.ctx.vu0_mac_flags, 0x00C1u);
             EXPECT_EQ(gprLow(m.ctx, 10), 0x00FFFFFFu);
             EXPECT_EQ(gprLow(m.ctx, 11), 0x00C1u);
         }},
        {"CTC2 and CFC2 of I, Q and R move bits; TPC reads as an instruction index",
         {ctc2(9, 21), cfc2(10, 22), ctc2(12, 20), cfc2(13, 20), cfc2(14, 26), ctc2(9, 27), cfc2(15, 27)},
         [](Machine& m) {
             setGpr(m.ctx, 9, 0x40200000u); // 2.5
             setGpr(m.ctx, 12, 0x3F800001u);
             m.ctx.vu0_q = -1.5f;
             m.ctx.vu0_tpc = 0x1A8;
         },
         [](Machine& m) {
             EXPECT_EQ(m.ctx.vu0_i, 2.5f);
             // A 32-bit result is sign-extended to 64 bits. The bits of -1.5 are 0xBFC00000, with
             // bit 31 set, so the upper half is all ones.
             EXPECT_EQ(gprLow(m.ctx, 10), 0xFFFFFFFFBFC00000ull);
             // CTC2 copies the one word into the four words of R, and CFC2 reads back the lowest.
             EXPECT_EQ(m.r(), (Words{0x3F800001u, 0x3F800001u, 0x3F800001u, 0x3F800001u}));
             EXPECT_EQ(gprLow(m.ctx, 13), 0x3F800001u);
             // TPC holds a byte address and instructions are 8 bytes long: 0x1A8 / 8 = 0x35.
             EXPECT_EQ(gprLow(m.ctx, 14), 0x35u);
             EXPECT_EQ(m.ctx.vu0_cmsar0, 0x40200000u);
             EXPECT_EQ(gprLow(m.ctx, 15), 0x40200000u);
         }},

        // Clipping: x above +w, y below -w, z inside; the older judgements move up six bits.
        {"VCLIPw judges against the w field of ft",
         {special2(X | Y | Z, 15, 14, 0x1F)},
         [](Machine& m) {
             m.setVf(14, {5, -5, 0.5f, 0});
             // Only the w value of 2 may count; a comparison with the 100s would find x and y
             // inside.
             m.setVf(15, {100, 100, 100, 2});
             // x above 2 sets bit 1 and y below -2 sets bit 2, together 6. The old flags shifted
             // by six and cut to 24 bits are 0xF37BC0.
             m.ctx.vu0_clip_flags = 0xABCDEF;
         },
         [](Machine& m) { EXPECT_EQ(m.ctx.vu0_clip_flags, 0xF37BC6u); }},
        {"VCLIPw on the boundary judges nothing",
         {special2(X | Y | Z, 15, 14, 0x1F)},
         [](Machine& m) {
             // Both comparisons are strict, so 2 against 2 and -2 against -2 set no bit; the old
             // 0x3F just moves up to 0xFC0.
             m.setVf(14, {2, -2, 0, 0});
             m.setVf(15, {0, 0, 0, 2});
             m.ctx.vu0_clip_flags = 0x3F;
         },
         [](Machine& m) { EXPECT_EQ(m.ctx.vu0_clip_flags, 0xFC0u); }},

        // VU memory through the guest-memory macros: 16-byte units, 10-bit stepping.
        {"VLQI.xy loads and steps up; VSQD.zw steps down, merges and stores",
         {special2(X | Y, 16, 2, 0x34), special2(Z | W, 3, 1, 0x37)},
         [](Machine& m) {
             // The load uses the register before stepping it: 0x10 * 16 = 0x100.
             m.ctx.vi[2] = 0x10;
             // The store steps first: 0x21 becomes 0x20, and 0x20 * 16 = 0x200.
             m.ctx.vi[3] = 0x21;
             m.storeWords(0x100, {0xA0, 0xA1, 0xA2, 0xA3});
             m.storeWords(0x200, {0xB0, 0xB1, 0xB2, 0xB3});
             m.setVfWords(16, {1, 2, 3, 4});
             m.setVfWords(1, {0xC0, 0xC1, 0xC2, 0xC3});
         },
         [](Machine& m) {
             EXPECT_EQ(m.vfWords(16), (Words{0xA0, 0xA1, 3, 4}));
             EXPECT_EQ(m.ctx.vi[2], 0x11u);
             EXPECT_EQ(m.ctx.vi[3], 0x20u);
             EXPECT_EQ(m.loadWords(0x200), (Words{0xB0, 0xB1, 0xC2, 0xC3}));
         }},
        {"VSQI.x wraps its register within 10 bits; VLQD.w steps below zero",
         {special2(X, 4, 1, 0x35), special2(W, 17, 5, 0x36)},
         [](Machine& m) {
             // Unit 0x3FF is byte address 0x3FF0. The step to 0x400 is cut to 10 bits and leaves
             // 0.
             m.ctx.vi[4] = 0x3FF;
             // 0 - 1 cut to 10 bits is 0x3FF, so the load meets the unit just stored.
             m.ctx.vi[5] = 0;
             m.setVfWords(1, {0xC0, 0xC1, 0xC2, 0xC3});
             m.storeWords(0x3FF0, {0xD0, 0xD1, 0xD2, 0xD3});
             m.setVfWords(17, {1, 2, 3, 4});
         },
         [](Machine& m) {
             EXPECT_EQ(m.ctx.vi[4], 0u);
             EXPECT_EQ(m.ctx.vi[5], 0x3FFu);
             // The store went to unit 0x3FF, the load then read that merged unit back.
             EXPECT_EQ(m.loadWords(0x3FF0), (Words{0xC0, 0xD1, 0xD2, 0xD3}));
             EXPECT_EQ(m.vfWords(17), (Words{1, 2, 3, 0xD3}));
         }},
        {"VILWR and VISWR address 32-bit words",
         {special2(X, 5, 6, 0x3E), special2(Y, 7, 6, 0x3F)},
         [](Machine& m) {
             // 0x41 * 4 = 0x104, the second word of the block stored at 0x100.
             m.ctx.vi[6] = 0x41;
             m.ctx.vi[7] = 0xBEEF;
             m.storeWords(0x100, {0, 0x1234CAFEu, 0, 0});
         },
         [](Machine& m) {
             EXPECT_EQ(m.ctx.vi[5], 0xCAFEu);
             // The store writes a full 32-bit word, so the old upper half 0x1234 becomes zero.
             EXPECT_EQ(m.loadWords(0x100), (Words{0, 0xBEEFu, 0, 0}));
         }},

        // The random register.
        {"VRINIT seeds four words and VRGET copies them",
         {special2(fieldBits(1), 0, 17, 0x42), special2(X | Y | W, 18, 0, 0x41)},
         randomState,
         [](Machine& m) {
             EXPECT_EQ(m.r(), kSeeded);
             // z is outside the mask and keeps the -1 of the setup.
             EXPECT_EQ(m.vfWords(18), (Words{kSeeded[0], kSeeded[1], bits(-1), kSeeded[3]}));
         }},
        {"VRINIT of a zero field seeds with 1",
         {special2(fieldBits(0), 0, 17, 0x42)},
         randomState,
         [](Machine& m) { EXPECT_EQ(m.r(), (Words{1u, 0x41C67EA6u, 0x967EB0E7u, 0x2781E494u})); }},
        {"VRNEXT shifts the words and appends the feedback word",
         {special2(fieldBits(1), 0, 17, 0x42), special2(0, 0, 0, 0x40)},
         randomState,
         [](Machine& m) {
             // The feedback is built from the old words: 0x40000000 ^ 0 ^ 0x800 ^ 0xEE0B3F00 =
             // 0xAE0B3700. The second term is 0 because the only set bit is shifted out.
             EXPECT_EQ(m.r(), (Words{kSeeded[1], kSeeded[2], kSeeded[3], 0xAE0B3700u}));
             EXPECT_EQ(m.vf(18), (Lanes{-1, -1, -1, -1}));
         }},
        {"VRXOR mixes the chosen field into every word",
         {special2(fieldBits(1), 0, 17, 0x42), special2(fieldBits(3), 0, 19, 0x43)},
         randomState,
         [](Machine& m) { EXPECT_EQ(m.r(), (Words{0xBFDFC000u, 0xBFC7E0AFu, 0x025602EAu, 0x9ADA83BBu})); }},
        {"VNOP and VWAITQ change nothing",
         {special2(0, 0, 0, 0x2F), special2(0, 0, 0, 0x3B)},
         arithmeticState,
         [](Machine& m) {
             EXPECT_EQ(m.vf(3), (Lanes{-1, -2, -3, -4}));
             EXPECT_EQ(m.ctx.vu0_q, 1.0f);
         }},
    };
    return all;
}

TEST(Vu0Instructions, AgainstHandWorkedStates) {
    quomp::testing::runHandWorkedCases(cases());
}

// Micro-programs belong to the runtime, which the test runtime does not model: it stops the run,
// after the start address has been recorded.
TEST(Vu0Instructions, MicroProgramsStartThroughTheRuntime) {
    // VCALLMS with index 0x1E35, of which the low 9 bits (0x35) count; CTC2 CMSAR0 then VCALLMSR.
    TranslatedInstructions translated(
        std::vector<std::vector<uint32_t>>{{0x4A000000u | 0x1E35u << 6 | 0x38}, {ctc2(9, 27), 0x4A000039u}});
    Machine first;
    EXPECT_THROW(translated.run(0, first.ram.data(), first.ctx, first.runtime), GuestFault) << translated.text(0);
    // The address is stored before the call that throws, so it can still be read here: 0x35 * 8 =
    // 0x1A8.
    EXPECT_EQ(first.ctx.vu0_tpc, 0x1A8u);
    // A new machine is needed because the first one already holds 0x1A8 in its TPC.
    Machine second;
    setGpr(second.ctx, 9, 0x1235);
    EXPECT_THROW(translated.run(1, second.ram.data(), second.ctx, second.runtime), GuestFault) << translated.text(1);
    // CMSAR0 also counts only in its low 9 bits, 0x1235 & 0x1FF = 0x35. This form records the
    // address in vu0_pc and leaves vu0_tpc as it was.
    EXPECT_EQ(second.ctx.vu0_pc, 0x1A8u);
    EXPECT_EQ(second.ctx.vu0_tpc, 0u);
}

TEST(Vu0Instructions, UntranslatableEncodingsThrowWhenReached) {
    // Special1 0x33, Special2 0x2B and COP2 format 3.
    TranslatedInstructions translated(std::vector<std::vector<uint32_t>>{
        {special1(XYZW, 1, 2, 3, 0x33)}, {special2(XYZW, 1, 2, 0x2B)}, {0x48600000u}});
    // Translation itself succeeds for these words; the throw is a statement in the generated code
    // and acts only when that code runs.
    for (size_t i = 0; i < translated.size(); ++i) {
        Machine m;
        m.setVf(3, {1, 2, 3, 4});
        EXPECT_THROW(translated.run(i, m.ram.data(), m.ctx, m.runtime), std::runtime_error) << translated.text(i);
        // The destination must be intact, which shows that nothing was written before the throw.
        EXPECT_EQ(m.vf(3), (Lanes{1, 2, 3, 4}));
    }
}

} // namespace
