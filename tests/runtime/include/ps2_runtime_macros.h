// The macros and helper functions generated text uses for registers, guest memory, 32-bit
// arithmetic, the single-precision FPU, the multimedia instructions and the vector unit. Every
// macro expands to a call into bkw_runtime_detail so that each argument is evaluated once; the
// memory macros read the generated function's own rdram, ctx and runtime parameters.
#pragma once

#include "ps2_runtime.h"

namespace bkw_runtime_detail {

// 32 MiB, so valid offsets run from 0 to 0x01FFFFFF. The bounds checks subtract the access size
// from this unsigned value, so a size must be at least 1 and no larger than RAM itself.
constexpr uint32_t kMainRamBytes = 32u << 20;

// Register 0 reads as a constant, so the compiler folds the many "x | $zero" and "$zero + imm"
// forms of the generated text; its storage stays zero because every write to it is discarded.
// The 128-bit forms are plain unaligned loads and stores of the two halves, which the compiler
// can forward to and from the 64-bit accesses of the same register.
struct GprAccess {
    // Masking with 31 keeps any register number inside the 32-entry array, and the same mask
    // decides the register 0 case, so a number such as 32 also reads as zero.
    static uint64_t low(const R5900Context* ctx, int reg) {
        if ((reg & 31) == 0) return 0;
        return ctx->gprs[reg & 31].low;
    }
    static __m128i vec(const R5900Context* ctx, int reg) {
        if ((reg & 31) == 0) return _mm_setzero_si128();
        // Relies on low being declared before high: lane 0 of the vector is then the same 64 bits
        // that the scalar accessors use. Swapping the fields would make vector and scalar reads of
        // one register disagree. The load is unaligned because Gpr only promises the alignment of
        // a 64-bit integer.
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(&ctx->gprs[reg & 31]));
    }
    static void setLow(R5900Context* ctx, int reg, uint64_t value) {
        // The upper 64 bits are left as they were, so a scalar write after a vector write changes
        // only the lower half of what gprVec returns next.
        if ((reg & 31) != 0) ctx->gprs[reg & 31].low = value;
    }
    static void setVec(R5900Context* ctx, int reg, __m128i value) {
        // A vector write to register 0 is dropped whole; vec and low would return zero for it
        // anyway.
        if ((reg & 31) == 0) return;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&ctx->gprs[reg & 31]), value);
    }
};

// Truncates to the low 32 bits, so it gives the same word whether the register was last set
// sign-extended or zero-extended.
inline uint32_t gprU32(const R5900Context* ctx, int reg) { return static_cast<uint32_t>(GprAccess::low(ctx, reg)); }
inline int32_t gprS32(const R5900Context* ctx, int reg) { return static_cast<int32_t>(GprAccess::low(ctx, reg)); }
inline uint64_t gprU64(const R5900Context* ctx, int reg) { return GprAccess::low(ctx, reg); }
inline int64_t gprS64(const R5900Context* ctx, int reg) { return static_cast<int64_t>(GprAccess::low(ctx, reg)); }
inline __m128i gprVec(const R5900Context* ctx, int reg) { return GprAccess::vec(ctx, reg); }

// 32-bit results are kept sign-extended in the low 64 bits, as the guest's 64-bit operations expect.
inline void setGprSigned32(R5900Context* ctx, int reg, uint32_t value) {
    GprAccess::setLow(ctx, reg, static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(value))));
}
// The conversion from uint32_t to the 64-bit parameter fills the top with zeros: 0x80000000 is
// kept as 0x0000000080000000, where setGprSigned32 would keep 0xFFFFFFFF80000000. A 64-bit compare
// sees these as different values.
inline void setGprZero32(R5900Context* ctx, int reg, uint32_t value) { GprAccess::setLow(ctx, reg, value); }
inline void setGpr64(R5900Context* ctx, int reg, uint64_t value) { GprAccess::setLow(ctx, reg, value); }
inline void setGprVec(R5900Context* ctx, int reg, __m128i value) { GprAccess::setVec(ctx, reg, value); }

// Main RAM and the segment windows that mirror it: 0x00000000, 0x20000000 and 0x30000000 in
// the user segment, and the cached and uncached kernel windows at 0x80000000 and 0xA0000000.
inline bool mainRamOffset(uint32_t address, uint32_t bytes, uint32_t& offset) {
    // Nearly every access the guest makes lands in the first window; one unsigned compare
    // settles it.
    if (__builtin_expect(address <= kMainRamBytes - bytes, 1)) {
        // The offset equals the address in this window. Callers may use offset only after a true
        // result, since some failing paths leave it unset.
        offset = address;
        return true;
    }
    // An address below the limit that failed the compare above is an access that runs over the end
    // of RAM. A 4-byte access at 0x01FFFFFE is one: the highest start allowed is 0x01FFFFFC.
    if (address < kMainRamBytes) return false;
    // The top four address bits choose the window. For example 0x20001000 has segment 2 and maps
    // to offset 0x1000, and 0xA0001000 has segment 0xA and maps to the same offset.
    const uint32_t segment = address >> 28;
    if (segment == 0x2 || segment == 0x3) offset = address & 0x0FFFFFFFu;
    else if (segment >= 0x8 && segment <= 0xB) offset = address & 0x1FFFFFFFu;
    else return false;
    // The masks keep more bits than RAM needs, so addresses inside an accepted segment can still
    // lie beyond RAM: 0x90000000 becomes 0x10000000 and is turned down here.
    if (offset >= kMainRamBytes) return false;
    // Applies the same end limit as the first window, so an access through a mirror cannot run
    // past the last byte either.
    return offset <= kMainRamBytes - bytes;
}

