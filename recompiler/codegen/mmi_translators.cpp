// Statement texts for the R5900 multimedia instructions (primary opcode 28). The class is chosen
// by the function field, the operation inside the four MMI sub-classes and PMFHL/PMTHL by the sa
// field; the decoder's own sub-class fields are not consulted, so a record built from the bit
// fields alone translates the same way.
//
// HI and LO are 128 bits wide: `hi`/`lo` hold their words 0 and 1, `hi1`/`lo1` words 2 and 3.
// The parallel multiplies, divides and moves work on both doublewords at once.

#include "code_generator.h"

#include <fmt/compile.h>
#include <fmt/format.h>

namespace quomp {

namespace {

// Parallel operations with the two-source form; an empty entry has a rule of its own or none.
using PairTable = const char* const[32];

// The position of an entry is its sa value, so inserting or dropping one would shift every
// instruction after it. Counting from zero, PS2_PADDSW stands at 0x10 and PS2_PPACB at 0x1B. The
// entries are texts pasted into the output, either ps2 names from the runtime or SSE intrinsics.
// 0x1E and 0x1F must stay null, because translateMmi0 looks here first and would never reach its
// switch for them.
PairTable kMmi0Pairs = {
    "PS2_PADDW",      "PS2_PSUBW",      "PS2_PCGTW",  "PS2_PMAXW",  "PS2_PADDH",      "PS2_PSUBH",
    "PS2_PCGTH",      "PS2_PMAXH",      "PS2_PADDB",  "PS2_PSUBB",  "PS2_PCGTB",      nullptr,
    nullptr,          nullptr,          nullptr,      nullptr,      "PS2_PADDSW",     "PS2_PSUBSW",
    "PS2_PEXTLW",     "PS2_PPACW",      "_mm_adds_epi16", "_mm_subs_epi16", "PS2_PEXTLH", "PS2_PPACH",
    "_mm_adds_epi8",  "_mm_subs_epi8",  "PS2_PEXTLB", "PS2_PPACB",  nullptr,          nullptr,
    nullptr,          nullptr,
};

// PADDUH and PSUBUH saturate like PADDUB and PSUBUB; a wrapping add would be another instruction.
PairTable kMmi1Pairs = {
    nullptr,          nullptr,          "PS2_PCEQW",  "PS2_PMINW",  nullptr,          nullptr,
    "PS2_PCEQH",      "PS2_PMINH",      nullptr,      nullptr,      "PS2_PCEQB",      nullptr,
    nullptr,          nullptr,          nullptr,      nullptr,      "ps2_paddu32",    "ps2_psubu32",
    "PS2_PEXTUW",     nullptr,          "_mm_adds_epu16", "_mm_subs_epu16", "PS2_PEXTUH", nullptr,
    "_mm_adds_epu8",  "_mm_subs_epu8",  "PS2_PEXTUB", nullptr,      nullptr,          nullptr,
    nullptr,          nullptr,
};

// Rows hold eight entries here, against six in the two tables above: PS2_PINTH is 0x0A, PS2_PCPYLD
// 0x0E and PS2_PXOR 0x13. The multiplies, divides and shuffles stay null so that the switch in
// translateMmi2 gets them.
PairTable kMmi2Pairs = {
    nullptr, nullptr, "PS2_PSLLVW", "PS2_PSRLVW", nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, "PS2_PINTH",  nullptr,      nullptr, nullptr, "PS2_PCPYLD", nullptr,
    nullptr, nullptr, "PS2_PAND",   "PS2_PXOR",   nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr,      nullptr,      nullptr, nullptr, nullptr, nullptr,
};

// _mm_unpackhi_epi64 at 0x0E puts the upper doubleword of its first operand, rs, in the lower half
// of rd and the upper doubleword of rt in the upper half.
PairTable kMmi3Pairs = {
    nullptr, nullptr, nullptr,  "PS2_PSRAVW", nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, "PS2_PINTEH", nullptr,  nullptr, nullptr, "_mm_unpackhi_epi64", nullptr,
    nullptr, nullptr, "PS2_POR", "PS2_PNOR",  nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr,  nullptr,      nullptr, nullptr, nullptr, nullptr,
};

// The order rs, rt is part of the contract with every table entry: subtractions, greater-than
// compares and interleaves give another result when the operands are swapped. With rd 3, rs 1, rt
// 2 and PS2_PSUBW the text is SET_GPR_VEC(ctx, 3, PS2_PSUBW(GPR_VEC(ctx, 1), GPR_VEC(ctx, 2)));
std::string twoSource(const Instruction& i, const char* name) {
    return fmt::format(FMT_COMPILE("SET_GPR_VEC(ctx, {}, {}(GPR_VEC(ctx, {}), GPR_VEC(ctx, {})));"), i.rd, name, i.rs, i.rt);
}

// The single operand is rt, not rs; the rs field is ignored.
std::string oneSource(const Instruction& i, const char* name) {
    return fmt::format(FMT_COMPILE("SET_GPR_VEC(ctx, {}, {}(GPR_VEC(ctx, {})));"), i.rd, name, i.rt);
}

// The order text goes unchanged into _MM_SHUFFLE, which names the source of the highest
// destination word first. "3,0,2,1" therefore fills word 0 from word 1, word 1 from word 2, word 2
// from word 0, and leaves word 3 in place.
std::string wordShuffle(const Instruction& i, const char* order) {
    return fmt::format(FMT_COMPILE("SET_GPR_VEC(ctx, {}, _mm_shuffle_epi32(GPR_VEC(ctx, {}), _MM_SHUFFLE({})));"), i.rd, i.rt,
                       order);
}

// The same halfword order inside both doublewords.
std::string halfwordShuffle(const Instruction& i, const char* order) {
    // Each of the two intrinsics permutes one doubleword and passes the other through, so nesting
    // them covers the register and the order is needed twice. It reads from the highest halfword
    // down: "3,0,1,2" fills halfword 0 from 2 and halfword 2 from 0.
    return fmt::format(FMT_COMPILE("SET_GPR_VEC(ctx, {}, _mm_shufflelo_epi16(_mm_shufflehi_epi16(GPR_VEC(ctx, {}), "
                       "_MM_SHUFFLE({})), _MM_SHUFFLE({})));"),
                       i.rd, i.rt, order, order);
}

// MADD, MADDU, the two multiply-subtract forms and their pipeline-1 twins (function 0x00 to
// 0x03, 0x20, 0x21).
std::string multiplyAccumulate(const Instruction& i) {
    // The odd function values 0x01, 0x03 and 0x21 are the unsigned forms.
    const bool isUnsigned = i.function & 1;
    // 0x20 and 0x21 have no subtracting partner, so the operation cannot be read from a single
    // bit.
    const bool subtract = i.function == 0x02 || i.function == 0x03;
    // These names are pasted both as the source of the accumulator and as the destination of the
    // result, so a pipeline-1 form leaves hi and lo untouched.
    const char* hi = i.function >= 0x20 ? "ctx->hi1" : "ctx->hi";
    const char* lo = i.function >= 0x20 ? "ctx->lo1" : "ctx->lo";
    // The fragment ends in an uninitialised declaration of result on purpose; the final format
    // appends " = acc + prod" or " = acc - prod" to it. The operands are widened before the
    // multiplication, since a 32-bit product would lose its upper half.
    const std::string product =
        isUnsigned
            ? fmt::format(FMT_COMPILE("uint64_t prod = (uint64_t)GPR_U32(ctx, {}) * (uint64_t)GPR_U32(ctx, {}); uint64_t result"),
                          i.rs, i.rt)
            : fmt::format(FMT_COMPILE("int64_t prod = (int64_t)GPR_S32(ctx, {}) * (int64_t)GPR_S32(ctx, {}); int64_t result"),
                          i.rs, i.rt);
    // For rd 0 no register write is generated, while HI and LO are still updated.
    const std::string write = i.rd != 0 ? fmt::format(FMT_COMPILE("SET_GPR_S32(ctx, {}, (int32_t)result); "), i.rd) : "";
    // acc is captured before either half is overwritten, so the order of the statements matters.
    // acc is unsigned, so the sum or difference is computed modulo 2^64 even when prod is signed,
    // and overflow simply wraps. If the HI:LO pair holds 0x00000000FFFFFFFF and the product is 1,
    // result is 0x100000000: LO becomes 0 and HI becomes 1. Doubled braces in the format string
    // come out as single ones.
    return fmt::format(FMT_COMPILE("{{ uint64_t acc = Ps2HiLoToU64({0}, {1}); {2} = acc {3} prod; {1} = "
                       "Ps2SignExt32ToU64((uint32_t)result); {0} = Ps2SignExt32ToU64((uint32_t)(result >> 32)); {4}}}"),
                       hi, lo, product, subtract ? '-' : '+', write);
}

// MULT1 and MULTU1.
std::string pipelineOneMultiply(const Instruction& i) {
    // 0x19 is the unsigned form; the other value routed here is 0x18. Signedness matters for the
    // upper half of the product, the lower 32 bits being the same either way.
    const std::string product =
        i.function == 0x19 ? fmt::format(FMT_COMPILE("uint64_t result = (uint64_t)GPR_U32(ctx, {}) * (uint64_t)GPR_U32(ctx, {});"),
                                         i.rs, i.rt)
                           : fmt::format(FMT_COMPILE("int64_t result = (int64_t)GPR_S32(ctx, {}) * (int64_t)GPR_S32(ctx, {});"),
                                         i.rs, i.rt);
    // With rd 0 the product reaches lo1 and hi1 alone.
    const std::string write = i.rd != 0 ? fmt::format(FMT_COMPILE("SET_GPR_S32(ctx, {}, (int32_t)result); "), i.rd) : "";
    // Both halves are sign-extended from bit 31, for the unsigned form too. 0xFFFFFFFF times
    // 0xFFFFFFFF is 0xFFFFFFFE00000001, which gives lo1 = 1 and hi1 = 0xFFFFFFFFFFFFFFFE.
    return fmt::format(FMT_COMPILE("{{ {} ctx->lo1 = (uint64_t)(int64_t)(int32_t)result; ctx->hi1 = "
                       "(uint64_t)(int64_t)(int32_t)(result >> 32); {}}}"),
                       product, write);
}

// The quotient goes to lo1 and the remainder to hi1: -7 divided by 2 gives -3 and -1, truncating
// toward zero. Two cases must be kept away from the C++ operators, where they are undefined and
// can trap on the host. A zero divisor yields 1 for a negative dividend, otherwise all ones, with
// the dividend as remainder; INT32_MIN divided by -1 yields INT32_MIN and 0. The format arguments
// are rt first, as divisor, then rs.
std::string pipelineOneDivide(const Instruction& i) {
    return fmt::format(
        FMT_COMPILE("{{ int32_t divisor = GPR_S32(ctx, {}); int32_t dividend = GPR_S32(ctx, {}); if (divisor != 0) {{     if "
        "(divisor == -1 && dividend == INT32_MIN) {{         ctx->lo1 = (uint64_t)(int64_t)INT32_MIN; ctx->hi1 = "
        "0;     }} else {{         ctx->lo1 = (uint64_t)(int64_t)(dividend / divisor);         ctx->hi1 = "
        "(uint64_t)(int64_t)(dividend % divisor);     }} }} else {{     ctx->lo1 = (dividend < 0) ? 1ull : "
        "0xFFFFFFFFFFFFFFFFull; ctx->hi1 = (uint64_t)(int64_t)dividend; }} }}"),
        i.rt, i.rs);
}

// No overflow case is needed for unsigned operands, only the zero test. The 32-bit results are
// still sign-extended: 0xFFFFFFFE divided by 1 leaves 0xFFFFFFFFFFFFFFFE in lo1. rs is passed
// three times, for the quotient, for the remainder and for the value hi1 receives when the divisor
// is zero.
std::string pipelineOneDivideUnsigned(const Instruction& i) {
    return fmt::format(
        FMT_COMPILE("{{ uint32_t divisor = GPR_U32(ctx, {}); if (divisor != 0) {{ ctx->lo1 = "
        "(uint64_t)(int64_t)(int32_t)(GPR_U32(ctx, {}) / divisor); ctx->hi1 = "
        "(uint64_t)(int64_t)(int32_t)(GPR_U32(ctx, {}) % divisor); }} else {{ ctx->lo1=0xFFFFFFFFFFFFFFFFull; "
        "ctx->hi1=(uint64_t)(int64_t)(int32_t)GPR_U32(ctx,{}); }} }}"),
        i.rt, i.rs, i.rs, i.rs);
}

// The two words of the lower doubleword of rs are counted separately by the runtime helper, and
// each count returns to the half its word came from. The casts to uint64_t come before the shift
// and the OR, as shifting a 32-bit value by 32 would be undefined.
std::string leadingZeros(const Instruction& i) {
    return fmt::format(
        FMT_COMPILE("{{ uint64_t v = GPR_U64(ctx, {}); uint32_t lo = (uint32_t)(v & 0xFFFFFFFFu); uint32_t hi = (uint32_t)(v "
        ">> 32); uint64_t out = ((uint64_t)ps2_plzcw32(hi) << 32) | (uint64_t)ps2_plzcw32(lo); SET_GPR_U64(ctx, "
        "{}, out); }}"),
        i.rs, i.rd);
}

// Lane width and kind of shift come entirely from the intrinsic passed in. The count is the sa
// field, pasted as a literal; the value shifted is rt.
std::string immediateShift(const Instruction& i, const char* intrinsic) {
    return fmt::format(FMT_COMPILE("SET_GPR_VEC(ctx, {}, {}(GPR_VEC(ctx, {}), {}));"), i.rd, intrinsic, i.rt, i.sa);
}

// Expands the low halfword of each word from 1-5-5-5 bits to four bytes: bits 0-4 move to 3-7, 5-9
// to 11-15, 10-14 to 19-23 and bit 15 to 31. The low three bits of each colour byte stay zero, so
// 0xFFFF becomes 0x80F8F8F8. The upper halfword of the source word is masked away.
std::string extend5551(const Instruction& i) {
    return fmt::format(FMT_COMPILE("{{ __m128i rt = GPR_VEC(ctx, {}); \n"
                       "   __m128i m1 = _mm_set1_epi32(0x0000001F); \n"
                       "   __m128i m2 = _mm_set1_epi32(0x000003E0); \n"
                       "   __m128i m3 = _mm_set1_epi32(0x00007C00); \n"
                       "   __m128i m4 = _mm_set1_epi32(0x00008000); \n"
                       "   __m128i a1 = _mm_slli_epi32(_mm_and_si128(rt, m1), 3); \n"
                       "   __m128i a2 = _mm_slli_epi32(_mm_and_si128(rt, m2), 6); \n"
                       "   __m128i a3 = _mm_slli_epi32(_mm_and_si128(rt, m3), 9); \n"
                       "   __m128i a4 = _mm_slli_epi32(_mm_and_si128(rt, m4), 16); \n"
                       "   SET_GPR_VEC(ctx, {}, _mm_or_si128(_mm_or_si128(a1, a2), _mm_or_si128(a3, a4))); }}"),
                       i.rt, i.rd);
}

// The reverse of extend5551, with the same masks because they describe the packed layout; here the
// shift must come before the mask. The low three bits of each colour byte and the low seven of the
// top byte are dropped. 0x80F8F8F8 packs to 0xFFFF, and the upper halfword of each result word is
// zero.
std::string pack5551(const Instruction& i) {
    return fmt::format(FMT_COMPILE("{{ __m128i rt = GPR_VEC(ctx, {}); \n"
                       "   __m128i m1 = _mm_set1_epi32(0x0000001F); \n"
                       "   __m128i m2 = _mm_set1_epi32(0x000003E0); \n"
                       "   __m128i m3 = _mm_set1_epi32(0x00007C00); \n"
                       "   __m128i m4 = _mm_set1_epi32(0x00008000); \n"
                       "   __m128i a1 = _mm_and_si128(_mm_srli_epi32(rt, 3), m1); \n"
                       "   __m128i a2 = _mm_and_si128(_mm_srli_epi32(rt, 6), m2); \n"
                       "   __m128i a3 = _mm_and_si128(_mm_srli_epi32(rt, 9), m3); \n"
                       "   __m128i a4 = _mm_and_si128(_mm_srli_epi32(rt, 16), m4); \n"
                       "   SET_GPR_VEC(ctx, {}, _mm_or_si128(_mm_or_si128(a1, a2), _mm_or_si128(a3, a4))); }}"),
                       i.rt, i.rd);
}

// The lower four halfwords of rd are rs - rt, the upper four rs + rt, both wrapping at 16 bits.
// The inner unpack brings the upper half of add down so that the outer one can place it above the
// lower half of sub. With 5 in every halfword of rs and 3 in every one of rt, rd holds four 2s
// below four 8s.
std::string subtractAddHalfwords(const Instruction& i) {
    return fmt::format(FMT_COMPILE("{{ __m128i rs = GPR_VEC(ctx, {}); __m128i rt = GPR_VEC(ctx, {}); \n"
                       "   __m128i sub = _mm_sub_epi16(rs, rt); \n"
                       "   __m128i add = _mm_add_epi16(rs, rt); \n"
                       "   SET_GPR_VEC(ctx, {}, _mm_unpacklo_epi64(sub, _mm_unpackhi_epi64(add, add))); }}"),
                       i.rs, i.rt, i.rd);
}

// None lets the product replace HI and LO; Subtract means old value minus product, never the
// reverse.
enum class Accumulate { None, Add, Subtract };

// The four words of `vector` into LO word 0, HI word 0, LO word 2 and HI word 2; words 1 and 3
// keep what they held.
std::string evenHiLoWords(const char* vector) {
    // The cast to uint32_t is essential: a negative word would otherwise be sign-extended and the
    // OR would set the half that the mask has just preserved. The text has no braces of its own,
    // so the caller must open a block, declare the variable named by `vector` in it and close the
    // block afterwards.
    return fmt::format(FMT_COMPILE("   ctx->lo = (ctx->lo & 0xFFFFFFFF00000000ull) | (uint32_t)_mm_cvtsi128_si32({0}); \n"
                       "   ctx->hi = (ctx->hi & 0xFFFFFFFF00000000ull) | (uint32_t)_mm_extract_epi32({0}, 1); \n"
                       "   ctx->lo1 = (ctx->lo1 & 0xFFFFFFFF00000000ull) | (uint32_t)_mm_extract_epi32({0}, 2); \n"
                       "   ctx->hi1 = (ctx->hi1 & 0xFFFFFFFF00000000ull) | (uint32_t)_mm_extract_epi32({0}, 3); \n"),
                       vector);
}

// PMULTW, PMADDW, PMSUBW, PMULTUW, PMADDUW: words 0 and 2 give one 64-bit product each; the
// accumulating forms join each with its own HI:LO word pair. Each result is split into
// sign-extended LO and HI words of its doubleword and fills the same doubleword of rd.
std::string wordMultiply(const Instruction& i, bool isSigned, Accumulate mode) {
    // When this is false, both the accumulator text and the operator text are empty, and r0 and r1
    // are initialised from the product alone.
    const bool accumulates = mode != Accumulate::None;
    const char* op = !accumulates ? "" : mode == Accumulate::Add ? " + " : " - ";
    // r0 and r1 are both complete before any HI or LO part is written, so the accumulators are
    // read at their old values. The arithmetic is unsigned and wraps. rd receives the full 64-bit
    // results, not the sign-extended halves: 0x10000 times 0x10000 without accumulation gives lo =
    // 0, hi = 1 and 0x100000000 in the lower doubleword of rd.
    return fmt::format(
        FMT_COMPILE("{{ __m128i prod = {}(GPR_VEC(ctx, {}), GPR_VEC(ctx, {})); \n"
        "   uint64_t r0 = {}{}(uint64_t)_mm_cvtsi128_si64(prod); \n"
        "   uint64_t r1 = {}{}(uint64_t)_mm_cvtsi128_si64(_mm_srli_si128(prod, 8)); \n"
        "   ctx->lo = Ps2SignExt32ToU64((uint32_t)r0); ctx->hi = Ps2SignExt32ToU64((uint32_t)(r0 >> 32)); \n"
        "   ctx->lo1 = Ps2SignExt32ToU64((uint32_t)r1); ctx->hi1 = Ps2SignExt32ToU64((uint32_t)(r1 >> 32)); \n"
        "   SET_GPR_VEC(ctx, {}, _mm_set_epi64x((long long)r1, (long long)r0)); }}"),
        isSigned ? "_mm_mul_epi32" : "_mm_mul_epu32", i.rs, i.rt, accumulates ? "Ps2HiLoToU64(ctx->hi, ctx->lo)" : "", op,
        accumulates ? "Ps2HiLoToU64(ctx->hi1, ctx->lo1)" : "", op, i.rd);
}

// PMULTH, PMADDH, PMSUBH: eight 32-bit halfword products. Products 0 to 3 are LO words 0, 1 and
// HI words 0, 1, products 4 to 7 the same words of LO1 and HI1, each accumulating on its word's
// old value; rd takes LO word 0, HI word 0, LO word 2 and HI word 2.
std::string halfwordMultiply(const Instruction& i, Accumulate mode) {
    // Stays empty for the plain multiply, where its slot in the final text then adds no line.
    std::string accumulate;
    if (mode != Accumulate::None) {
        const char* op = mode == Accumulate::Add ? "_mm_add_epi32" : "_mm_sub_epi32";
        // The old value has to be the first operand, because _mm_sub_epi32 is not commutative.
        // _mm_set_epi64x takes the upper half first, so HI lies above LO and the words line up
        // with products 0 to 3. Lanes are 32 bits wide, so no carry passes from one word into the
        // next.
        accumulate = fmt::format(
            FMT_COMPILE("   hl0 = {0}(_mm_set_epi64x((long long)ctx->hi, (long long)ctx->lo), hl0); \n"
            "   hl1 = {0}(_mm_set_epi64x((long long)ctx->hi1, (long long)ctx->lo1), hl1); \n"),
            op);
    }
    // mullo and mulhi deliver the lower and upper halves of the signed products, and interleaving
    // them rebuilds 32-bit values: -2 times 3 gives 0xFFFA and 0xFFFF, joined to 0xFFFFFFFA. The
    // accumulate lines stand between that step and the writes to HI and LO. The final shuffle
    // takes words 0 and 2 of hl0, then words 0 and 2 of hl1; the float casts only reinterpret the
    // bits.
    return fmt::format(
        FMT_COMPILE("{{ __m128i a = GPR_VEC(ctx, {}); __m128i b = GPR_VEC(ctx, {}); \n"
        "   __m128i low = _mm_mullo_epi16(a, b); __m128i high = _mm_mulhi_epi16(a, b); \n"
        "   __m128i hl0 = _mm_unpacklo_epi16(low, high); __m128i hl1 = _mm_unpackhi_epi16(low, high); \n"
        "{}"
        "   ctx->lo = (uint64_t)_mm_cvtsi128_si64(hl0); ctx->hi = (uint64_t)_mm_cvtsi128_si64(_mm_srli_si128(hl0, 8)); \n"
        "   ctx->lo1 = (uint64_t)_mm_cvtsi128_si64(hl1); ctx->hi1 = (uint64_t)_mm_cvtsi128_si64(_mm_srli_si128(hl1, 8)); \n"
        "   SET_GPR_VEC(ctx, {}, _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(hl0), _mm_castsi128_ps(hl1), "
        "_MM_SHUFFLE(2,0,2,0)))); }}"),
        i.rs, i.rt, accumulate, i.rd);
}

// PHMADH and PHMSBH: each pair of halfword products, odd plus (or minus) even, gives one word;
// the four go to LO word 0, HI word 0, LO word 2, HI word 2 and to rd.
std::string horizontalMultiply(const Instruction& i, bool subtract) {
    // _mm_madd_epi16 can only add its pair of products. To subtract, each call gets `a` with one
    // halfword of every word zeroed and so returns a single product. For halfwords 2 (even) and 5
    // (odd) in rs against 3 and 4 in rt, odd is 20 and even is 6, giving 14; the adding form gives
    // 26. Both variants leave their block open.
    const std::string sums =
        subtract ? fmt::format(FMT_COMPILE("{{ __m128i a = GPR_VEC(ctx, {}); __m128i b = GPR_VEC(ctx, {}); \n"
                               "   __m128i odd = _mm_madd_epi16(_mm_and_si128(a, _mm_set1_epi32((int32_t)0xFFFF0000u)), "
                               "b); \n"
                               "   __m128i even = _mm_madd_epi16(_mm_and_si128(a, _mm_set1_epi32(0x0000FFFF)), b); \n"
                               "   __m128i sums = _mm_sub_epi32(odd, even); \n"),
                               i.rs, i.rt)
                 : fmt::format(FMT_COMPILE("{{ __m128i sums = _mm_madd_epi16(GPR_VEC(ctx, {}), GPR_VEC(ctx, {})); \n"), i.rs,
                               i.rt);
    // The name "sums" must match the variable declared in both variants above. The closing brace
    // here ends the block they opened.
    return sums + evenHiLoWords("sums") + fmt::format(FMT_COMPILE("   SET_GPR_VEC(ctx, {}, sums); }}"), i.rd);
}

// PDIVW and PDIVUW divide words 0 and 2; each quotient and remainder goes sign-extended into
// LO and HI of its own doubleword. The instructions write no general register.
std::string wordDivide(const Instruction& i, bool isSigned) {
    // `word` becomes the lane number in the extract intrinsics, which need a compile-time
    // constant, and `suffix` selects lo/hi or lo1/hi1. The generated text is a block of its own,
    // so n and d can be declared once per lane.
    auto lane = [isSigned](int word, const char* suffix) {
        // Zero and INT32_MIN divided by -1 are tested before the operators are used, as in
        // pipelineOneDivide. In the zero case the plain int -1 widens to all ones on assignment.
        return isSigned
                   ? fmt::format(
                         FMT_COMPILE("   {{ int32_t n = _mm_extract_epi32(a, {0}); int32_t d = _mm_extract_epi32(b, {0}); \n"
                         "     if (d == 0) {{ ctx->lo{1} = (n < 0) ? 1 : -1; ctx->hi{1} = Ps2SignExt32ToU64(n); }} \n"
                         "     else if (d == -1 && n == INT32_MIN) {{ ctx->lo{1} = Ps2SignExt32ToU64(INT32_MIN); ctx->hi{1} = "
                         "0; }} \n"
                         "     else {{ ctx->lo{1} = Ps2SignExt32ToU64(n / d); ctx->hi{1} = Ps2SignExt32ToU64(n % d); }} }} \n"),
                         word, suffix)
                   : fmt::format(
                         FMT_COMPILE("   {{ uint32_t n = (uint32_t)_mm_extract_epi32(a, {0}); uint32_t d = "
                         "(uint32_t)_mm_extract_epi32(b, {0}); \n"
                         "     if (d == 0) {{ ctx->lo{1} = 0xFFFFFFFFFFFFFFFFull; ctx->hi{1} = Ps2SignExt32ToU64(n); }} \n"
                         "     else {{ ctx->lo{1} = Ps2SignExt32ToU64(n / d); ctx->hi{1} = Ps2SignExt32ToU64(n % d); }} }} \n"),
                         word, suffix);
    };
    // Lane 0 pairs with lo and hi, lane 2 with lo1 and hi1.
    return fmt::format(FMT_COMPILE("{{ __m128i a = GPR_VEC(ctx, {}); __m128i b = GPR_VEC(ctx, {}); \n{}{}}}"), i.rs, i.rt,
                       lane(0, ""), lane(2, "1"));
}

// PDIVBW: every word of rs divided by halfword 0 of rt, signed; quotients fill LO words 0 to 3
// and remainders HI words 0 to 3. A divisor of -1 negates with wrap-around, so INT32_MIN stays.
// The instruction writes no general register.
std::string divideByHalfwordZero(const Instruction& i) {
    // The divisor is sign-extended from 16 bits, so 0xFFFF counts as -1. That case negates in
    // unsigned arithmetic, where 0u - 0x80000000u is again 0x80000000, instead of using a division
    // that would overflow. q and r are unsigned so that joining two of them into 64 bits does not
    // smear a sign over the upper word. Words 7, -7, 0, 100 divided by 2 give quotients 3, -3, 0,
    // 50 and remainders 1, -1, 0, 0.
    return fmt::format(
        FMT_COMPILE("{{\n"
        "    __m128i rsVec = GPR_VEC(ctx, {});\n"
        "    alignas(16) int32_t rsWords[4];\n"
        "    _mm_store_si128((__m128i*)rsWords, rsVec);\n"
        "    int32_t div = (int16_t)_mm_cvtsi128_si32(GPR_VEC(ctx, {}));\n"
        "    uint32_t q[4], r[4];\n"
        "    for (int w = 0; w < 4; ++w) {{\n"
        "        int32_t n = rsWords[w];\n"
        "        if (div == 0) {{ q[w] = (n < 0) ? 1u : 0xFFFFFFFFu; r[w] = (uint32_t)n; }}\n"
        "        else if (div == -1) {{ q[w] = 0u - (uint32_t)n; r[w] = 0; }}\n"
        "        else {{ q[w] = (uint32_t)(n / div); r[w] = (uint32_t)(n % div); }}\n"
        "    }}\n"
        "    ctx->lo = ((uint64_t)q[1] << 32) | q[0]; ctx->lo1 = ((uint64_t)q[3] << 32) | q[2];\n"
        "    ctx->hi = ((uint64_t)r[1] << 32) | r[0]; ctx->hi1 = ((uint64_t)r[3] << 32) | r[2];\n"
        "}}"),
        i.rs, i.rt);
}

// PMFHI, PMFLO: all 128 bits of HI or LO to rd.
std::string fromHiLo(const Instruction& i, const char* reg) {
    // The digit after the second placeholder is literal text: "hi" yields ctx->hi1 for the upper
    // half and ctx->hi for the lower.
    return fmt::format(FMT_COMPILE("SET_GPR_VEC(ctx, {0}, _mm_set_epi64x((long long)ctx->{1}1, (long long)ctx->{1}));"), i.rd,
                       reg);
}

// PMTHI, PMTLO: all 128 bits of rs to HI or LO.
std::string toHiLo(const Instruction& i, const char* reg) {
    // As in fromHiLo, the literal 1 after the placeholder names the upper doubleword; the byte
    // shift by 8 brings that half of v down to where it can be extracted.
    return fmt::format(FMT_COMPILE("{{ __m128i v = GPR_VEC(ctx, {0}); ctx->{1} = (uint64_t)_mm_cvtsi128_si64(v); ctx->{1}1 = "
                       "(uint64_t)_mm_cvtsi128_si64(_mm_srli_si128(v, 8)); }}"),
                       i.rs, reg);
}

// Halfword 0 of rt fills the lower doubleword of rd and halfword 4 the upper one. _mm_set_epi16
// lists the highest halfword first, which is why h precedes l.
std::string halfwordCopy(const Instruction& i) {
    return fmt::format(FMT_COMPILE("{{ __m128i src = GPR_VEC(ctx, {}); uint16_t l = _mm_extract_epi16(src, 0); uint16_t h = "
                       "_mm_extract_epi16(src, 4); \n"
                       "   SET_GPR_VEC(ctx, {}, _mm_set_epi16(h,h,h,h, l,l,l,l)); }}"),
                       i.rt, i.rd);
}

} // namespace

// Produces statement text and executes nothing. Functions 0x08, 0x09, 0x28 and 0x29 go on to a
// second dispatch on sa, as do 0x30 and 0x31.
std::string CodeGenerator::translateMmi(const Instruction& i) const {
    switch (i.function) {
    case 0x00: case 0x01: case 0x02: case 0x03: case 0x20: case 0x21: return multiplyAccumulate(i);
    case 0x04: return leadingZeros(i);
    case 0x08: return translateMmi0(i);
    // The sub-classes are not numbered in sequence: 0x09 is MMI2, while MMI1 and MMI3 are 0x28 and
    // 0x29.
    case 0x09: return translateMmi2(i);
    // The four moves from 0x10 to 0x13 carry 64 bits to or from the pipeline-1 halves and leave hi
    // and lo alone.
    case 0x10: return fmt::format(FMT_COMPILE("SET_GPR_U64(ctx, {}, ctx->hi1);"), i.rd);
    case 0x11: return fmt::format(FMT_COMPILE("ctx->hi1 = GPR_U64(ctx, {});"), i.rs);
    case 0x12: return fmt::format(FMT_COMPILE("SET_GPR_U64(ctx, {}, ctx->lo1);"), i.rd);
    case 0x13: return fmt::format(FMT_COMPILE("ctx->lo1 = GPR_U64(ctx, {});"), i.rs);
    case 0x18: case 0x19: return pipelineOneMultiply(i);
    case 0x1A: return pipelineOneDivide(i);
    case 0x1B: return pipelineOneDivideUnsigned(i);
    case 0x28: return translateMmi1(i);
    case 0x29: return translateMmi3(i);
    case 0x30: return translatePmfhl(i);
    case 0x31: return translatePmthl(i);
    case 0x34: return immediateShift(i, "_mm_slli_epi16");
    case 0x36: return immediateShift(i, "_mm_srli_epi16");
    // srai copies the sign bit into the vacated positions, whereas srli above fills them with
    // zeros.
    case 0x37: return immediateShift(i, "_mm_srai_epi16");
    case 0x3C: return immediateShift(i, "_mm_slli_epi32");
    case 0x3E: return immediateShift(i, "_mm_srli_epi32");
    case 0x3F: return immediateShift(i, "_mm_srai_epi32");
    default: return emitUnhandledInstruction(i, fmt::format(FMT_COMPILE("Unhandled MMI instruction: function 0x{:X}"), i.function));
    }
}

std::string CodeGenerator::translateMmi0(const Instruction& i) const {
    // The table goes first, so the switch sees only sa values whose entry is null. The mask keeps
    // the index inside the 32 entries.
    if (const char* name = kMmi0Pairs[i.sa & 31]) return twoSource(i, name);
    switch (i.sa) {
    case 0x1E: return extend5551(i);
    case 0x1F: return pack5551(i);
    default: return emitUnhandledInstruction(i, fmt::format(FMT_COMPILE("Unhandled MMI0 instruction: function 0x{:X}"), i.sa));
    }
}

std::string CodeGenerator::translateMmi1(const Instruction& i) const {
    if (const char* name = kMmi1Pairs[i.sa & 31]) return twoSource(i, name);
    switch (i.sa) {
    case 0x01: return oneSource(i, "PS2_PABSW");
    case 0x04: return subtractAddHalfwords(i);
    case 0x05: return oneSource(i, "PS2_PABSH");
    // The mask limits the run-time value to 0 to 127.
    case 0x1B:
        // The shift comes from the SA register at run time, not from the instruction.
        return fmt::format(FMT_COMPILE("SET_GPR_VEC(ctx, {}, PS2_QFSRV(GPR_VEC(ctx, {}), GPR_VEC(ctx, {}), ctx->sa & 0x7F));"),
                           i.rd, i.rs, i.rt);
    default: return emitUnhandledInstruction(i, fmt::format(FMT_COMPILE("Unhandled MMI1 instruction: function 0x{:X}"), i.sa));
    }
}

std::string CodeGenerator::translateMmi2(const Instruction& i) const {
    if (const char* name = kMmi2Pairs[i.sa & 31]) return twoSource(i, name);
    switch (i.sa) {
    // sa 0x00, 0x0C and 0x0D select the same operations here as in translateMmi3, signed here and
    // unsigned there.
    case 0x00: return wordMultiply(i, true, Accumulate::Add);
    case 0x04: return wordMultiply(i, true, Accumulate::Subtract);
    case 0x08: return fromHiLo(i, "hi");
    case 0x09: return fromHiLo(i, "lo");
    case 0x0C: return wordMultiply(i, true, Accumulate::None);
    case 0x0D: return wordDivide(i, true);
    case 0x10: return halfwordMultiply(i, Accumulate::Add);
    case 0x11: return horizontalMultiply(i, false);
    case 0x14: return halfwordMultiply(i, Accumulate::Subtract);
    case 0x15: return horizontalMultiply(i, true);
    case 0x1A: return halfwordShuffle(i, "3,0,1,2"); // PEXEH: halfwords 0 and 2 trade places
    // _mm_setr_epi8 lists byte 0 first: result bytes 0 and 1 come from source bytes 6 and 7. Bytes
    // move in pairs, so the order inside a halfword is kept.
    case 0x1B:
        // PREVH reverses the halfwords of each doubleword.
        return fmt::format(FMT_COMPILE("{{ __m128i mask = _mm_setr_epi8(6,7, 4,5, 2,3, 0,1, 14,15, 12,13, 10,11, 8,9); "
                           "SET_GPR_VEC(ctx, {}, PS2_SHUFFLE_EPI8(GPR_VEC(ctx, {}), mask)); }}"),
                           i.rd, i.rt);
    case 0x1C: return halfwordMultiply(i, Accumulate::None);
    case 0x1D: return divideByHalfwordZero(i);
    case 0x1E: return oneSource(i, "PS2_PEXEW");
    case 0x1F: return wordShuffle(i, "3,0,2,1"); // PROT3W: word 3 stays
    default: return emitUnhandledInstruction(i, fmt::format(FMT_COMPILE("Unhandled MMI2 instruction: function 0x{:X}"), i.sa));
    }
}

std::string CodeGenerator::translateMmi3(const Instruction& i) const {
    // A null entry at 0x04 has no case below either, so the unsigned class has no subtracting
    // multiply and that value is reported as unhandled.
    if (const char* name = kMmi3Pairs[i.sa & 31]) return twoSource(i, name);
    switch (i.sa) {
    case 0x00: return wordMultiply(i, false, Accumulate::Add);
    case 0x08: return toHiLo(i, "hi");
    case 0x09: return toHiLo(i, "lo");
    case 0x0C: return wordMultiply(i, false, Accumulate::None);
    case 0x0D: return wordDivide(i, false);
    case 0x1A: return halfwordShuffle(i, "3,1,2,0"); // PEXCH: halfwords 1 and 2 trade places
    case 0x1B: return halfwordCopy(i);
    case 0x1E: return wordShuffle(i, "3,1,2,0"); // PEXCW: words 1 and 2 trade places
    default: return emitUnhandledInstruction(i, fmt::format(FMT_COMPILE("Unhandled MMI3 instruction: function 0x{:X}"), i.sa));
    }
}

// The runtime's PMFHL forms are handed `hi` and `lo` and reach `hi1` and `lo1` beside them.
std::string CodeGenerator::translatePmfhl(const Instruction& i) const {
    // The order is the sa encoding: sa 3 selects PS2_PMFHL_LH.
    static const char* const kForms[] = {"LW", "UW", "SLW", "LH", "SH"};
    // The bound is the length of kForms and has to change together with it.
    if (i.sa < 5) return fmt::format(FMT_COMPILE("SET_GPR_VEC(ctx, {}, PS2_PMFHL_{}(ctx->hi, ctx->lo));"), i.rd, kForms[i.sa]);
    return emitUnhandledInstruction(i, fmt::format(FMT_COMPILE("Unhandled PMFHL instruction: function 0x{:X}"), i.sa));
}

std::string CodeGenerator::translatePmthl(const Instruction& i) const {
    // Word 0 of rs goes to LO word 0, word 1 to HI word 0, word 2 to LO word 2 and word 3 to HI
    // word 2. The name "val" ties the declaration to the lines evenHiLoWords generates.
    if (i.sa == 0) // PMTHL.LW
        return fmt::format(FMT_COMPILE("{{ __m128i val = GPR_VEC(ctx, {}); \n{}}}"), i.rs, evenHiLoWords("val"));
    return emitUnhandledInstruction(i, fmt::format(FMT_COMPILE("Unhandled PMTHL instruction: function 0x{:X}"), i.sa));
}

} // namespace quomp
