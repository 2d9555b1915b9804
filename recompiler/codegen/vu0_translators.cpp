// Statement texts for coprocessor 2: the moves between general registers and vector unit 0, its
// control registers, and the VU0 macro-mode operations. Every operation completes inside its own
// statement (Q at once, micro-programs through the runtime); no text maintains the MAC or status
// flags.

#include "code_generator.h"
#include "float_literal.h"

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>

namespace quomp {

namespace {

// ---------------------------------------------------------------------------------------------
// Operand pieces

// The context keeps 16 VI registers while the encodings carry 5-bit fields; reducing the index
// keeps an odd encoding from reaching past the array in the generated code.
uint32_t viIndex(uint32_t field) { return field & 0xF; }

// Vector operands sit in the general instruction fields: ft in rt, fs in rd, fd in sa. They keep
// all five bits, while it, is and id read the same three fields reduced to the 16 integer
// registers.
uint32_t ft(const Instruction& i) { return i.rt; }
uint32_t fs(const Instruction& i) { return i.rd; }
uint32_t fd(const Instruction& i) { return i.sa; }
uint32_t it(const Instruction& i) { return viIndex(i.rt); }
uint32_t is(const Instruction& i) { return viIndex(i.rd); }
uint32_t id(const Instruction& i) { return viIndex(i.sa); }

// Lane 0 of a vector is x, so _mm_set_epi32 takes the fields in the order w, z, y, x.
struct MaskValues {
    // The members stand in _mm_set_epi32 argument order, so the initialiser in maskValues has to
    // start with mask bit 0, which is w.
    int w, z, y, x;
};

MaskValues maskValues(const Instruction& i) {
    // A chosen lane becomes -1, all bits set, because the blend looks at the lane's sign bit; 0
    // keeps the old value. Mask bit 3 is x and bit 0 is w, so a vuDestMask of 0xC gives {0, 0, -1,
    // -1} and writes x and y.
    const auto lane = [&](unsigned bit) { return (i.vuDestMask >> bit) & 1 ? -1 : 0; };
    return {lane(0), lane(1), lane(2), lane(3)};
}

// The mask as a single expression, for the accumulator writes, which cannot use maskedWrite
// because that one targets a vu0_vf register.
std::string maskPiece(const Instruction& i) {
    const MaskValues m = maskValues(i);
    return fmt::format("_mm_castsi128_ps(_mm_set_epi32({}, {}, {}, {}))", m.w, m.z, m.y, m.x);
}

// Naming one lane in all four positions copies it everywhere: lane 2 gives _MM_SHUFFLE(2,2,2,2),
// so z fills the vector.
std::string broadcastText(uint32_t lane) { return fmt::format("_MM_SHUFFLE({0},{0},{0},{0})", lane); }

// The closing part shared by every masked write of `res` into a vector register.
std::string maskedWrite(const Instruction& i, uint32_t reg, const char* blend = "_mm_blendv_ps") {
    // The text reads res, which the caller must have declared inside a block it left open, and its
    // last brace closes that block. Nothing can follow inside the same block, so a text with a
    // later step, such as emitVlqi, writes its own blend. Lanes outside the mask are written back
    // with their old value.
    const MaskValues m = maskValues(i);
    return fmt::format("__m128i mask = _mm_set_epi32({}, {}, {}, {}); ctx->vu0_vf[{}] = {}(ctx->vu0_vf[{}], res, "
                       "_mm_castsi128_ps(mask)); }}",
                       m.w, m.z, m.y, m.x, reg, blend, reg);
}

// One field of a vector register as a float: the chosen lane moved to lane 0.
std::string laneValue(uint32_t reg, uint32_t lane) {
    // Only lane 0 of the shuffle matters, since _mm_cvtss_f32 reads no other; the three zeros are
    // fillers.
    return fmt::format("_mm_cvtss_f32(_mm_shuffle_ps(ctx->vu0_vf[{}], ctx->vu0_vf[{}], _MM_SHUFFLE(0,0,0,{})))", reg,
                       reg, lane);
}

// ---------------------------------------------------------------------------------------------
// Arithmetic: 46 members, each an operation, a second operand and a destination. The four
// broadcast instructions of one operation share a member; the code's low two bits pick the lane.

enum class Operation { Add, Sub, Mul, Madd, Msub, Max, Mini };
enum class Operand { Register, Broadcast, I, Q };
enum class Destination { Vector, Accumulator };

// A code is unique only together with its destination: 0x28 stands for ADD once with a vector
// target and once with the accumulator. A lookup therefore needs both.
struct ArithmeticMember {
    uint32_t code; // the first code of a broadcast member
    Operation operation;
    Operand operand;
    Destination destination;
};

using O = Operation;
using S = Operand;
constexpr Destination kVf = Destination::Vector;
constexpr Destination kAcc = Destination::Accumulator;

constexpr ArithmeticMember kArithmeticMembers[] = {
    // Special1: vector destination.
    {0x28, O::Add, S::Register, kVf},   {0x00, O::Add, S::Broadcast, kVf},  {0x22, O::Add, S::I, kVf},
    {0x20, O::Add, S::Q, kVf},          {0x2C, O::Sub, S::Register, kVf},   {0x04, O::Sub, S::Broadcast, kVf},
    {0x26, O::Sub, S::I, kVf},          {0x24, O::Sub, S::Q, kVf},          {0x2A, O::Mul, S::Register, kVf},
    {0x18, O::Mul, S::Broadcast, kVf},  {0x1E, O::Mul, S::I, kVf},          {0x1C, O::Mul, S::Q, kVf},
    {0x29, O::Madd, S::Register, kVf},  {0x08, O::Madd, S::Broadcast, kVf}, {0x23, O::Madd, S::I, kVf},
    {0x21, O::Madd, S::Q, kVf},         {0x2D, O::Msub, S::Register, kVf},  {0x0C, O::Msub, S::Broadcast, kVf},
    {0x27, O::Msub, S::I, kVf},         {0x25, O::Msub, S::Q, kVf},         {0x2B, O::Max, S::Register, kVf},
    {0x10, O::Max, S::Broadcast, kVf},  {0x1D, O::Max, S::I, kVf},          {0x2F, O::Mini, S::Register, kVf},
    {0x14, O::Mini, S::Broadcast, kVf}, {0x1F, O::Mini, S::I, kVf},
    // Special2: accumulator destination.
    {0x28, O::Add, S::Register, kAcc},   {0x00, O::Add, S::Broadcast, kAcc},  {0x22, O::Add, S::I, kAcc},
    {0x20, O::Add, S::Q, kAcc},          {0x2C, O::Sub, S::Register, kAcc},   {0x04, O::Sub, S::Broadcast, kAcc},
    {0x26, O::Sub, S::I, kAcc},          {0x24, O::Sub, S::Q, kAcc},          {0x2A, O::Mul, S::Register, kAcc},
    {0x18, O::Mul, S::Broadcast, kAcc},  {0x1E, O::Mul, S::I, kAcc},          {0x1C, O::Mul, S::Q, kAcc},
    {0x29, O::Madd, S::Register, kAcc},  {0x08, O::Madd, S::Broadcast, kAcc}, {0x23, O::Madd, S::I, kAcc},
    {0x21, O::Madd, S::Q, kAcc},         {0x2D, O::Msub, S::Register, kAcc},  {0x0C, O::Msub, S::Broadcast, kAcc},
    {0x27, O::Msub, S::I, kAcc},         {0x25, O::Msub, S::Q, kAcc},
};
// Stops the build when a row is dropped or added by accident. A dropped row would otherwise show
// only as a null lookup and end in the unhandled text.
static_assert(std::size(kArithmeticMembers) == 46);

const ArithmeticMember* findArithmetic(Destination destination, uint32_t code) {
    for (const ArithmeticMember& m : kArithmeticMembers) {
        // A broadcast member answers four codes, so the lane bits are cleared before comparing:
        // 0x0A becomes 0x08 and finds the Madd member, with lane 2 (z) left for secondOperand.
        // Other members compare the full code, because neighbours such as 0x28 and 0x29 are
        // different operations.
        const uint32_t first = m.operand == Operand::Broadcast ? code & ~3u : code;
        if (m.destination == destination && m.code == first) return &m;
    }
    // Null is an ordinary result here: special1 and special2 go on to their own switch with the
    // same code.
    return nullptr;
}

std::string secondOperand(const ArithmeticMember& m, const Instruction& i) {
    switch (m.operand) {
    case Operand::Register: return fmt::format("ctx->vu0_vf[{}]", ft(i));
    case Operand::Broadcast:
        // The low two bits of the function field serve both destinations, because special2 also
        // takes them as the low end of its code.
        return fmt::format("_mm_shuffle_ps(ctx->vu0_vf[{}], ctx->vu0_vf[{}], {})", ft(i), ft(i),
                           broadcastText(i.function & 3));
    case Operand::I: return "_mm_set1_ps(ctx->vu0_i)";
    case Operand::Q: return "_mm_set1_ps(ctx->vu0_q)";
    }
    return {};
}

const char* operationName(Operation operation) {
    switch (operation) {
    // Madd and Msub share the plain add and subtract names because emitArithmetic writes their
    // multiplication as a separate step.
    case Operation::Add: case Operation::Madd: return "PS2_VADD";
    case Operation::Sub: case Operation::Msub: return "PS2_VSUB";
    case Operation::Mul: return "PS2_VMUL";
    case Operation::Max: return "_mm_max_ps";
    case Operation::Mini: return "_mm_min_ps";
    }
    return "";
}

std::string emitArithmetic(const ArithmeticMember& m, const Instruction& i) {
    const std::string operand = secondOperand(m, i);
    std::string text = "{ ";
    // The product comes first and is then combined with the accumulator as the left operand, so
    // Msub yields the accumulator minus the product. The accumulator is read into res before any
    // write, which lets one statement both use and replace it.
    if (m.operation == Operation::Madd || m.operation == Operation::Msub)
        text += fmt::format("__m128 mul_res = PS2_VMUL(ctx->vu0_vf[{}], {}); __m128 res = {}(ctx->vu0_acc, mul_res); ",
                            fs(i), operand, operationName(m.operation));
    else
        text += fmt::format("__m128 res = {}(ctx->vu0_vf[{}], {}); ", operationName(m.operation), fs(i), operand);
    // The accumulator forms have no fd: bits 6 to 10, where it would sit, are already part of the
    // Special2 code. The block is closed here instead of by maskedWrite.
    if (m.destination == Destination::Accumulator)
        return text + fmt::format("ctx->vu0_acc = _mm_blendv_ps(ctx->vu0_acc, res, {}); }}", maskPiece(i));
    // The runtime's own blend serves the plain register forms of ADD, SUB and MUL.
    const bool runtimeBlend = m.operand == Operand::Register &&
                              (m.operation == Operation::Add || m.operation == Operation::Sub ||
                               m.operation == Operation::Mul);
    return text + maskedWrite(i, fd(i), runtimeBlend ? "PS2_VBLEND" : "_mm_blendv_ps");
}

// ---------------------------------------------------------------------------------------------
// Outer product

constexpr const char* kOuterProductOperands =
    "{{ __m128 fs_yzx = _mm_shuffle_ps(ctx->vu0_vf[{}], ctx->vu0_vf[{}], _MM_SHUFFLE(3,0,2,1)); __m128 ft_zxy = "
    "_mm_shuffle_ps(ctx->vu0_vf[{}], ctx->vu0_vf[{}], _MM_SHUFFLE(3,1,0,2)); ";

// The shuffles turn fs into y, z, x and ft into z, x, y, so lane x multiplies fs.y by ft.z. This
// is the second half of a cross product: after emitVopmula on a and b, running this with the
// operands swapped leaves a.y * b.z - b.y * a.z in lane x.
std::string emitVopmsub(const Instruction& i) {
    return fmt::format(fmt::runtime(kOuterProductOperands), fs(i), fs(i), ft(i), ft(i)) +
           "__m128 mul_res = PS2_VMUL(fs_yzx, ft_zxy); __m128 res = PS2_VSUB(ctx->vu0_acc, mul_res); " +
           maskedWrite(i, fd(i));
}

// The first half of the cross product: the same rotated operands, with the bare product blended
// into the accumulator for a following emitVopmsub to subtract from. Accumulator lanes outside the
// mask keep their value.
std::string emitVopmula(const Instruction& i) {
    return fmt::format(fmt::runtime(kOuterProductOperands), fs(i), fs(i), ft(i), ft(i)) +
           fmt::format("__m128 res = PS2_VMUL(fs_yzx, ft_zxy); ctx->vu0_acc = _mm_blendv_ps(ctx->vu0_acc, res, {}); }}",
                       maskPiece(i));
}

// ---------------------------------------------------------------------------------------------
// Integer registers

std::string integerOperation(const Instruction& i, char op) {
    // The is register is the left operand, which matters for subtraction. The result goes to the
    // register named by the sa field.
    return fmt::format("ctx->vi[{}] = ctx->vi[{}] {} ctx->vi[{}];", id(i), is(i), op, it(i));
}

std::string emitViadd(const Instruction& i) { return integerOperation(i, '+'); }
std::string emitVisub(const Instruction& i) { return integerOperation(i, '-'); }
std::string emitViand(const Instruction& i) { return integerOperation(i, '&'); }
std::string emitVior(const Instruction& i) { return integerOperation(i, '|'); }

std::string emitViaddi(const Instruction& i) {
    // Sign-extends the five-bit immediate by counting bit 4 as -16: 0x0F stays 15, 0x10 becomes
    // -16 and 0x1F becomes 15 - 16 = -1. As sa holds the immediate, the destination moves to it.
    const int immediate = static_cast<int>(i.sa & 0xF) - static_cast<int>(i.sa & 0x10);
    return fmt::format("ctx->vi[{}] = ctx->vi[{}] + {};", it(i), is(i), immediate);
}

// ---------------------------------------------------------------------------------------------
// Micro-programs

std::string emitVcallms(const Instruction& i) {
    // Bits 6 to 14 hold an instruction index, and each instruction takes 8 bytes: index 0x10 gives
    // address 0x80, and the largest, 0x1FF, gives 0xFF8. The address is known at generation time,
    // so it is written into the text as a constant.
    const uint32_t address = ((i.raw >> 6) & 0x1FF) * 8;
    return fmt::format("{{     ctx->vu0_tpc = 0x{:X};     runtime->executeVU0Microprogram(rdram, ctx, 0x{:X}); }}",
                       address, address);
}

// Here the start index lives in vu0_cmsar0 and can change while the guest runs, so the mask and
// the shift to a byte address are part of the generated text. Nothing is taken from the
// instruction itself.
std::string emitVcallmsr(const Instruction&) {
    return "{     uint16_t instr_index = ctx->vu0_cmsar0 & 0x1FF;     uint32_t target_byte_addr = "
           "(uint32_t)instr_index << 3;     ctx->vu0_pc = target_byte_addr;     runtime->vu0StartMicroProgram(rdram, "
           "ctx, target_byte_addr); }";
}

// ---------------------------------------------------------------------------------------------
// Fixed-point conversions

std::string emitVitof(const Instruction& i, int fractionBits) {
    // Converts first and scales afterwards, so the fraction survives: with 4 fraction bits the
    // factor is 0.0625, and the integer 24 becomes 24.0 and then 1.5. The source lanes are
    // reinterpreted as integers, not converted from float.
    return fmt::format("{{ __m128i src = _mm_castps_si128(ctx->vu0_vf[{}]); __m128 res = _mm_cvtepi32_ps(src); res = "
                       "_mm_mul_ps(res, _mm_set1_ps({})); ",
                       fs(i), formatFloatLiteral(std::ldexp(1.0f, -fractionBits))) +
           maskedWrite(i, ft(i));
}

// The reverse order of emitVitof: scaling has to come before the conversion, or the fraction would
// already be gone. With 4 fraction bits 1.5 becomes 24.0 and then 24. _mm_cvttps_epi32 truncates
// toward zero, and the integer bits are stored unchanged in the float register.
std::string emitVftoi(const Instruction& i, int fractionBits) {
    return fmt::format("{{ __m128 src = ctx->vu0_vf[{}]; src = _mm_mul_ps(src, _mm_set1_ps({})); __m128i res_i = "
                       "_mm_cvttps_epi32(src); __m128 res = _mm_castsi128_ps(res_i); ",
                       fs(i), formatFloatLiteral(std::ldexp(1.0f, fractionBits))) +
           maskedWrite(i, ft(i));
}

// ---------------------------------------------------------------------------------------------
// VU memory, reached through the guest-memory macros

constexpr const char* kQuadAddress = "uint32_t addr = ((uint32_t)(ctx->vi[{}] & 0x3FF)) << 4; ";
// Uses the addr that kQuadAddress declares, so it must come after it in the same block. That
// address is the register's low ten bits times 16, from 0 to 0x3FF0.
constexpr const char* kQuadLoad = "__m128 res = _mm_castsi128_ps(READ128(addr)); ";

// Reads the quadword back before writing, because memory is written 16 bytes at a time and lanes
// outside the mask must keep what they held. Expects addr to be declared, and leaves the block
// open so that the caller can add a step.
std::string quadStore(const Instruction& i) {
    const MaskValues m = maskValues(i);
    return fmt::format("__m128i old_val = READ128(addr); __m128 res = _mm_blendv_ps(_mm_castsi128_ps(old_val), "
                       "ctx->vu0_vf[{}], _mm_castsi128_ps(_mm_set_epi32({}, {}, {}, {}))); WRITE128(addr, "
                       "_mm_castps_si128(res)); ",
                       fs(i), m.w, m.z, m.y, m.x);
}

// Both steps wrap within ten bits, the range kQuadAddress uses: 0x3FF steps up to 0, and 0 steps
// down to 0x3FF.
std::string stepUp(uint32_t reg) { return fmt::format("ctx->vi[{}] = (ctx->vi[{}] + 1) & 0x3FF; ", reg, reg); }
std::string stepDown(uint32_t reg) { return fmt::format("ctx->vi[{}] = (ctx->vi[{}] - 1) & 0x3FF; ", reg, reg); }

// Loads from the current address and steps the register afterwards. The step has to stay last,
// since kQuadAddress reads the register itself and would otherwise yield the next quadword.
std::string emitVlqi(const Instruction& i) {
    const MaskValues m = maskValues(i);
    // Only the patterns passed to fmt double their literal braces; the pieces joined around them
    // are final text and use single ones.
    return "{ " + fmt::format(fmt::runtime(kQuadAddress), is(i)) + kQuadLoad +
           fmt::format("__m128i mask = _mm_set_epi32({}, {}, {}, {}); ctx->vu0_vf[{}] = "
                       "_mm_blendv_ps(ctx->vu0_vf[{}], res, _mm_castsi128_ps(mask)); ",
                       m.w, m.z, m.y, m.x, ft(i), ft(i)) +
           stepUp(is(i)) + "}";
}

// Steps down before the address is formed, so the load uses the lowered index. With no step after
// the blend, maskedWrite can close the block.
std::string emitVlqd(const Instruction& i) {
    return "{ " + stepDown(is(i)) + fmt::format(fmt::runtime(kQuadAddress), is(i)) + kQuadLoad + maskedWrite(i, ft(i));
}

// Stores swap the roles of the fields: the base register is it and the data comes from fs, whereas
// the loads take the base from is and write ft. The address is fixed before the step up.
std::string emitVsqi(const Instruction& i) {
    return "{ " + fmt::format(fmt::runtime(kQuadAddress), it(i)) + quadStore(i) + stepUp(it(i)) + "}";
}

// The lowered index is both the address used and the value left in the register, so an index of 0
// stores to quadword 0x3FF.
std::string emitVsqd(const Instruction& i) {
    return "{ " + stepDown(it(i)) + fmt::format(fmt::runtime(kQuadAddress), it(i)) + quadStore(i) + "}";
}

std::string emitVilwr(const Instruction& i) {
    return fmt::format("{{ uint32_t addr = (uint32_t)(ctx->vi[{}] << 2) & 0x3FFC; ctx->vi[{}] = "
                       "static_cast<uint16_t>(READ32(addr)); }}",
                       is(i), it(i));
}

std::string emitViswr(const Instruction& i) {
    return fmt::format("{{ uint32_t addr = (uint32_t)(ctx->vi[{}] << 2) & 0x3FFC; WRITE32(addr, "
                       "(uint32_t)ctx->vi[{}]); }}",
                       is(i), it(i));
}

// ---------------------------------------------------------------------------------------------
// Q: computed at once; a zero divisor or a negative root gives 0 and sets no flag.

std::string divisionOperands(const Instruction& i) {
    // Opens a block that the caller must close, and declares the two scalars under the names its
    // formula uses. The lanes are chosen separately, so x of one register can be divided by w of
    // another.
    return fmt::format("{{ float fs = {}; float ft = {}; ", laneValue(fs(i), i.vuFsf), laneValue(ft(i), i.vuFtf));
}

// The test is made in the generated code, since the divisor is known only there. A negative zero
// compares equal to 0.0f and takes the zero branch as well.
std::string emitVdiv(const Instruction& i) {
    return divisionOperands(i) + "ctx->vu0_q = (ft != 0.0f) ? (fs / ft) : 0.0f; }";
}

// One comparison covers both cases that must not reach the division: a zero root would divide by
// zero and a negative one has no real root.
std::string emitVrsqrt(const Instruction& i) {
    return divisionOperands(i) + "ctx->vu0_q = (ft > 0.0f) ? (fs / sqrtf(ft)) : 0.0f; }";
}

// Has no fs operand, so it does not use divisionOperands. Clamping to 0.0f before sqrtf turns a
// negative input into a result of 0; -4.0 gives 0 and 4.0 gives 2.
std::string emitVsqrt(const Instruction& i) {
    return fmt::format("{{ float ft = {}; ctx->vu0_q = sqrtf(std::max(0.0f, ft)); }}", laneValue(ft(i), i.vuFtf));
}

// ---------------------------------------------------------------------------------------------
// Moves between the float and the integer registers, bit for bit

std::string emitVmtir(const Instruction& i) {
    // memcpy takes the bit pattern, where a cast would convert the number. Only the low half is
    // kept: the bits 0x00012345 leave 0x2345 in the integer register.
    return fmt::format("{{ uint32_t bits; float src = {}; std::memcpy(&bits, &src, sizeof(bits)); ctx->vi[{}] = "
                       "(uint16_t)(bits & 0xFFFF); }}",
                       laneValue(fs(i), i.vuFsf), it(i));
}

std::string emitVmfir(const Instruction& i) {
    // The casts through int16_t sign-extend the register before its bits are copied to the lanes:
    // 0xFFFF becomes 0xFFFFFFFF, while 0x7FFF stays 0x00007FFF. All four lanes get the same word
    // and the mask then picks the ones to write.
    return fmt::format("{{ uint32_t tmp = (uint32_t)(int32_t)(int16_t)ctx->vi[{}]; float val; std::memcpy(&val, "
                       "&tmp, sizeof(val)); __m128 res = _mm_set1_ps(val); ",
                       is(i)) +
           maskedWrite(i, ft(i));
}

// ---------------------------------------------------------------------------------------------
// The random register: four 32-bit words

std::string emitVrinit(const Instruction& i) {
    // Fills all four words from one lane of fs. Each word after the first is the previous one
    // multiplied and increased, wrapping at 32 bits: seed 1 gives r0 = 1 and r1 = 0x41C67EA6. A
    // zero seed is replaced by 1, and r0 lands in lane 0 because _mm_set_epi32 takes the highest
    // lane first.
    return fmt::format("{{\n"
                       "    float src = {};\n"
                       "    uint32_t seed; std::memcpy(&seed, &src, sizeof(seed));\n"
                       "\n"
                       "    // PS2 uses a specific LFSR initialization pattern\n"
                       "    if (seed == 0) seed = 1;\n"
                       "\n"
                       "    uint32_t r0 = seed;\n"
                       "    uint32_t r1 = seed * 0x41C64E6D + 0x3039;\n"
                       "    uint32_t r2 = r1 * 0x41C64E6D + 0x3039;\n"
                       "    uint32_t r3 = r2 * 0x41C64E6D + 0x3039;\n"
                       "\n"
                       "    ctx->vu0_r = _mm_castsi128_ps(_mm_set_epi32(r3, r2, r1, r0));\n"
                       "}}",
                       laneValue(fs(i), i.vuFsf));
}

// The four words form a queue: each moves down one place and the new word enters at the top. The
// feedback must be computed before the moves, because it reads the word that is about to be
// overwritten. Words 1, 0, 0, 0 give 1 ^ 0x2000 = 0x2001 and become 0, 0, 0, 0x2001.
std::string emitVrnext() {
    return "{\n"
           "    uint32_t r_vals[4];\n"
           "    _mm_storeu_si128((__m128i*)r_vals, _mm_castps_si128(ctx->vu0_r));\n"
           "\n"
           "    // Simple LFSR-based random number generation (PS2-like behavior)\n"
           "    uint32_t feedback = r_vals[0] ^ (r_vals[0] << 13) ^ (r_vals[1] >> 19) ^ (r_vals[2] << 7);\n"
           "    r_vals[0] = r_vals[1];\n"
           "    r_vals[1] = r_vals[2];\n"
           "    r_vals[2] = r_vals[3];\n"
           "    r_vals[3] = feedback;\n"
           "\n"
           "    ctx->vu0_r = _mm_castsi128_ps(_mm_loadu_si128((__m128i*)r_vals));\n"
           "}";
}

// Copies the current words without advancing them, so repeated reads give the same value until
// another text changes vu0_r.
std::string emitVrget(const Instruction& i) { return "{ __m128 res = ctx->vu0_r; " + maskedWrite(i, ft(i)); }

// Spreads the bits of one fs lane over all four words before the XOR. The right shift works on the
// result of the left shift, so the two mixing steps cannot change places. A zero word with source
// bits 1 becomes 1, then 1 ^ 0x80 = 0x81, and the shift by 9 adds nothing.
std::string emitVrxor(const Instruction& i) {
    return fmt::format("{{\n"
                       "    float src = {};\n"
                       "    uint32_t src_bits; std::memcpy(&src_bits, &src, sizeof(src_bits));\n"
                       "    __m128i r_current = _mm_castps_si128(ctx->vu0_r);\n"
                       "    __m128i fs_data = _mm_set1_epi32((int)src_bits);\n"
                       "\n"
                       "    // XOR the current random value with the data from the VU vector register\n"
                       "    __m128i xored = _mm_xor_si128(r_current, fs_data);\n"
                       "\n"
                       "    // Apply a simple mixing function similar to PS2's LFSR\n"
                       "    __m128i mixed = _mm_xor_si128(xored, _mm_slli_epi32(xored, 7));\n"
                       "    mixed = _mm_xor_si128(mixed, _mm_srli_epi32(mixed, 9));\n"
                       "\n"
                       "    ctx->vu0_r = _mm_castsi128_ps(mixed);\n"
                       "}}",
                       laneValue(fs(i), i.vuFsf));
}

// ---------------------------------------------------------------------------------------------
// Texts written in place

std::string vabs(const Instruction& i) {
    // Clears only the sign bit, so the value is never rounded and negative zero becomes positive
    // zero.
    return fmt::format("{{ __m128 res = _mm_and_ps(ctx->vu0_vf[{}], _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF))); ",
                       fs(i)) +
           maskedWrite(i, ft(i));
}

// The blend takes fs directly as its second source; no arithmetic touches the lanes, so integer
// bit patterns pass through unchanged.
std::string vmove(const Instruction& i) {
    const MaskValues m = maskValues(i);
    return fmt::format("{{ __m128i mask = _mm_set_epi32({}, {}, {}, {}); ctx->vu0_vf[{}] = "
                       "_mm_blendv_ps(ctx->vu0_vf[{}], ctx->vu0_vf[{}], _mm_castsi128_ps(mask)); }}",
                       m.w, m.z, m.y, m.x, ft(i), ft(i), fs(i));
}

// Each lane takes its upper neighbour and w takes x, so (x, y, z, w) becomes (y, z, w, x). The
// rotation is finished in res before the write, which keeps it correct when both registers are the
// same.
std::string vmr32(const Instruction& i) {
    return fmt::format("{{ __m128 res = _mm_shuffle_ps(ctx->vu0_vf[{}], ctx->vu0_vf[{}], _MM_SHUFFLE(0,3,2,1)); ", fs(i),
                       fs(i)) +
           maskedWrite(i, ft(i));
}

// Six judgements from bit 0: x below -w, x above +w, y below, y above, z below, z above; the
// older judgements move up and the last four remain.
std::string vclip(const Instruction& i) {
    // special2 comes here only for code 0x1F, whose low bits 3 choose w of ft. The shifts
    // interleave the two compare masks, and the fourth lane of each is dropped. With x = 2, y =
    // -3, z = 0 and w = 1, x above sets bit 1 and y below sets bit 2, so flags is 6; earlier flags
    // of 3 then give (3 << 6) | 6 = 0xC6.
    return fmt::format(
        "{{ __m128 fs = ctx->vu0_vf[{}]; __m128 ft = _mm_shuffle_ps(ctx->vu0_vf[{}], ctx->vu0_vf[{}], {}); __m128 "
        "neg_ft = _mm_xor_ps(ft, _mm_castsi128_ps(_mm_set1_epi32(0x80000000))); __m128 gt = _mm_cmpgt_ps(fs, ft); "
        "__m128 lt = _mm_cmplt_ps(fs, neg_ft); uint32_t gt_mask = (uint32_t)_mm_movemask_ps(gt); uint32_t lt_mask = "
        "(uint32_t)_mm_movemask_ps(lt); uint32_t flags = ((lt_mask & 0x1) << 0) | ((gt_mask & 0x1) << 1) | "
        "((lt_mask & 0x2) << 1) | ((gt_mask & 0x2) << 2) | ((lt_mask & 0x4) << 2) | ((gt_mask & 0x4) << 3); "
        "ctx->vu0_clip_flags = ((ctx->vu0_clip_flags << 6) | (flags & 0x3F)) & 0xFFFFFF; }}",
        fs(i), ft(i), ft(i), broadcastText(i.function & 3));
}

// ---------------------------------------------------------------------------------------------
// Control registers 16 to 31: what CFC2 and CTC2 write, filled with the general register.
// A register without a read text is not implemented; one without a write text is read-only.

struct ControlRegister {
    // Both texts are fmt patterns with one place for the general register number, so braces meant
    // for the generated code are doubled.
    const char* read;
    const char* write;
};

// Indexed by register number minus 16, so the empty pairs must stay to keep later entries in
// place: the TPC text at index 10 answers register 26. Register 20 is read from lane 0 of vu0_r
// alone, but a write fills all four lanes.
constexpr std::array<ControlRegister, 16> kControlRegisters = {{
    {"SET_GPR_U32(ctx, {}, ctx->vu0_status);",
     "ctx->vu0_status = static_cast<uint16_t>(GPR_U32(ctx, {}) & 0xFFFFu);"},
    {"SET_GPR_U32(ctx, {}, ctx->vu0_mac_flags);", nullptr},
    {"SET_GPR_U32(ctx, {}, ctx->vu0_clip_flags & 0x00FFFFFFu);", "ctx->vu0_clip_flags = GPR_U32(ctx, {}) & 0x00FFFFFFu;"},
    {nullptr, nullptr},
    {"SET_GPR_U32(ctx, {}, static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_castps_si128(ctx->vu0_r))));",
     "ctx->vu0_r = _mm_castsi128_ps(_mm_set1_epi32(static_cast<int32_t>(GPR_U32(ctx, {}))));"},
    {"{{ uint32_t bits; std::memcpy(&bits, &ctx->vu0_i, sizeof(bits)); SET_GPR_U32(ctx, {}, bits); }}",
     "{{ uint32_t tmp = GPR_U32(ctx, {}); std::memcpy(&ctx->vu0_i, &tmp, sizeof(tmp)); }}"},
    {"{{ uint32_t bits; std::memcpy(&bits, &ctx->vu0_q, sizeof(bits)); SET_GPR_U32(ctx, {}, bits); }}",
     "{{ uint32_t tmp = GPR_U32(ctx, {}); std::memcpy(&ctx->vu0_q, &tmp, sizeof(tmp)); }}"},
    {nullptr, nullptr},
    {nullptr, nullptr},
    {nullptr, nullptr},
    // TPC holds a byte address; the guest reads the instruction index.
    {"SET_GPR_U32(ctx, {}, ctx->vu0_tpc >> 3);", nullptr},
    {"SET_GPR_U32(ctx, {}, ctx->vu0_cmsar0);", "ctx->vu0_cmsar0 = GPR_U32(ctx, {});"},
    {"SET_GPR_U32(ctx, {}, ctx->vu0_fbrst);", "ctx->vu0_fbrst = GPR_U32(ctx, {}) & 0x00000C0Cu;"},
    {"SET_GPR_U32(ctx, {}, ctx->vu0_vpu_stat);", nullptr},
    {nullptr, nullptr},
    {"SET_GPR_U32(ctx, {}, ctx->vu0_cmsar1);", "ctx->vu0_cmsar1 = GPR_U32(ctx, {});"},
}};

std::string cfc2(const Instruction& i) {
    // Numbers below 16 are the integer registers themselves and need no table.
    if (i.rd < 16) return fmt::format("SET_GPR_U32(ctx, {}, static_cast<uint32_t>(ctx->vi[{}]));", i.rt, i.rd);
    // The register field has five bits, so the index is at most 15 here.
    const ControlRegister& r = kControlRegisters[i.rd - 16];
    // The result is only a comment in the generated code, so the general register keeps its old
    // value.
    if (!r.read) return fmt::format("// Unimplemented CFC2 VU control register: {}", i.rd);
    return fmt::format(fmt::runtime(r.read), i.rt);
}

std::string ctc2(const Instruction& i) {
    // Has to be tested before the range below, which would otherwise emit an assignment to vi[0].
    if (i.rd == 0) return "// CTC2 write to VI0 ignored";
    if (i.rd < 16) return fmt::format("ctx->vi[{}] = static_cast<uint16_t>(GPR_U32(ctx, {}));", i.rd, i.rt);
    const ControlRegister& r = kControlRegisters[i.rd - 16];
    // The read text is tested first because it tells the two cases apart: without it the register
    // is not implemented at all, and with it a null write means read-only.
    if (!r.read) return fmt::format("// Unimplemented CTC2 VU control register: {}", i.rd);
    if (!r.write) return fmt::format("// CTC2 write to read-only VU control register {} ignored", i.rd);
    // The pattern is chosen at run time, so fmt::runtime is needed to bypass the compile-time
    // format check.
    return fmt::format(fmt::runtime(r.write), i.rt);
}

// ---------------------------------------------------------------------------------------------
// Macro-mode dispatch

constexpr std::array<int, 4> kFractionBits = {0, 4, 12, 15};

std::string special1(const CodeGenerator& g, const Instruction& i) {
    const uint32_t code = i.function & 0x3F;
    // The table is asked first; its codes and those of the switch do not overlap, so the order
    // changes no result.
    if (const ArithmeticMember* m = findArithmetic(Destination::Vector, code)) return emitArithmetic(*m, i);
    switch (code) {
    case 0x2E: return emitVopmsub(i);
    case 0x30: return emitViadd(i);
    case 0x31: return emitVisub(i);
    case 0x32: return emitViaddi(i);
    case 0x34: return emitViand(i);
    case 0x35: return emitVior(i);
    case 0x38: return emitVcallms(i);
    case 0x39: return emitVcallmsr(i);
    default: return g.emitUnhandledInstruction(i, fmt::format("Unhandled VU0 Special1 function: 0x{:X}", code));
    }
}

std::string special2(const CodeGenerator& g, const Instruction& i) {
    // Joins bits 6 to 10 and the low two bits into a seven-bit code, leaving out the function bits
    // between them, which are set in every Special2 encoding. A field of 7 with low bits 1 gives 7
    // << 2 | 1 = 0x1D, the absolute value.
    const uint32_t code = ((i.raw >> 6) & 0x1F) << 2 | (i.raw & 3);
    if (const ArithmeticMember* m = findArithmetic(Destination::Accumulator, code)) return emitArithmetic(*m, i);
    switch (code) {
    // The low two bits choose the fixed-point format from kFractionBits: 0x12 takes entry 2, which
    // is 12 fraction bits. The conversions to integer below use the same order.
    case 0x10: case 0x11: case 0x12: case 0x13: return emitVitof(i, kFractionBits[code & 3]);
    case 0x14: case 0x15: case 0x16: case 0x17: return emitVftoi(i, kFractionBits[code & 3]);
    case 0x1D: return vabs(i);
    case 0x1F: return vclip(i);
    case 0x2E: return emitVopmula(i);
    // A comment serves as the whole statement, so the instruction is accepted and not reported as
    // unhandled.
    case 0x2F: return "// NOP operation, no action needed for VU0";
    case 0x30: return vmove(i);
    case 0x31: return vmr32(i);
    case 0x34: return emitVlqi(i);
    case 0x35: return emitVsqi(i);
    case 0x36: return emitVlqd(i);
    case 0x37: return emitVsqd(i);
    case 0x38: return emitVdiv(i);
    case 0x39: return emitVsqrt(i);
    case 0x3A: return emitVrsqrt(i);
    case 0x3B: return "// VWAITQ (Q already resolved in this runtime)";
    case 0x3C: return emitVmtir(i);
    case 0x3D: return emitVmfir(i);
    case 0x3E: return emitVilwr(i);
    case 0x3F: return emitViswr(i);
    case 0x40: return emitVrnext();
    case 0x41: return emitVrget(i);
    case 0x42: return emitVrinit(i);
    case 0x43: return emitVrxor(i);
    default: return g.emitUnhandledInstruction(i, fmt::format("Unhandled VU0 Special2 function: 0x{:X}", code));
    }
}

} // namespace

// The rs field picks the format: 1 and 5 move a whole 128-bit register each way by reinterpreting
// it, 2 and 6 go to the control register functions, and 16 and above are macro operations.
std::string CodeGenerator::translateCop2(const Instruction& i) const {
    switch (i.rs) {
    case 1: return fmt::format("SET_GPR_VEC(ctx, {}, _mm_castps_si128(ctx->vu0_vf[{}]));", i.rt, i.rd);
    case 2: return cfc2(i);
    case 5: return fmt::format("ctx->vu0_vf[{}] = _mm_castsi128_ps(GPR_VEC(ctx, {}));", i.rd, i.rt);
    case 6: return ctc2(i);
    // Only a comment is produced for the branch format; the text changes no state.
    case 8: return fmt::format("// BC2 (Condition: 0x{:X}) - Handled by branch logic", i.rt);
    default:
        // Function values 0x3C to 0x3F mark Special2. They differ only in their low two bits,
        // which special2 reads again as part of its own code; all lower values are complete
        // Special1 codes.
        if (i.rs >= 16) return (i.function & 0x3F) < 0x3C ? special1(*this, i) : special2(*this, i);
        return emitUnhandledInstruction(i, fmt::format("Unhandled COP2 format: 0x{:X}", i.rs));
    }
}

} // namespace quomp