// Must not return: fastRead and fastWrite go on to use an offset that is only valid when
// mainRamOffset succeeded.
[[noreturn]] void fastAccessOutsideMainRam(const char* macroName, uint32_t address);

// The loads outside main RAM as the RAM fast paths call them. Declared pure because a device
// load changes no guest state: without that, the mere presence of the slow path makes the
// compiler reload every guest register after each guest load. The empty asm consumes the value
// so that a load whose result the guest drops still happens (and can still fault).
__attribute__((pure, noinline)) uint8_t deviceLoad8(PS2Runtime* runtime, uint8_t* rdram, R5900Context* ctx, uint32_t address);
__attribute__((pure, noinline)) uint16_t deviceLoad16(PS2Runtime* runtime, uint8_t* rdram, R5900Context* ctx, uint32_t address);
__attribute__((pure, noinline)) uint32_t deviceLoad32(PS2Runtime* runtime, uint8_t* rdram, R5900Context* ctx, uint32_t address);
__attribute__((pure, noinline)) uint64_t deviceLoad64(PS2Runtime* runtime, uint8_t* rdram, R5900Context* ctx, uint32_t address);
__attribute__((pure, noinline)) __m128i deviceLoad128(PS2Runtime* runtime, uint8_t* rdram, R5900Context* ctx, uint32_t address);
template <typename T> inline T keptLoad(T value) {
    // A 16-byte value does not fit a general register, so it is handed to the asm in an SSE
    // register; narrower values use a general one. The asm is volatile with no outputs and no
    // memory clobber, so it pins the value without forcing guest state to be reloaded.
    if constexpr (sizeof(T) == 16) asm volatile("" : : "x"(value));
    else asm volatile("" : : "r"(value));
    return value;
}

template <typename T> inline T loadRam(const uint8_t* rdram, uint32_t offset) {
    T value;
    // Copying with memcpy allows any offset alignment and any T without breaking aliasing rules,
    // and compilers turn it into a single load. The bytes are taken in host order. There is no
    // bounds check here, so the offset must come from a successful mainRamOffset.
    std::memcpy(&value, rdram + offset, sizeof(T));
    return value;
}
template <typename T> inline void storeRam(uint8_t* rdram, uint32_t offset, T value) {
    std::memcpy(rdram + offset, &value, sizeof(T));
}

// The read functions share one shape: RAM is read directly, and everything else goes to the device
// load with the full guest address rather than the window offset, because the device side needs to
// know which window was used.
inline uint8_t read8(uint8_t* rdram, R5900Context* ctx, PS2Runtime* runtime, uint32_t address) {
    uint32_t offset;
    if (mainRamOffset(address, 1, offset)) return rdram[offset];
    return keptLoad(deviceLoad8(runtime, rdram, ctx, address));
}
inline uint16_t read16(uint8_t* rdram, R5900Context* ctx, PS2Runtime* runtime, uint32_t address) {
    uint32_t offset;
    // An odd address is read as it stands; neither this path nor the 4-byte and 8-byte ones test
    // alignment.
    if (mainRamOffset(address, 2, offset)) return loadRam<uint16_t>(rdram, offset);
    return keptLoad(deviceLoad16(runtime, rdram, ctx, address));
}
inline uint32_t read32(uint8_t* rdram, R5900Context* ctx, PS2Runtime* runtime, uint32_t address) {
    uint32_t offset;
    if (mainRamOffset(address, 4, offset)) return loadRam<uint32_t>(rdram, offset);
    return keptLoad(deviceLoad32(runtime, rdram, ctx, address));
}
inline uint64_t read64(uint8_t* rdram, R5900Context* ctx, PS2Runtime* runtime, uint32_t address) {
    uint32_t offset;
    if (mainRamOffset(address, 8, offset)) return loadRam<uint64_t>(rdram, offset);
    return keptLoad(deviceLoad64(runtime, rdram, ctx, address));
}
inline __m128i read128(uint8_t* rdram, R5900Context* ctx, PS2Runtime* runtime, uint32_t address) {
    // Quadword accesses drop the low four address bits instead of faulting, so 0x1008 reads the 16
    // bytes at 0x1000. This comes before the RAM test, so the device path gets the aligned address
    // too.
    address &= ~15u;
    uint32_t offset;
    if (mainRamOffset(address, 16, offset)) return _mm_loadu_si128(reinterpret_cast<const __m128i*>(rdram + offset));
    return keptLoad(deviceLoad128(runtime, rdram, ctx, address));
}
// The write functions mirror the reads, but call the runtime's own Store members. Those are not
// declared pure, so the compiler neither removes the call nor assumes that the context is
// unchanged after it.
inline void write8(uint8_t* rdram, R5900Context* ctx, PS2Runtime* runtime, uint32_t address, uint8_t value) {
    uint32_t offset;
    if (mainRamOffset(address, 1, offset)) rdram[offset] = value;
    else runtime->Store8(rdram, ctx, address, value);
}
inline void write16(uint8_t* rdram, R5900Context* ctx, PS2Runtime* runtime, uint32_t address, uint16_t value) {
    uint32_t offset;
    if (mainRamOffset(address, 2, offset)) storeRam(rdram, offset, value);
    else runtime->Store16(rdram, ctx, address, value);
}
inline void write32(uint8_t* rdram, R5900Context* ctx, PS2Runtime* runtime, uint32_t address, uint32_t value) {
    uint32_t offset;
    if (mainRamOffset(address, 4, offset)) storeRam(rdram, offset, value);
    else runtime->Store32(rdram, ctx, address, value);
}
inline void write64(uint8_t* rdram, R5900Context* ctx, PS2Runtime* runtime, uint32_t address, uint64_t value) {
    uint32_t offset;
    if (mainRamOffset(address, 8, offset)) storeRam(rdram, offset, value);
    else runtime->Store64(rdram, ctx, address, value);
}
inline void write128(uint8_t* rdram, R5900Context* ctx, PS2Runtime* runtime, uint32_t address, __m128i value) {
    // Aligned in the same way as read128, so a quadword written through an unaligned address is
    // read back from that same address.
    address &= ~15u;
    uint32_t offset;
    if (mainRamOffset(address, 16, offset)) _mm_storeu_si128(reinterpret_cast<__m128i*>(rdram + offset), value);
    else runtime->Store128(rdram, ctx, address, value);
}

// The fast forms are chosen by the translator for addresses it believes lie in main RAM; the
// test runtime holds it to that.
template <typename T> inline T fastRead(const uint8_t* rdram, uint32_t address, const char* macroName) {
    // Only the 16-byte form aligns the address, matching read128; the narrower forms use it
    // unchanged.
    if constexpr (sizeof(T) == 16) address &= ~15u;
    uint32_t offset;
    if (__builtin_expect(!mainRamOffset(address, sizeof(T), offset), 0)) fastAccessOutsideMainRam(macroName, address);
    return loadRam<T>(rdram, offset);
}
template <typename T> inline void fastWrite(uint8_t* rdram, uint32_t address, T value, const char* macroName) {
    if constexpr (sizeof(T) == 16) address &= ~15u;
    uint32_t offset;
    // The check comes before the store, so a rejected address leaves guest RAM untouched. The
    // macro name is passed along to identify the form that was used.
    if (__builtin_expect(!mainRamOffset(address, sizeof(T), offset), 0)) fastAccessOutsideMainRam(macroName, address);
    storeRam(rdram, offset, value);
}

inline uint32_t add32(uint32_t a, uint32_t b) { return a + b; }
inline uint32_t sub32(uint32_t a, uint32_t b) { return a - b; }
// Shift counts use only their low five bits, as in the guest instructions, so 33 shifts by 1.
// Without the mask a count of 32 or more would be undefined in C++.
inline uint32_t sll32(uint32_t a, uint32_t s) { return a << (s & 31); }
inline uint32_t srl32(uint32_t a, uint32_t s) { return a >> (s & 31); }
// The signed operand makes this shift copy the sign bit: 0x80000000 shifted by 4 gives 0xF8000000,
// where srl32 gives 0x08000000.
inline int32_t sra32(int32_t a, uint32_t s) { return a >> (s & 31); }
inline void add32Overflow(uint32_t a, uint32_t b, uint32_t& result, bool& overflow) {
    // The sum is written whether or not it overflows, so the caller must test the flag before
    // using it. Operands are taken by value, so result may name the same variable as one of them.
    result = a + b;
    // Addition overflows only when both operands have the same sign and the result has the other.
    // For 0x7FFFFFFF + 1 the result is 0x80000000, the two masks are 0x80000001 and 0xFFFFFFFF,
    // and bit 31 of their AND is set.
    overflow = ((~(a ^ b) & (a ^ result)) >> 31) != 0;
}
inline void sub32Overflow(uint32_t a, uint32_t b, uint32_t& result, bool& overflow) {
    result = a - b;
    // Subtraction overflows only when the operand signs differ and the result's sign differs from
    // a. 0x80000000 - 1 gives 0x7FFFFFFF, which sets bit 31 in both terms.
    overflow = (((a ^ b) & (a ^ result)) >> 31) != 0;
}

// Float to word conversions saturate like the EE instead of leaving host-undefined values.
inline int32_t saturateToWord(float value) {
    // NaN has to be tested first: it fails both range comparisons below and would reach the
    // undefined cast.
    if (std::isnan(value)) return INT32_MAX;
    // The bound is 2^31 because INT32_MAX has no exact float. The next float below it is
    // 2147483520, which converts safely. The lower bound is exact, so -2147483648 itself passes
    // through to the cast.
    if (value >= 2147483648.0f) return INT32_MAX;
    if (value < -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(value);
}
inline bool unordered(float a, float b) { return std::isunordered(a, b); }

// Applies op to matching lanes of two vectors, with lane 0 in the lowest bits. Lane sets both the
// lane count and the signedness that op sees, so its size must divide 16.
template <typename Lane, typename Op> inline __m128i laneWise(__m128i a, __m128i b, Op op) {
    constexpr int count = 16 / sizeof(Lane);
    Lane x[count], y[count], r[count];
    std::memcpy(x, &a, 16);
    std::memcpy(y, &b, 16);
    for (int i = 0; i < count; ++i) r[i] = op(x[i], y[i]);
    __m128i out;
    std::memcpy(&out, r, 16);
    return out;
}
inline int32_t saturate32(int64_t v) {
    return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v));
}
inline __m128i paddsw(__m128i a, __m128i b) {
    // One operand is widened to 64 bits before adding, so the sum cannot wrap before it is
    // clamped: 0x7FFFFFFF + 1 becomes 0x7FFFFFFF.
    return laneWise<int32_t>(a, b, [](int32_t x, int32_t y) { return saturate32(int64_t{x} + y); });
}
inline __m128i psubsw(__m128i a, __m128i b) {
    return laneWise<int32_t>(a, b, [](int32_t x, int32_t y) { return saturate32(int64_t{x} - y); });
}
inline __m128i paddu32(__m128i a, __m128i b) {
    return laneWise<uint32_t>(a, b, [](uint32_t x, uint32_t y) {
        // The 64-bit sum keeps the carry, so 0xFFFFFFFF + 2 is seen as 0x100000001 and clamped to
        // 0xFFFFFFFF.
        uint64_t s = uint64_t{x} + y;
        return s > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(s);
    });
}
inline __m128i psubu32(__m128i a, __m128i b) {
    // Comparing before subtracting clamps at zero, so 3 - 5 gives 0 instead of wrapping.
    return laneWise<uint32_t>(a, b, [](uint32_t x, uint32_t y) { return x > y ? x - y : 0u; });
}
inline uint32_t plzcw32(uint32_t v) {
    // Leading bits equal to the sign bit, not counting the sign bit itself.
    uint32_t x = (v & 0x80000000u) ? ~v : v;
    uint32_t count = 0;
    // Bit 31 of x is always clear after the flip, so the scan starts at bit 30 and the result is 0
    // to 31. For v = 1 it passes bits 30 to 1 and returns 30; 0 and 0xFFFFFFFF both run out of
    // bits and return 31.
    for (uint32_t bit = 0x40000000u; bit != 0 && !(x & bit); bit >>= 1) ++count;
    return count;
}
// Variable word shifts work on words 0 and 2 and sign-extend each result into its doubleword.
template <typename Op> inline __m128i shiftWordsVariable(__m128i amounts, __m128i values, Op op) {
    uint32_t s[4], v[4];
    std::memcpy(s, &amounts, 16);
    std::memcpy(v, &values, 16);
    // Words 1 and 3 of both inputs are ignored. The sign extension applies to logical shifts too:
    // a right shift of 0x80000000 by 0 yields 0xFFFFFFFF80000000.
    int64_t r[2] = {static_cast<int32_t>(op(v[0], s[0] & 31)), static_cast<int32_t>(op(v[2], s[2] & 31))};
    __m128i out;
    std::memcpy(&out, r, 16);
    return out;
}
inline __m128i qfsrv(__m128i rs, __m128i rt, uint32_t shift) {
    uint8_t joined[32];
    // rt forms the low 16 bytes and rs the high 16, so the result is a 16-byte window sliding up
    // from rt into rs.
    std::memcpy(joined, &rt, 16);
    std::memcpy(joined + 16, &rs, 16);
    // The shift is given in bits and used in whole bytes. A shift of 32 gives 4, so the output
    // takes bytes 4 to 15 of rt followed by bytes 0 to 3 of rs. Window positions past byte 31 are
    // filled with zero.
    uint32_t bytes = (shift >> 3) & 31;
    uint8_t out[16];
    for (uint32_t i = 0; i < 16; ++i) out[i] = (i + bytes < 32) ? joined[i + bytes] : 0;
    __m128i result;
    std::memcpy(&result, out, 16);
    return result;
}
// Moving the upper half of rs down first pairs it with the lower half of rt. From halfword 0
// upward the result is rt0, rs4, rt1, rs5, rt2, rs6, rt3, rs7.
inline __m128i pinth(__m128i rs, __m128i rt) { return _mm_unpacklo_epi16(rt, _mm_srli_si128(rs, 8)); }
inline __m128i pinteh(__m128i rs, __m128i rt) {
    const __m128i even = _mm_set1_epi32(0x0000FFFF);
    // The left shift moves each even halfword of rs into the odd place and pushes the old odd one
    // out, giving rt0, rs0, rt2, rs2 and so on.
    return _mm_or_si128(_mm_and_si128(rt, even), _mm_slli_epi32(rs, 16));
}
inline __m128i ppach(__m128i rs, __m128i rt) {
    const __m128i even = _mm_set1_epi32(0x0000FFFF);
    // The pack instruction saturates rather than truncates. Clearing the upper halfword of each
    // word first keeps every value within 0 to 0xFFFF, so the even halfwords pass through
    // unchanged, those of rt in the low half.
    return _mm_packus_epi32(_mm_and_si128(rt, even), _mm_and_si128(rs, even));
}
inline __m128i ppacb(__m128i rs, __m128i rt) {
    const __m128i even = _mm_set1_epi16(0x00FF);
    // Masked for the same reason as in ppach: without it a halfword such as 0x0123 would pack to
    // 0xFF instead of 0x23.
    return _mm_packus_epi16(_mm_and_si128(rt, even), _mm_and_si128(rs, even));
}
// The most negative lane has no positive counterpart; the EE saturates it.
inline __m128i pabsw(__m128i v) {
    const __m128i magnitude = _mm_abs_epi32(v);
    // The absolute value of 0x80000000 is still 0x80000000, the only magnitude with its top bit
    // set. The shift turns that bit into 1, and subtracting it gives 0x7FFFFFFF; all other lanes
    // subtract 0.
    return _mm_sub_epi32(magnitude, _mm_srli_epi32(magnitude, 31));
}
inline __m128i pabsh(__m128i v) {
    const __m128i magnitude = _mm_abs_epi16(v);
    return _mm_sub_epi16(magnitude, _mm_srli_epi16(magnitude, 15));
}
// Swaps words 0 and 2 and leaves words 1 and 3 in place.
inline __m128i pexew(__m128i rt) { return _mm_shuffle_epi32(rt, _MM_SHUFFLE(3, 0, 1, 2)); }
// The EE's HI and LO are 128 bits wide; their upper doublewords are what the pipeline-1
// instructions call HI1 and LO1, which the context keeps as hi1 and lo1.
inline uint32_t word(uint64_t v, int i) { return static_cast<uint32_t>(v >> (32 * i)); }
// Reads the word as signed before clamping, so 0x00012345 becomes 32767 and 0xFFFF0000 becomes
// -32768.
inline int16_t saturateHalf(uint32_t w) {
    const int32_t v = static_cast<int32_t>(w);
    return static_cast<int16_t>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v));
}
inline __m128i pmfhlLw(uint64_t hi, uint64_t lo, uint64_t hi1, uint64_t lo1) {
    // The set intrinsic lists the highest lane first, so from word 0 upward the result is the low
    // words of lo, hi, lo1 and hi1. The other forms of this family keep the same order from lo up
    // to hi1.
    return _mm_set_epi32(static_cast<int32_t>(word(hi1, 0)), static_cast<int32_t>(word(lo1, 0)),
                         static_cast<int32_t>(word(hi, 0)), static_cast<int32_t>(word(lo, 0)));
}
inline __m128i pmfhlUw(uint64_t hi, uint64_t lo, uint64_t hi1, uint64_t lo1) {
    return _mm_set_epi32(static_cast<int32_t>(word(hi1, 1)), static_cast<int32_t>(word(lo1, 1)),
                         static_cast<int32_t>(word(hi, 1)), static_cast<int32_t>(word(lo, 1)));
}
inline __m128i pmfhlSlw(uint64_t hi, uint64_t lo, uint64_t hi1, uint64_t lo1) {
    auto joined = [](uint64_t h, uint64_t l) {
        // The low words of the HI and LO parts form one signed 64-bit number, which is clamped to
        // 32 bits and sign-extended again. With h = 0 and l = 0x80000000 the value is 2^31 and
        // becomes 0x7FFFFFFF; with h = 0xFFFFFFFF it is -2^31 and stays.
        return static_cast<int64_t>(saturate32(static_cast<int64_t>((uint64_t{word(h, 0)} << 32) | word(l, 0))));
    };
    return _mm_set_epi64x(joined(hi1, lo1), joined(hi, lo));
}
inline __m128i pmfhlLh(uint64_t hi, uint64_t lo, uint64_t hi1, uint64_t lo1) {
    // Keeps the low 16 bits of word i and drops the rest without clamping, unlike pmfhlSh.
    auto half = [](uint64_t v, int i) { return static_cast<int16_t>(v >> (32 * i)); };
    return _mm_set_epi16(half(hi1, 1), half(hi1, 0), half(lo1, 1), half(lo1, 0), half(hi, 1), half(hi, 0), half(lo, 1),
                         half(lo, 0));
}
inline __m128i pmfhlSh(uint64_t hi, uint64_t lo, uint64_t hi1, uint64_t lo1) {
    return _mm_set_epi16(saturateHalf(word(hi1, 1)), saturateHalf(word(hi1, 0)), saturateHalf(word(lo1, 1)),
                         saturateHalf(word(lo1, 0)), saturateHalf(word(hi, 1)), saturateHalf(word(hi, 0)),
                         saturateHalf(word(lo, 1)), saturateHalf(word(lo, 0)));
}

} // namespace bkw_runtime_detail

#define GPR_U32(ctx, r) (::bkw_runtime_detail::gprU32((ctx), (r)))
#define GPR_S32(ctx, r) (::bkw_runtime_detail::gprS32((ctx), (r)))
#define GPR_U64(ctx, r) (::bkw_runtime_detail::gprU64((ctx), (r)))
#define GPR_S64(ctx, r) (::bkw_runtime_detail::gprS64((ctx), (r)))
#define GPR_VEC(ctx, r) (::bkw_runtime_detail::gprVec((ctx), (r)))
// The U and S forms behave alike: both sign-extend the 32-bit value. SET_GPR_ZE32 is the one that
// clears the upper word.
#define SET_GPR_U32(ctx, r, v) (::bkw_runtime_detail::setGprSigned32((ctx), (r), static_cast<uint32_t>(v)))
#define SET_GPR_S32(ctx, r, v) (::bkw_runtime_detail::setGprSigned32((ctx), (r), static_cast<uint32_t>(v)))
#define SET_GPR_ZE32(ctx, r, v) (::bkw_runtime_detail::setGprZero32((ctx), (r), static_cast<uint32_t>(v)))
#define SET_GPR_U64(ctx, r, v) (::bkw_runtime_detail::setGpr64((ctx), (r), static_cast<uint64_t>(v)))
#define SET_GPR_S64(ctx, r, v) (::bkw_runtime_detail::setGpr64((ctx), (r), static_cast<uint64_t>(v)))
#define SET_GPR_VEC(ctx, r, v) (::bkw_runtime_detail::setGprVec((ctx), (r), (v)))

#define READ8(a) (::bkw_runtime_detail::read8(rdram, ctx, runtime, (a)))
#define READ16(a) (::bkw_runtime_detail::read16(rdram, ctx, runtime, (a)))
#define READ32(a) (::bkw_runtime_detail::read32(rdram, ctx, runtime, (a)))
#define READ64(a) (::bkw_runtime_detail::read64(rdram, ctx, runtime, (a)))
#define READ128(a) (::bkw_runtime_detail::read128(rdram, ctx, runtime, (a)))
// The cast cuts the value down to the access width, so WRITE8 of 0x1FF stores 0xFF.
#define WRITE8(a, v) (::bkw_runtime_detail::write8(rdram, ctx, runtime, (a), static_cast<uint8_t>(v)))
#define WRITE16(a, v) (::bkw_runtime_detail::write16(rdram, ctx, runtime, (a), static_cast<uint16_t>(v)))
#define WRITE32(a, v) (::bkw_runtime_detail::write32(rdram, ctx, runtime, (a), static_cast<uint32_t>(v)))
#define WRITE64(a, v) (::bkw_runtime_detail::write64(rdram, ctx, runtime, (a), static_cast<uint64_t>(v)))
#define WRITE128(a, v) (::bkw_runtime_detail::write128(rdram, ctx, runtime, (a), (v)))
#define FAST_READ8(a) (::bkw_runtime_detail::fastRead<uint8_t>(rdram, (a), "FAST_READ8"))
#define FAST_READ16(a) (::bkw_runtime_detail::fastRead<uint16_t>(rdram, (a), "FAST_READ16"))
#define FAST_READ32(a) (::bkw_runtime_detail::fastRead<uint32_t>(rdram, (a), "FAST_READ32"))
#define FAST_READ64(a) (::bkw_runtime_detail::fastRead<uint64_t>(rdram, (a), "FAST_READ64"))
#define FAST_READ128(a) (::bkw_runtime_detail::fastRead<__m128i>(rdram, (a), "FAST_READ128"))
// The type is named explicitly instead of deduced from v. Deduction from an int argument would
// store four bytes where one is wanted.
#define FAST_WRITE8(a, v) (::bkw_runtime_detail::fastWrite<uint8_t>(rdram, (a), (v), "FAST_WRITE8"))
#define FAST_WRITE16(a, v) (::bkw_runtime_detail::fastWrite<uint16_t>(rdram, (a), (v), "FAST_WRITE16"))
#define FAST_WRITE32(a, v) (::bkw_runtime_detail::fastWrite<uint32_t>(rdram, (a), (v), "FAST_WRITE32"))
#define FAST_WRITE64(a, v) (::bkw_runtime_detail::fastWrite<uint64_t>(rdram, (a), (v), "FAST_WRITE64"))
#define FAST_WRITE128(a, v) (::bkw_runtime_detail::fastWrite<__m128i>(rdram, (a), (v), "FAST_WRITE128"))
#define PS2_EXTRACT_EPI64_0(v) (_mm_cvtsi128_si64(v))
#define PS2_EXTRACT_EPI64_1(v) (_mm_extract_epi64((v), 1))

#define ADD32(a, b) (::bkw_runtime_detail::add32((a), (b)))
#define SUB32(a, b) (::bkw_runtime_detail::sub32((a), (b)))
#define SLL32(a, s) (::bkw_runtime_detail::sll32((a), (s)))
#define SRL32(a, s) (::bkw_runtime_detail::srl32((a), (s)))
#define SRA32(a, s) (::bkw_runtime_detail::sra32((a), (s)))
#define ADD32_OV(a, b, result, overflow) (::bkw_runtime_detail::add32Overflow((a), (b), (result), (overflow)))
#define SUB32_OV(a, b, result, overflow) (::bkw_runtime_detail::sub32Overflow((a), (b), (result), (overflow)))
// Both halves pass through uint32_t first. Otherwise a sign-extended lo such as 0xFFFFFFFF80000000
// would overwrite the upper half with ones.
#define Ps2HiLoToU64(hi, lo) \
    ((static_cast<uint64_t>(static_cast<uint32_t>(hi)) << 32) | static_cast<uint64_t>(static_cast<uint32_t>(lo)))
#define Ps2SignExt32ToU64(v) (static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(v))))

#define FPU_ADD_S(a, b) (static_cast<float>((a) + (b)))
#define FPU_SUB_S(a, b) (static_cast<float>((a) - (b)))
#define FPU_MUL_S(a, b) (static_cast<float>((a) * (b)))
#define FPU_SQRT_S(a) (sqrtf(a))
#define FPU_ABS_S(a) (std::fabs(static_cast<float>(a)))
#define FPU_MOV_S(a) (static_cast<float>(a))
#define FPU_NEG_S(a) (-static_cast<float>(a))
// nearbyint follows the host's current rounding mode; under the default, ties go to the even
// integer, so 2.5 gives 2. Rounding happens before saturation, so the range check sees a whole
// number.
#define FPU_ROUND_W_S(a) (::bkw_runtime_detail::saturateToWord(std::nearbyint(static_cast<float>(a))))
#define FPU_TRUNC_W_S(a) (::bkw_runtime_detail::saturateToWord(std::trunc(static_cast<float>(a))))
#define FPU_CEIL_W_S(a) (::bkw_runtime_detail::saturateToWord(std::ceil(static_cast<float>(a))))
#define FPU_FLOOR_W_S(a) (::bkw_runtime_detail::saturateToWord(std::floor(static_cast<float>(a))))
#define FPU_CVT_W_S(a) (::bkw_runtime_detail::saturateToWord(std::trunc(static_cast<float>(a))))
// Converts the integer's value, not its bit pattern, and rounds when it needs more than 24
// significant bits.
#define FPU_CVT_S_W(a) (static_cast<float>(static_cast<int32_t>(a)))
#define FPU_RSQRT_S(a, b) (static_cast<float>((a) / sqrtf(b)))
#define FPU_C_UN_S(a, b) (::bkw_runtime_detail::unordered((a), (b)))
#define FPU_C_EQ_S(a, b) ((a) == (b))
// The forms with U or NG in their names are true when either operand is NaN, while plain C++
// comparisons other than != are false. The operands appear twice in these expansions, so they
// should be free of side effects.
#define FPU_C_UEQ_S(a, b) (::bkw_runtime_detail::unordered((a), (b)) || (a) == (b))
#define FPU_C_OLT_S(a, b) ((a) < (b))
#define FPU_C_ULT_S(a, b) (::bkw_runtime_detail::unordered((a), (b)) || (a) < (b))
#define FPU_C_OLE_S(a, b) ((a) <= (b))
#define FPU_C_ULE_S(a, b) (::bkw_runtime_detail::unordered((a), (b)) || (a) <= (b))
#define FPU_C_SEQ_S(a, b) ((a) == (b))
#define FPU_C_NGLE_S(a, b) (::bkw_runtime_detail::unordered((a), (b)))
#define FPU_C_NGL_S(a, b) (::bkw_runtime_detail::unordered((a), (b)) || (a) == (b))
#define FPU_C_LT_S(a, b) ((a) < (b))
#define FPU_C_NGE_S(a, b) (::bkw_runtime_detail::unordered((a), (b)) || (a) < (b))
#define FPU_C_LE_S(a, b) ((a) <= (b))
#define FPU_C_NGT_S(a, b) (::bkw_runtime_detail::unordered((a), (b)) || (a) <= (b))
#define FPU_SET_ACC(ctx, v) ((ctx)->f_acc = (v))

#define PS2_PADDW(a, b) (_mm_add_epi32((a), (b)))
#define PS2_PSUBW(a, b) (_mm_sub_epi32((a), (b)))
#define PS2_PCGTW(a, b) (_mm_cmpgt_epi32((a), (b)))
#define PS2_PMAXW(a, b) (_mm_max_epi32((a), (b)))
#define PS2_PADDH(a, b) (_mm_add_epi16((a), (b)))
#define PS2_PSUBH(a, b) (_mm_sub_epi16((a), (b)))
#define PS2_PCGTH(a, b) (_mm_cmpgt_epi16((a), (b)))
#define PS2_PMAXH(a, b) (_mm_max_epi16((a), (b)))
#define PS2_PADDB(a, b) (_mm_add_epi8((a), (b)))
#define PS2_PSUBB(a, b) (_mm_sub_epi8((a), (b)))
#define PS2_PCGTB(a, b) (_mm_cmpgt_epi8((a), (b)))
#define PS2_PADDSW(a, b) (::bkw_runtime_detail::paddsw((a), (b)))
#define PS2_PSUBSW(a, b) (::bkw_runtime_detail::psubsw((a), (b)))
// The operands are swapped for the intrinsic so that b supplies the even result lanes: b0, a0, b1,
// a1. The other PEXTL and PEXTU forms follow the same rule.
#define PS2_PEXTLW(a, b) (_mm_unpacklo_epi32((b), (a)))
// Selects words 0 and 2 of b for the low half and of a for the high half. The float casts only
// reinterpret bits, since the two-source shuffle exists in float form.
#define PS2_PPACW(a, b) (_mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(b), _mm_castsi128_ps(a), _MM_SHUFFLE(2, 0, 2, 0))))
#define PS2_PEXTLH(a, b) (_mm_unpacklo_epi16((b), (a)))
#define PS2_PPACH(a, b) (::bkw_runtime_detail::ppach((a), (b)))
#define PS2_PEXTLB(a, b) (_mm_unpacklo_epi8((b), (a)))
#define PS2_PPACB(a, b) (::bkw_runtime_detail::ppacb((a), (b)))
#define PS2_PCEQW(a, b) (_mm_cmpeq_epi32((a), (b)))
#define PS2_PMINW(a, b) (_mm_min_epi32((a), (b)))
#define PS2_PCEQH(a, b) (_mm_cmpeq_epi16((a), (b)))
#define PS2_PMINH(a, b) (_mm_min_epi16((a), (b)))
#define PS2_PCEQB(a, b) (_mm_cmpeq_epi8((a), (b)))
#define PS2_PEXTUW(a, b) (_mm_unpackhi_epi32((b), (a)))
#define PS2_PEXTUH(a, b) (_mm_unpackhi_epi16((b), (a)))
#define PS2_PEXTUB(a, b) (_mm_unpackhi_epi8((b), (a)))
// The first operand holds the shift amounts and the second the values, while the lambda takes the
// value first.
#define PS2_PSLLVW(a, b) (::bkw_runtime_detail::shiftWordsVariable((a), (b), [](uint32_t v, uint32_t s) { return v << s; }))
#define PS2_PSRLVW(a, b) (::bkw_runtime_detail::shiftWordsVariable((a), (b), [](uint32_t v, uint32_t s) { return v >> s; }))
#define PS2_PSRAVW(a, b) \
    (::bkw_runtime_detail::shiftWordsVariable((a), (b), [](uint32_t v, uint32_t s) { return static_cast<uint32_t>(static_cast<int32_t>(v) >> s); }))
#define PS2_PINTH(a, b) (::bkw_runtime_detail::pinth((a), (b)))
#define PS2_PINTEH(a, b) (::bkw_runtime_detail::pinteh((a), (b)))
#define PS2_PAND(a, b) (_mm_and_si128((a), (b)))
#define PS2_POR(a, b) (_mm_or_si128((a), (b)))
#define PS2_PXOR(a, b) (_mm_xor_si128((a), (b)))
#define PS2_PNOR(a, b) (_mm_xor_si128(_mm_or_si128((a), (b)), _mm_set1_epi32(-1)))
// The low doubleword of b stays low and the low doubleword of a becomes the high one.
#define PS2_PCPYLD(a, b) (_mm_unpacklo_epi64((b), (a)))
#define PS2_PABSW(a) (::bkw_runtime_detail::pabsw(a))
#define PS2_PABSH(a) (::bkw_runtime_detail::pabsh(a))
#define PS2_PEXEW(a) (::bkw_runtime_detail::pexew(a))
#define PS2_QFSRV(a, b, shift) (::bkw_runtime_detail::qfsrv((a), (b), (shift)))
// A mask byte with its top bit set writes zero; otherwise its low four bits choose the source
// byte.
#define PS2_SHUFFLE_EPI8(a, mask) (_mm_shuffle_epi8((a), (mask)))
// Written as PS2_PMFHL_*(ctx->hi, ctx->lo): pasting 1 onto each argument reaches hi1 and lo1.
#define PS2_PMFHL_LW(hi, lo) (::bkw_runtime_detail::pmfhlLw((hi), (lo), (hi##1), (lo##1)))
#define PS2_PMFHL_UW(hi, lo) (::bkw_runtime_detail::pmfhlUw((hi), (lo), (hi##1), (lo##1)))
#define PS2_PMFHL_SLW(hi, lo) (::bkw_runtime_detail::pmfhlSlw((hi), (lo), (hi##1), (lo##1)))
#define PS2_PMFHL_LH(hi, lo) (::bkw_runtime_detail::pmfhlLh((hi), (lo), (hi##1), (lo##1)))
#define PS2_PMFHL_SH(hi, lo) (::bkw_runtime_detail::pmfhlSh((hi), (lo), (hi##1), (lo##1)))
#define ps2_paddu32(a, b) (::bkw_runtime_detail::paddu32((a), (b)))
#define ps2_psubu32(a, b) (::bkw_runtime_detail::psubu32((a), (b)))
#define ps2_plzcw32(v) (::bkw_runtime_detail::plzcw32(v))

#define PS2_VADD(a, b) (_mm_add_ps((a), (b)))
#define PS2_VSUB(a, b) (_mm_sub_ps((a), (b)))
#define PS2_VMUL(a, b) (_mm_mul_ps((a), (b)))
// Takes value only in lanes where the mask's sign bit is set, so a selecting lane needs a pattern
// such as all ones; an integer 1 would keep old.
#define PS2_VBLEND(old, value, mask) (_mm_blendv_ps((old), (value), (mask)))
