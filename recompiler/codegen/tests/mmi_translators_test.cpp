// Exact texts of the multimedia translators: one row per form, raw word in, text out, reached
// through translateInstruction as the function emitter reaches it. Multi-line forms carry their
// line breaks and the blanks around them. Every encoding without a rule is reported once and
// becomes a throwing statement.

#include "codegen/code_generator.h"
#include "codegen_test_support.h"
#include "frontend/diagnostics.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace quomp {
namespace {

using testing::fields;

using testing::GoldenRow;

// rs 4, rt 5, rd 6 unless the name says otherwise or the form has no such operand.
const GoldenRow kRows[] = {
    {"MADD", 0x70853800u,
     "{ uint64_t acc = Ps2HiLoToU64(ctx->hi, ctx->lo); int64_t prod = (int64_t)GPR_S32(ctx, 4) * (int64_t)GPR_S32(ctx, 5); int64_t result = acc + prod; ctx->lo = Ps2SignExt32ToU64((uint32_t)result); ctx->hi = Ps2SignExt32ToU64((uint32_t)(result >> 32)); SET_GPR_S32(ctx, 7, (int32_t)result); }"},
    {"MADD rd 0", 0x70850000u,
     "{ uint64_t acc = Ps2HiLoToU64(ctx->hi, ctx->lo); int64_t prod = (int64_t)GPR_S32(ctx, 4) * (int64_t)GPR_S32(ctx, 5); int64_t result = acc + prod; ctx->lo = Ps2SignExt32ToU64((uint32_t)result); ctx->hi = Ps2SignExt32ToU64((uint32_t)(result >> 32)); }"},
    {"MADDU", 0x70853801u,
     "{ uint64_t acc = Ps2HiLoToU64(ctx->hi, ctx->lo); uint64_t prod = (uint64_t)GPR_U32(ctx, 4) * (uint64_t)GPR_U32(ctx, 5); uint64_t result = acc + prod; ctx->lo = Ps2SignExt32ToU64((uint32_t)result); ctx->hi = Ps2SignExt32ToU64((uint32_t)(result >> 32)); SET_GPR_S32(ctx, 7, (int32_t)result); }"},
    {"MADDU rd 0", 0x70850001u,
     "{ uint64_t acc = Ps2HiLoToU64(ctx->hi, ctx->lo); uint64_t prod = (uint64_t)GPR_U32(ctx, 4) * (uint64_t)GPR_U32(ctx, 5); uint64_t result = acc + prod; ctx->lo = Ps2SignExt32ToU64((uint32_t)result); ctx->hi = Ps2SignExt32ToU64((uint32_t)(result >> 32)); }"},
    {"MSUB", 0x70853802u,
     "{ uint64_t acc = Ps2HiLoToU64(ctx->hi, ctx->lo); int64_t prod = (int64_t)GPR_S32(ctx, 4) * (int64_t)GPR_S32(ctx, 5); int64_t result = acc - prod; ctx->lo = Ps2SignExt32ToU64((uint32_t)result); ctx->hi = Ps2SignExt32ToU64((uint32_t)(result >> 32)); SET_GPR_S32(ctx, 7, (int32_t)result); }"},
    {"MSUB rd 0", 0x70850002u,
     "{ uint64_t acc = Ps2HiLoToU64(ctx->hi, ctx->lo); int64_t prod = (int64_t)GPR_S32(ctx, 4) * (int64_t)GPR_S32(ctx, 5); int64_t result = acc - prod; ctx->lo = Ps2SignExt32ToU64((uint32_t)result); ctx->hi = Ps2SignExt32ToU64((uint32_t)(result >> 32)); }"},
    {"MSUBU", 0x70853803u,
     "{ uint64_t acc = Ps2HiLoToU64(ctx->hi, ctx->lo); uint64_t prod = (uint64_t)GPR_U32(ctx, 4) * (uint64_t)GPR_U32(ctx, 5); uint64_t result = acc - prod; ctx->lo = Ps2SignExt32ToU64((uint32_t)result); ctx->hi = Ps2SignExt32ToU64((uint32_t)(result >> 32)); SET_GPR_S32(ctx, 7, (int32_t)result); }"},
    {"MSUBU rd 0", 0x70850003u,
     "{ uint64_t acc = Ps2HiLoToU64(ctx->hi, ctx->lo); uint64_t prod = (uint64_t)GPR_U32(ctx, 4) * (uint64_t)GPR_U32(ctx, 5); uint64_t result = acc - prod; ctx->lo = Ps2SignExt32ToU64((uint32_t)result); ctx->hi = Ps2SignExt32ToU64((uint32_t)(result >> 32)); }"},
    {"MADD1", 0x70853820u,
     "{ uint64_t acc = Ps2HiLoToU64(ctx->hi1, ctx->lo1); int64_t prod = (int64_t)GPR_S32(ctx, 4) * (int64_t)GPR_S32(ctx, 5); int64_t result = acc + prod; ctx->lo1 = Ps2SignExt32ToU64((uint32_t)result); ctx->hi1 = Ps2SignExt32ToU64((uint32_t)(result >> 32)); SET_GPR_S32(ctx, 7, (int32_t)result); }"},
    {"MADD1 rd 0", 0x70850020u,
     "{ uint64_t acc = Ps2HiLoToU64(ctx->hi1, ctx->lo1); int64_t prod = (int64_t)GPR_S32(ctx, 4) * (int64_t)GPR_S32(ctx, 5); int64_t result = acc + prod; ctx->lo1 = Ps2SignExt32ToU64((uint32_t)result); ctx->hi1 = Ps2SignExt32ToU64((uint32_t)(result >> 32)); }"},
    {"MADDU1", 0x70853821u,
     "{ uint64_t acc = Ps2HiLoToU64(ctx->hi1, ctx->lo1); uint64_t prod = (uint64_t)GPR_U32(ctx, 4) * (uint64_t)GPR_U32(ctx, 5); uint64_t result = acc + prod; ctx->lo1 = Ps2SignExt32ToU64((uint32_t)result); ctx->hi1 = Ps2SignExt32ToU64((uint32_t)(result >> 32)); SET_GPR_S32(ctx, 7, (int32_t)result); }"},
    {"MADDU1 rd 0", 0x70850021u,
     "{ uint64_t acc = Ps2HiLoToU64(ctx->hi1, ctx->lo1); uint64_t prod = (uint64_t)GPR_U32(ctx, 4) * (uint64_t)GPR_U32(ctx, 5); uint64_t result = acc + prod; ctx->lo1 = Ps2SignExt32ToU64((uint32_t)result); ctx->hi1 = Ps2SignExt32ToU64((uint32_t)(result >> 32)); }"},
    {"PLZCW", 0x70853004u,
     "{ uint64_t v = GPR_U64(ctx, 4); uint32_t lo = (uint32_t)(v & 0xFFFFFFFFu); uint32_t hi = (uint32_t)(v >> 32); uint64_t out = ((uint64_t)ps2_plzcw32(hi) << 32) | (uint64_t)ps2_plzcw32(lo); SET_GPR_U64(ctx, 6, out); }"},
    {"PLZCW rd 0", 0x70850004u,
     "{ uint64_t v = GPR_U64(ctx, 4); uint32_t lo = (uint32_t)(v & 0xFFFFFFFFu); uint32_t hi = (uint32_t)(v >> 32); uint64_t out = ((uint64_t)ps2_plzcw32(hi) << 32) | (uint64_t)ps2_plzcw32(lo); SET_GPR_U64(ctx, 0, out); }"},
    {"MFHI1", 0x70853010u,
     "SET_GPR_U64(ctx, 6, ctx->hi1);"},
    {"MFHI1 rd 0", 0x70850010u,
     "SET_GPR_U64(ctx, 0, ctx->hi1);"},
    {"MTHI1", 0x70853011u,
     "ctx->hi1 = GPR_U64(ctx, 4);"},
    {"MFLO1", 0x70853012u,
     "SET_GPR_U64(ctx, 6, ctx->lo1);"},
    {"MTLO1", 0x70853013u,
     "ctx->lo1 = GPR_U64(ctx, 4);"},
    {"MULT1", 0x70853018u,
     "{ int64_t result = (int64_t)GPR_S32(ctx, 4) * (int64_t)GPR_S32(ctx, 5); ctx->lo1 = (uint64_t)(int64_t)(int32_t)result; ctx->hi1 = (uint64_t)(int64_t)(int32_t)(result >> 32); SET_GPR_S32(ctx, 6, (int32_t)result); }"},
    {"MULT1 rd 0", 0x70850018u,
     "{ int64_t result = (int64_t)GPR_S32(ctx, 4) * (int64_t)GPR_S32(ctx, 5); ctx->lo1 = (uint64_t)(int64_t)(int32_t)result; ctx->hi1 = (uint64_t)(int64_t)(int32_t)(result >> 32); }"},
    {"MULTU1", 0x70853019u,
     "{ uint64_t result = (uint64_t)GPR_U32(ctx, 4) * (uint64_t)GPR_U32(ctx, 5); ctx->lo1 = (uint64_t)(int64_t)(int32_t)result; ctx->hi1 = (uint64_t)(int64_t)(int32_t)(result >> 32); SET_GPR_S32(ctx, 6, (int32_t)result); }"},
    {"MULTU1 rd 0", 0x70850019u,
     "{ uint64_t result = (uint64_t)GPR_U32(ctx, 4) * (uint64_t)GPR_U32(ctx, 5); ctx->lo1 = (uint64_t)(int64_t)(int32_t)result; ctx->hi1 = (uint64_t)(int64_t)(int32_t)(result >> 32); }"},
    {"DIV1", 0x7085001Au,
     "{ int32_t divisor = GPR_S32(ctx, 5); int32_t dividend = GPR_S32(ctx, 4); if (divisor != 0) {     if (divisor == -1 && dividend == INT32_MIN) {         ctx->lo1 = (uint64_t)(int64_t)INT32_MIN; ctx->hi1 = 0;     } else {         ctx->lo1 = (uint64_t)(int64_t)(dividend / divisor);         ctx->hi1 = (uint64_t)(int64_t)(dividend % divisor);     } } else {     ctx->lo1 = (dividend < 0) ? 1ull : 0xFFFFFFFFFFFFFFFFull; ctx->hi1 = (uint64_t)(int64_t)dividend; } }"},
    {"DIVU1", 0x7085001Bu,
     "{ uint32_t divisor = GPR_U32(ctx, 5); if (divisor != 0) { ctx->lo1 = (uint64_t)(int64_t)(int32_t)(GPR_U32(ctx, 4) / divisor); ctx->hi1 = (uint64_t)(int64_t)(int32_t)(GPR_U32(ctx, 4) % divisor); } else { ctx->lo1=0xFFFFFFFFFFFFFFFFull; ctx->hi1=(uint64_t)(int64_t)(int32_t)GPR_U32(ctx,4); } }"},
    {"PSLLH sa 20", 0x70021D34u,
     "SET_GPR_VEC(ctx, 3, _mm_slli_epi16(GPR_VEC(ctx, 2), 20));"},
    {"_mm_srli_epi16", 0x700537F6u,
     "SET_GPR_VEC(ctx, 6, _mm_srli_epi16(GPR_VEC(ctx, 5), 31));"},
    {"_mm_srai_epi16", 0x700537F7u,
     "SET_GPR_VEC(ctx, 6, _mm_srai_epi16(GPR_VEC(ctx, 5), 31));"},
    {"_mm_slli_epi32", 0x700537FCu,
     "SET_GPR_VEC(ctx, 6, _mm_slli_epi32(GPR_VEC(ctx, 5), 31));"},
    {"_mm_srli_epi32", 0x700537FEu,
     "SET_GPR_VEC(ctx, 6, _mm_srli_epi32(GPR_VEC(ctx, 5), 31));"},
    {"_mm_srai_epi32", 0x700537FFu,
     "SET_GPR_VEC(ctx, 6, _mm_srai_epi32(GPR_VEC(ctx, 5), 31));"},
    {"PSRAW rd 0", 0x7005007Fu,
     "SET_GPR_VEC(ctx, 0, _mm_srai_epi32(GPR_VEC(ctx, 5), 1));"},
    {"MMI0 PS2_PADDW", 0x70853008u,
     "SET_GPR_VEC(ctx, 6, PS2_PADDW(GPR_VEC(ctx, 4), GPR_VEC(ctx, 5)));"},
    {"MMI0 PS2_PSUBW", 0x70853048u,
     "SET_GPR_VEC(ctx, 6, PS2_PSUBW(GPR_VEC(ctx, 4), GPR_VEC(ctx, 5)));"},
    {"MMI0 PS2_PCGTW", 0x70853088u,
     "SET_GPR_VEC(ctx, 6, PS2_PCGTW(GPR_VEC(ctx, 4), GPR_VEC(ctx, 5)));"},
    {"MMI0 PS2_PMAXW", 0x708530C8u,
     "SET_GPR_VEC(ctx, 6, PS2_PMAXW(GPR_VEC(ctx, 4), GPR_VEC(ctx, 5)));"},
    {"MMI0 PS2_PADDH", 0x70853108u,
     "SET_GPR_VEC(ctx, 6, PS2_PADDH(GPR_VEC(ctx, 4), GPR_VEC(ctx, 5)));"},
    {"MMI0 PS2_PSUBH", 0x70853148u,
     "SET_GPR_VEC(ctx, 6, PS2_PSUBH(GPR_VEC(ctx, 4), GPR_VEC(ctx, 5)));"},
    {"MMI0 PS2_PCGTH", 0x70853188u,
     "SET_GPR_VEC(ctx, 6, PS2_PCGTH(GPR_VEC(ctx, 4), GPR_VEC(ctx, 5)));"},
    {"MMI0 PS2_PMAXH", 0x708531C8u,
     "SET_GPR_VEC(ctx, 6, PS2_PMAXH(GPR_VEC(ctx, 4), GPR_VEC(ctx, 5)));"},
    {"MMI0 PS2_PADDB", 0x70853208u,
     "SET_GPR_VEC(ctx, 6, PS2_PADDB(GPR_VEC(ctx, 4), GPR_VEC(ctx, 5)));"},
    {"MMI0 PS2_PSUBB", 0x70853248u,
     "SET_GPR_VEC(ctx, 6, PS2_PSUBB(GPR_VEC(ctx, 4), GPR_VEC(ctx, 5)));"},
    {"MMI0 PS2_PCGTB", 0x70853288u,
     "SET_GPR_VEC(ctx, 6, PS2_PCGTB(GPR_VEC(ctx, 4), GPR_VEC(ctx, 5)));"},
    {"MMI0 PS2_PADDSW", 0x70853408u,
     "SET_GPR_VEC(ctx, 6, PS2_PADDSW(GPR_VEC(ctx, 4), GPR_VEC(ctx, 5)));"},
    {"MMI0 PS2_PSUBSW", 0x70853448u,
     "SET_GPR_VEC(ctx, 6, PS2_PSUBSW(GPR_VEC(ctx, 4), GPR_VEC(ctx, 5)));"},
    {"MMI0 PS2_PEXTLW", 0x70853488u,
     "SET_GPR_VEC(ctx, 6, PS2_PEXTLW(GPR_VEC(ctx, 4), GPR_VEC(ctx, 5)));"},
    {"MMI0 PS2_PPACW", 0x708534C8u,
     "SET_GPR_VEC(ctx, 6, PS2_PPACW(GPR_VEC(ctx, 4), GPR_VEC(ctx, 5)));"},
    {"MMI0 _mm_adds_epi16", 0x70853508u,
     "SET_GPR_VEC(ctx, 6, _mm_adds_epi16(GPR_VEC(ctx, 4), GPR_VEC(ctx, 5)));"},
    {"MMI0 _mm_subs_epi16", 0x70853548u,
     "SET_GPR_VEC(ctx, 6, _mm_subs_epi16(GPR_VEC(ctx, 4), GPR_VEC(ctx, 5)));"},
    {"MMI0 PS2_PEXTLH", 0x70853588u,
     "SET_GPR_VEC(ctx, 6, PS2_PEXTLH(GPR_VEC(ctx, 4), GPR_VEC(ctx, 5)));"},
    {"MMI0 PS2_PPACH", 0x708535C8u,
     "SET_GPR_VEC(ctx, 6, PS2_PPACH(GPR_VEC(ctx, 4), GPR_VEC(ctx, 5)));"},
    {"MMI0 _mm_adds_epi8", 0x70853608u,
     "SET_GPR_VEC(ctx, 6, _mm_adds_epi8(GPR_VEC(ctx, 4), GPR_VEC(ctx, 5)));"},
    {"MMI0 _mm_subs_epi8", 0x70853648u,
     "SET_GPR_VEC(ctx, 6, _mm_subs_epi8(GPR_VEC(ctx, 4), GPR_VEC(ctx, 5)));"},
    {"MMI0 PS2_PEXTLB", 0x70853688u,
     "SET_GPR_VEC(ctx, 6, PS2_PEXTLB(GPR_VEC(ctx, 4), GPR_VEC(ctx, 5)));"},
    {"MMI0 PS2_PPACB", 0x708536C8u,
     "SET_GPR_VEC(ctx, 6, PS2_PPACB(GPR_VEC(ctx, 4), GPR_VEC(ctx, 5)));"},
    {"MMI0 PADDW rd 0", 0x70850008u,
     "SET_GPR_VEC(ctx, 0, PS2_PADDW(GPR_VEC(ctx, 4), GPR_VEC(ctx, 5)));"},
    {"PEXT5", 0x70053788u,
     "{ __m128i rt = GPR_VEC(ctx, 5); \n"
     "   __m128i m1 = _mm_set1_epi32(0x0000001F); \n"
     "   __m128i m2 = _mm_set1_epi32(0x000003E0); \n"
     "   __m128i m3 = _mm_set1_epi32(0x00007C00); \n"
     "   __m128i m4 = _mm_set1_epi32(0x00008000); \n"
     "   __m128i a1 = _mm_slli_epi32(_mm_and_si128(rt, m1), 3); \n"
     "   __m128i a2 = _mm_slli_epi32(_mm_and_si128(rt, m2), 6); \n"
     "   __m128i a3 = _mm_slli_epi32(_mm_and_si128(rt, m3), 9); \n"
     "   __m128i a4 = _mm_slli_epi32(_mm_and_si128(rt, m4), 16); \n"
     "   SET_GPR_VEC(ctx, 6, _mm_or_si128(_mm_or_si128(a1, a2), _mm_or_si128(a3, a4))); }"},
    {"PPAC5", 0x700537C8u,
     "{ __m128i rt = GPR_VEC(ctx, 5); \n"
     "   __m128i m1 = _mm_set1_epi32(0x0000001F); \n"
     "   __m128i m2 = _mm_set1_epi32(0x000003E0); \n"
     "   __m128i m3 = _mm_set1_epi32(0x00007C00); \n"
     "   __m128i m4 = _mm_set1_epi32(0x00008000); \n"
     "   __m128i a1 = _mm_and_si128(_mm_srli_epi32(rt, 3), m1); \n"
     "   __m128i a2 = _mm_and_si128(_mm_srli_epi32(rt, 6), m2); \n"
     "   __m128i a3 = _mm_and_si128(_mm_srli_epi32(rt, 9), m3); \n"
     "   __m128i a4 = _mm_and_si128(_mm_srli_epi32(rt, 16), m4); \n"
     "   SET_GPR_VEC(ctx, 6, _mm_or_si128(_mm_or_si128(a1, a2), _mm_or_si128(a3, a4))); }"},
    {"PABSW", 0x70053068u,
     "SET_GPR_VEC(ctx, 6, PS2_PABSW(GPR_VEC(ctx, 5)));"},
    {"PABSH", 0x70053168u,
     "SET_GPR_VEC(ctx, 6, PS2_PABSH(GPR_VEC(ctx, 5)));"},
    {"MMI1 PS2_PCEQW", 0x708530A8u,
     "SET_GPR_VEC(ctx, 6, PS2_PCEQW(GPR_VEC(ctx, 4), GPR_VEC(ctx, 5)));"},
    {"MMI1 PS2_PMINW", 0x708530E8u,
     "SET_GPR_VEC(ctx, 6, PS2_PMINW(GPR_VEC(ctx, 4), GPR_VEC(ctx, 5)));"},
    {"MMI1 PS2_PCEQH", 0x708531A8u,
     "SET_GPR_VEC(ctx, 6, PS2_PCEQH(GPR_VEC(ctx, 4), GPR_VEC(ctx, 5)));"},
    {"MMI1 PS2_PMINH", 0x708531E8u,
     "SET_GPR_VEC(ctx, 6, PS2_PMINH(GPR_VEC(ctx, 4), GPR_VEC(ctx, 5)));"},
    {"MMI1 PS2_PCEQB", 0x708532A8u,
     "SET_GPR_VEC(ctx, 6, PS2_PCEQB(GPR_VEC(ctx, 4), GPR_VEC(ctx, 5)));"},
    {"MMI1 ps2_paddu32", 0x70853428u,
     "SET_GPR_VEC(ctx, 6, ps2_paddu32(GPR_VEC(ctx, 4), GPR_VEC(ctx, 5)));"},
    {"MMI1 ps2_psubu32", 0x70853468u,
     "SET_GPR_VEC(ctx, 6, ps2_psubu32(GPR_VEC(ctx, 4), GPR_VEC(ctx, 5)));"},
    {"MMI1 PS2_PEXTUW", 0x708534A8u,
     "SET_GPR_VEC(ctx, 6, PS2_PEXTUW(GPR_VEC(ctx, 4), GPR_VEC(ctx, 5)));"},
    {"MMI1 PS2_PEXTUH", 0x708535A8u,
     "SET_GPR_VEC(ctx, 6, PS2_PEXTUH(GPR_VEC(ctx, 4), GPR_VEC(ctx, 5)));"},
    {"MMI1 _mm_adds_epu8", 0x70853628u,
     "SET_GPR_VEC(ctx, 6, _mm_adds_epu8(GPR_VEC(ctx, 4), GPR_VEC(ctx, 5)));"},
    {"MMI1 _mm_subs_epu8", 0x70853668u,
     "SET_GPR_VEC(ctx, 6, _mm_subs_epu8(GPR_VEC(ctx, 4), GPR_VEC(ctx, 5)));"},
    {"MMI1 PS2_PEXTUB", 0x708536A8u,
     "SET_GPR_VEC(ctx, 6, PS2_PEXTUB(GPR_VEC(ctx, 4), GPR_VEC(ctx, 5)));"},
    {"PADSBH", 0x70853128u,
     "{ __m128i rs = GPR_VEC(ctx, 4); __m128i rt = GPR_VEC(ctx, 5); \n"
     "   __m128i sub = _mm_sub_epi16(rs, rt); \n"
     "   __m128i add = _mm_add_epi16(rs, rt); \n"
     "   SET_GPR_VEC(ctx, 6, _mm_unpacklo_epi64(sub, _mm_unpackhi_epi64(add, add))); }"},
    {"QFSRV", 0x708536E8u,
     "SET_GPR_VEC(ctx, 6, PS2_QFSRV(GPR_VEC(ctx, 4), GPR_VEC(ctx, 5), ctx->sa & 0x7F));"},
    {"MMI2 PS2_PSLLVW", 0x70853089u,
     "SET_GPR_VEC(ctx, 6, PS2_PSLLVW(GPR_VEC(ctx, 4), GPR_VEC(ctx, 5)));"},
    {"MMI2 PS2_PSRLVW", 0x708530C9u,
     "SET_GPR_VEC(ctx, 6, PS2_PSRLVW(GPR_VEC(ctx, 4), GPR_VEC(ctx, 5)));"},
    {"MMI2 PS2_PINTH", 0x70853289u,
     "SET_GPR_VEC(ctx, 6, PS2_PINTH(GPR_VEC(ctx, 4), GPR_VEC(ctx, 5)));"},
    {"MMI2 PS2_PCPYLD", 0x70853389u,
     "SET_GPR_VEC(ctx, 6, PS2_PCPYLD(GPR_VEC(ctx, 4), GPR_VEC(ctx, 5)));"},
    {"MMI2 PS2_PAND", 0x70853489u,
     "SET_GPR_VEC(ctx, 6, PS2_PAND(GPR_VEC(ctx, 4), GPR_VEC(ctx, 5)));"},
    {"MMI2 PS2_PXOR", 0x708534C9u,
     "SET_GPR_VEC(ctx, 6, PS2_PXOR(GPR_VEC(ctx, 4), GPR_VEC(ctx, 5)));"},
    {"PMFHI", 0x70003209u,
     "SET_GPR_VEC(ctx, 6, _mm_set_epi64x((long long)ctx->hi1, (long long)ctx->hi));"},
    {"PMFLO", 0x70003249u,
     "SET_GPR_VEC(ctx, 6, _mm_set_epi64x((long long)ctx->lo1, (long long)ctx->lo));"},
    {"PEXEW", 0x70053789u,
     "SET_GPR_VEC(ctx, 6, PS2_PEXEW(GPR_VEC(ctx, 5)));"},
    {"MMI3 PS2_PSRAVW", 0x708530E9u,
     "SET_GPR_VEC(ctx, 6, PS2_PSRAVW(GPR_VEC(ctx, 4), GPR_VEC(ctx, 5)));"},
    {"MMI3 PS2_PINTEH", 0x708532A9u,
     "SET_GPR_VEC(ctx, 6, PS2_PINTEH(GPR_VEC(ctx, 4), GPR_VEC(ctx, 5)));"},
    {"MMI3 _mm_unpackhi_epi64", 0x708533A9u,
     "SET_GPR_VEC(ctx, 6, _mm_unpackhi_epi64(GPR_VEC(ctx, 4), GPR_VEC(ctx, 5)));"},
    {"MMI3 PS2_POR", 0x708534A9u,
     "SET_GPR_VEC(ctx, 6, PS2_POR(GPR_VEC(ctx, 4), GPR_VEC(ctx, 5)));"},
    {"MMI3 PS2_PNOR", 0x708534E9u,
     "SET_GPR_VEC(ctx, 6, PS2_PNOR(GPR_VEC(ctx, 4), GPR_VEC(ctx, 5)));"},
    {"PCPYH", 0x700536E9u,
     "{ __m128i src = GPR_VEC(ctx, 5); uint16_t l = _mm_extract_epi16(src, 0); uint16_t h = _mm_extract_epi16(src, 4); \n"
     "   SET_GPR_VEC(ctx, 6, _mm_set_epi16(h,h,h,h, l,l,l,l)); }"},
    {"PMFHL.LW", 0x70003030u,
     "SET_GPR_VEC(ctx, 6, PS2_PMFHL_LW(ctx->hi, ctx->lo));"},
    {"PMFHL.UW", 0x70003070u,
     "SET_GPR_VEC(ctx, 6, PS2_PMFHL_UW(ctx->hi, ctx->lo));"},
    {"PMFHL.SLW", 0x700030B0u,
     "SET_GPR_VEC(ctx, 6, PS2_PMFHL_SLW(ctx->hi, ctx->lo));"},
    {"PMFHL.LH", 0x700030F0u,
     "SET_GPR_VEC(ctx, 6, PS2_PMFHL_LH(ctx->hi, ctx->lo));"},
    {"PMFHL.SH", 0x70003130u,
     "SET_GPR_VEC(ctx, 6, PS2_PMFHL_SH(ctx->hi, ctx->lo));"},
    {"PMTHL.LW", 0x70800031u,
     "{ __m128i val = GPR_VEC(ctx, 4); \n"
     "   ctx->lo = (ctx->lo & 0xFFFFFFFF00000000ull) | (uint32_t)_mm_cvtsi128_si32(val); \n"
     "   ctx->hi = (ctx->hi & 0xFFFFFFFF00000000ull) | (uint32_t)_mm_extract_epi32(val, 1); \n"
     "   ctx->lo1 = (ctx->lo1 & 0xFFFFFFFF00000000ull) | (uint32_t)_mm_extract_epi32(val, 2); \n"
     "   ctx->hi1 = (ctx->hi1 & 0xFFFFFFFF00000000ull) | (uint32_t)_mm_extract_epi32(val, 3); \n"
     "}"},
    // Forms whose texts differ from the plain table entries: saturation, lanes, signedness.
    {"PADDUH saturates", 0x70853528u,
     "SET_GPR_VEC(ctx, 6, _mm_adds_epu16(GPR_VEC(ctx, 4), GPR_VEC(ctx, 5)));"},
    {"PSUBUH saturates", 0x70853568u,
     "SET_GPR_VEC(ctx, 6, _mm_subs_epu16(GPR_VEC(ctx, 4), GPR_VEC(ctx, 5)));"},
    {"PMADDW", 0x70850009u,
     "{ __m128i prod = _mm_mul_epi32(GPR_VEC(ctx, 4), GPR_VEC(ctx, 5)); \n"
     "   uint64_t r0 = Ps2HiLoToU64(ctx->hi, ctx->lo) + (uint64_t)_mm_cvtsi128_si64(prod); \n"
     "   uint64_t r1 = Ps2HiLoToU64(ctx->hi1, ctx->lo1) + (uint64_t)_mm_cvtsi128_si64(_mm_srli_si128(prod, 8)); \n"
     "   ctx->lo = Ps2SignExt32ToU64((uint32_t)r0); ctx->hi = Ps2SignExt32ToU64((uint32_t)(r0 >> 32)); \n"
     "   ctx->lo1 = Ps2SignExt32ToU64((uint32_t)r1); ctx->hi1 = Ps2SignExt32ToU64((uint32_t)(r1 >> 32)); \n"
     "   SET_GPR_VEC(ctx, 0, _mm_set_epi64x((long long)r1, (long long)r0)); }"},
    {"PMSUBW", 0x70850109u,
     "{ __m128i prod = _mm_mul_epi32(GPR_VEC(ctx, 4), GPR_VEC(ctx, 5)); \n"
     "   uint64_t r0 = Ps2HiLoToU64(ctx->hi, ctx->lo) - (uint64_t)_mm_cvtsi128_si64(prod); \n"
     "   uint64_t r1 = Ps2HiLoToU64(ctx->hi1, ctx->lo1) - (uint64_t)_mm_cvtsi128_si64(_mm_srli_si128(prod, 8)); \n"
     "   ctx->lo = Ps2SignExt32ToU64((uint32_t)r0); ctx->hi = Ps2SignExt32ToU64((uint32_t)(r0 >> 32)); \n"
     "   ctx->lo1 = Ps2SignExt32ToU64((uint32_t)r1); ctx->hi1 = Ps2SignExt32ToU64((uint32_t)(r1 >> 32)); \n"
     "   SET_GPR_VEC(ctx, 0, _mm_set_epi64x((long long)r1, (long long)r0)); }"},
    {"PMULTW", 0x70853309u,
     "{ __m128i prod = _mm_mul_epi32(GPR_VEC(ctx, 4), GPR_VEC(ctx, 5)); \n"
     "   uint64_t r0 = (uint64_t)_mm_cvtsi128_si64(prod); \n"
     "   uint64_t r1 = (uint64_t)_mm_cvtsi128_si64(_mm_srli_si128(prod, 8)); \n"
     "   ctx->lo = Ps2SignExt32ToU64((uint32_t)r0); ctx->hi = Ps2SignExt32ToU64((uint32_t)(r0 >> 32)); \n"
     "   ctx->lo1 = Ps2SignExt32ToU64((uint32_t)r1); ctx->hi1 = Ps2SignExt32ToU64((uint32_t)(r1 >> 32)); \n"
     "   SET_GPR_VEC(ctx, 6, _mm_set_epi64x((long long)r1, (long long)r0)); }"},
    {"PMADDUW", 0x70853029u,
     "{ __m128i prod = _mm_mul_epu32(GPR_VEC(ctx, 4), GPR_VEC(ctx, 5)); \n"
     "   uint64_t r0 = Ps2HiLoToU64(ctx->hi, ctx->lo) + (uint64_t)_mm_cvtsi128_si64(prod); \n"
     "   uint64_t r1 = Ps2HiLoToU64(ctx->hi1, ctx->lo1) + (uint64_t)_mm_cvtsi128_si64(_mm_srli_si128(prod, 8)); \n"
     "   ctx->lo = Ps2SignExt32ToU64((uint32_t)r0); ctx->hi = Ps2SignExt32ToU64((uint32_t)(r0 >> 32)); \n"
     "   ctx->lo1 = Ps2SignExt32ToU64((uint32_t)r1); ctx->hi1 = Ps2SignExt32ToU64((uint32_t)(r1 >> 32)); \n"
     "   SET_GPR_VEC(ctx, 6, _mm_set_epi64x((long long)r1, (long long)r0)); }"},
    {"PMULTUW", 0x70853329u,
     "{ __m128i prod = _mm_mul_epu32(GPR_VEC(ctx, 4), GPR_VEC(ctx, 5)); \n"
     "   uint64_t r0 = (uint64_t)_mm_cvtsi128_si64(prod); \n"
     "   uint64_t r1 = (uint64_t)_mm_cvtsi128_si64(_mm_srli_si128(prod, 8)); \n"
     "   ctx->lo = Ps2SignExt32ToU64((uint32_t)r0); ctx->hi = Ps2SignExt32ToU64((uint32_t)(r0 >> 32)); \n"
     "   ctx->lo1 = Ps2SignExt32ToU64((uint32_t)r1); ctx->hi1 = Ps2SignExt32ToU64((uint32_t)(r1 >> 32)); \n"
     "   SET_GPR_VEC(ctx, 6, _mm_set_epi64x((long long)r1, (long long)r0)); }"},
    {"PDIVW", 0x70850349u,
     "{ __m128i a = GPR_VEC(ctx, 4); __m128i b = GPR_VEC(ctx, 5); \n"
     "   { int32_t n = _mm_extract_epi32(a, 0); int32_t d = _mm_extract_epi32(b, 0); \n"
     "     if (d == 0) { ctx->lo = (n < 0) ? 1 : -1; ctx->hi = Ps2SignExt32ToU64(n); } \n"
     "     else if (d == -1 && n == INT32_MIN) { ctx->lo = Ps2SignExt32ToU64(INT32_MIN); ctx->hi = 0; } \n"
     "     else { ctx->lo = Ps2SignExt32ToU64(n / d); ctx->hi = Ps2SignExt32ToU64(n % d); } } \n"
     "   { int32_t n = _mm_extract_epi32(a, 2); int32_t d = _mm_extract_epi32(b, 2); \n"
     "     if (d == 0) { ctx->lo1 = (n < 0) ? 1 : -1; ctx->hi1 = Ps2SignExt32ToU64(n); } \n"
     "     else if (d == -1 && n == INT32_MIN) { ctx->lo1 = Ps2SignExt32ToU64(INT32_MIN); ctx->hi1 = 0; } \n"
     "     else { ctx->lo1 = Ps2SignExt32ToU64(n / d); ctx->hi1 = Ps2SignExt32ToU64(n % d); } } \n"
     "}"},
    {"PDIVUW", 0x70850369u,
     "{ __m128i a = GPR_VEC(ctx, 4); __m128i b = GPR_VEC(ctx, 5); \n"
     "   { uint32_t n = (uint32_t)_mm_extract_epi32(a, 0); uint32_t d = (uint32_t)_mm_extract_epi32(b, 0); \n"
     "     if (d == 0) { ctx->lo = 0xFFFFFFFFFFFFFFFFull; ctx->hi = Ps2SignExt32ToU64(n); } \n"
     "     else { ctx->lo = Ps2SignExt32ToU64(n / d); ctx->hi = Ps2SignExt32ToU64(n % d); } } \n"
     "   { uint32_t n = (uint32_t)_mm_extract_epi32(a, 2); uint32_t d = (uint32_t)_mm_extract_epi32(b, 2); \n"
     "     if (d == 0) { ctx->lo1 = 0xFFFFFFFFFFFFFFFFull; ctx->hi1 = Ps2SignExt32ToU64(n); } \n"
     "     else { ctx->lo1 = Ps2SignExt32ToU64(n / d); ctx->hi1 = Ps2SignExt32ToU64(n % d); } } \n"
     "}"},
    {"PDIVBW", 0x70850749u,
     "{\n"
     "    __m128i rsVec = GPR_VEC(ctx, 4);\n"
     "    alignas(16) int32_t rsWords[4];\n"
     "    _mm_store_si128((__m128i*)rsWords, rsVec);\n"
     "    int32_t div = (int16_t)_mm_cvtsi128_si32(GPR_VEC(ctx, 5));\n"
     "    uint32_t q[4], r[4];\n"
     "    for (int w = 0; w < 4; ++w) {\n"
     "        int32_t n = rsWords[w];\n"
     "        if (div == 0) { q[w] = (n < 0) ? 1u : 0xFFFFFFFFu; r[w] = (uint32_t)n; }\n"
     "        else if (div == -1) { q[w] = 0u - (uint32_t)n; r[w] = 0; }\n"
     "        else { q[w] = (uint32_t)(n / div); r[w] = (uint32_t)(n % div); }\n"
     "    }\n"
     "    ctx->lo = ((uint64_t)q[1] << 32) | q[0]; ctx->lo1 = ((uint64_t)q[3] << 32) | q[2];\n"
     "    ctx->hi = ((uint64_t)r[1] << 32) | r[0]; ctx->hi1 = ((uint64_t)r[3] << 32) | r[2];\n"
     "}"},
    {"PMADDH", 0x70853409u,
     "{ __m128i a = GPR_VEC(ctx, 4); __m128i b = GPR_VEC(ctx, 5); \n"
     "   __m128i low = _mm_mullo_epi16(a, b); __m128i high = _mm_mulhi_epi16(a, b); \n"
     "   __m128i hl0 = _mm_unpacklo_epi16(low, high); __m128i hl1 = _mm_unpackhi_epi16(low, high); \n"
     "   hl0 = _mm_add_epi32(_mm_set_epi64x((long long)ctx->hi, (long long)ctx->lo), hl0); \n"
     "   hl1 = _mm_add_epi32(_mm_set_epi64x((long long)ctx->hi1, (long long)ctx->lo1), hl1); \n"
     "   ctx->lo = (uint64_t)_mm_cvtsi128_si64(hl0); ctx->hi = (uint64_t)_mm_cvtsi128_si64(_mm_srli_si128(hl0, 8)); \n"
     "   ctx->lo1 = (uint64_t)_mm_cvtsi128_si64(hl1); ctx->hi1 = (uint64_t)_mm_cvtsi128_si64(_mm_srli_si128(hl1, 8)); \n"
     "   SET_GPR_VEC(ctx, 6, _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(hl0), _mm_castsi128_ps(hl1), _MM_SHUFFLE(2,0,2,0)))); }"},
    {"PMSUBH", 0x70853509u,
     "{ __m128i a = GPR_VEC(ctx, 4); __m128i b = GPR_VEC(ctx, 5); \n"
     "   __m128i low = _mm_mullo_epi16(a, b); __m128i high = _mm_mulhi_epi16(a, b); \n"
     "   __m128i hl0 = _mm_unpacklo_epi16(low, high); __m128i hl1 = _mm_unpackhi_epi16(low, high); \n"
     "   hl0 = _mm_sub_epi32(_mm_set_epi64x((long long)ctx->hi, (long long)ctx->lo), hl0); \n"
     "   hl1 = _mm_sub_epi32(_mm_set_epi64x((long long)ctx->hi1, (long long)ctx->lo1), hl1); \n"
     "   ctx->lo = (uint64_t)_mm_cvtsi128_si64(hl0); ctx->hi = (uint64_t)_mm_cvtsi128_si64(_mm_srli_si128(hl0, 8)); \n"
     "   ctx->lo1 = (uint64_t)_mm_cvtsi128_si64(hl1); ctx->hi1 = (uint64_t)_mm_cvtsi128_si64(_mm_srli_si128(hl1, 8)); \n"
     "   SET_GPR_VEC(ctx, 6, _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(hl0), _mm_castsi128_ps(hl1), _MM_SHUFFLE(2,0,2,0)))); }"},
    {"PMULTH", 0x70853709u,
     "{ __m128i a = GPR_VEC(ctx, 4); __m128i b = GPR_VEC(ctx, 5); \n"
     "   __m128i low = _mm_mullo_epi16(a, b); __m128i high = _mm_mulhi_epi16(a, b); \n"
     "   __m128i hl0 = _mm_unpacklo_epi16(low, high); __m128i hl1 = _mm_unpackhi_epi16(low, high); \n"
     "   ctx->lo = (uint64_t)_mm_cvtsi128_si64(hl0); ctx->hi = (uint64_t)_mm_cvtsi128_si64(_mm_srli_si128(hl0, 8)); \n"
     "   ctx->lo1 = (uint64_t)_mm_cvtsi128_si64(hl1); ctx->hi1 = (uint64_t)_mm_cvtsi128_si64(_mm_srli_si128(hl1, 8)); \n"
     "   SET_GPR_VEC(ctx, 6, _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(hl0), _mm_castsi128_ps(hl1), _MM_SHUFFLE(2,0,2,0)))); }"},
    {"PHMADH", 0x70853449u,
     "{ __m128i sums = _mm_madd_epi16(GPR_VEC(ctx, 4), GPR_VEC(ctx, 5)); \n"
     "   ctx->lo = (ctx->lo & 0xFFFFFFFF00000000ull) | (uint32_t)_mm_cvtsi128_si32(sums); \n"
     "   ctx->hi = (ctx->hi & 0xFFFFFFFF00000000ull) | (uint32_t)_mm_extract_epi32(sums, 1); \n"
     "   ctx->lo1 = (ctx->lo1 & 0xFFFFFFFF00000000ull) | (uint32_t)_mm_extract_epi32(sums, 2); \n"
     "   ctx->hi1 = (ctx->hi1 & 0xFFFFFFFF00000000ull) | (uint32_t)_mm_extract_epi32(sums, 3); \n"
     "   SET_GPR_VEC(ctx, 6, sums); }"},
    {"PHMSBH", 0x70853549u,
     "{ __m128i a = GPR_VEC(ctx, 4); __m128i b = GPR_VEC(ctx, 5); \n"
     "   __m128i odd = _mm_madd_epi16(_mm_and_si128(a, _mm_set1_epi32((int32_t)0xFFFF0000u)), b); \n"
     "   __m128i even = _mm_madd_epi16(_mm_and_si128(a, _mm_set1_epi32(0x0000FFFF)), b); \n"
     "   __m128i sums = _mm_sub_epi32(odd, even); \n"
     "   ctx->lo = (ctx->lo & 0xFFFFFFFF00000000ull) | (uint32_t)_mm_cvtsi128_si32(sums); \n"
     "   ctx->hi = (ctx->hi & 0xFFFFFFFF00000000ull) | (uint32_t)_mm_extract_epi32(sums, 1); \n"
     "   ctx->lo1 = (ctx->lo1 & 0xFFFFFFFF00000000ull) | (uint32_t)_mm_extract_epi32(sums, 2); \n"
     "   ctx->hi1 = (ctx->hi1 & 0xFFFFFFFF00000000ull) | (uint32_t)_mm_extract_epi32(sums, 3); \n"
     "   SET_GPR_VEC(ctx, 6, sums); }"},
    {"PEXEH", 0x70053689u,
     "SET_GPR_VEC(ctx, 6, _mm_shufflelo_epi16(_mm_shufflehi_epi16(GPR_VEC(ctx, 5), _MM_SHUFFLE(3,0,1,2)), _MM_SHUFFLE(3,0,1,2)));"},
    {"PEXCH", 0x700536A9u,
     "SET_GPR_VEC(ctx, 6, _mm_shufflelo_epi16(_mm_shufflehi_epi16(GPR_VEC(ctx, 5), _MM_SHUFFLE(3,1,2,0)), _MM_SHUFFLE(3,1,2,0)));"},
    {"PEXCW", 0x700537A9u,
     "SET_GPR_VEC(ctx, 6, _mm_shuffle_epi32(GPR_VEC(ctx, 5), _MM_SHUFFLE(3,1,2,0)));"},
    {"PREVH", 0x700536C9u,
     "{ __m128i mask = _mm_setr_epi8(6,7, 4,5, 2,3, 0,1, 14,15, 12,13, 10,11, 8,9); SET_GPR_VEC(ctx, 6, PS2_SHUFFLE_EPI8(GPR_VEC(ctx, 5), mask)); }"},
    {"PROT3W", 0x700537C9u,
     "SET_GPR_VEC(ctx, 6, _mm_shuffle_epi32(GPR_VEC(ctx, 5), _MM_SHUFFLE(3,0,2,1)));"},
    {"PMTHI", 0x70800229u,
     "{ __m128i v = GPR_VEC(ctx, 4); ctx->hi = (uint64_t)_mm_cvtsi128_si64(v); ctx->hi1 = (uint64_t)_mm_cvtsi128_si64(_mm_srli_si128(v, 8)); }"},
    {"PMTLO", 0x70800269u,
     "{ __m128i v = GPR_VEC(ctx, 4); ctx->lo = (uint64_t)_mm_cvtsi128_si64(v); ctx->lo1 = (uint64_t)_mm_cvtsi128_si64(_mm_srli_si128(v, 8)); }"},
};

// Builds the decoded instruction that the tests hand to translateInstruction. The word is split by
// fields, and the flag is then forced on, since the flag and not the opcode field routes a word to
// the multimedia translators. A word passed through here is therefore treated as multimedia even
// after its opcode field has been overwritten, which one test below relies on.
Instruction mmi(uint32_t address, uint32_t raw) {
    Instruction i = fields(address, raw);
    // Without this the translator would go by the opcode field, and the test that clears that
    // field would no longer reach the multimedia rules at all.
    i.isMMI = true;
    return i;
}

// Compares generated source text and never compiles or runs it, so a pass shows that the wording
// is unchanged, not that the arithmetic is right. The match is exact, down to the blank before a
// line break in the multi-line forms. Any deliberate change to a translator, even in spacing,
// needs the same change in its row.
TEST(MmiTranslators, GoldenTexts) {
    // One generator serves all the rows, so the expected texts also depend on no row leaving state
    // behind that alters a later one. No Diagnostics is attached, because each row has a rule and
    // nothing should be reported.
    CodeGenerator generator({}, nullptr);
    // Rows with destination 0 record where the register write is dropped and where it stays.
    // 0x70853800 has 7 in bits 11 to 15 and ends with SET_GPR_S32(ctx, 7, ...), while 0x70850000
    // has 0 there and loses that last statement but still updates lo and hi. MFHI1 with 0x70850010
    // keeps its write and emits SET_GPR_U64(ctx, 0, ...). The address is the same for all rows
    // because no expected text contains it. A mismatch prints the row name and the loop goes on,
    // so one run lists every broken form.
    for (const GoldenRow& row : kRows) EXPECT_EQ(generator.translateInstruction(mmi(0x100000, row.raw)), row.expected) << row.name;
}

// The operation is chosen from function and sa alone: whatever the decoder left in the
// sub-class fields, and whatever the opcode field says once the MMI flag is set.
TEST(MmiTranslators, SubClassFieldsAndOpcodeAreNotRead) {
    // Runs the golden rows a second time with misleading decoded fields and expects the same
    // texts. Function, sa and the register numbers stay as fields produced them, so these alone
    // must be enough to pick the rule and fill in the operands.
    CodeGenerator generator({}, nullptr);
    for (const GoldenRow& row : kRows) {
        // A fresh instruction is built for each row, so the values overwritten below never carry
        // over into the next one.
        Instruction i = mmi(0x100000, row.raw);
        // The same class value goes on every row, although the rows span several classes. A
        // translator that read it would treat PADDW (function 0x08) and POR (function 0x29) as
        // members of one class, and at least one of the two texts would come out wrong.
        i.mmiType = 3;
        // This differs from the sa of nearly all sub-class rows. The PADDW word 0x70853008 has
        // function 0x08 and sa 0; if this field were used in place of sa, selector 0x1F under
        // function 0x08 would give the PPAC5 text instead.
        i.mmiFunction = 0x1F;
        // The PMFHL rows use sa 0 to 4, and a five-bit sa cannot exceed 31, so 255 matches no
        // form. If the translator read this field, those five rows would fail.
        i.pmfhlVariant = 255;
        // In the MIPS encoding opcode 0 is the SPECIAL group, where the same function numbers mean
        // other instructions. The texts stay the same only if the multimedia flag is tested before
        // the opcode is looked at.
        i.opcode = 0;
        EXPECT_EQ(generator.translateInstruction(i), row.expected) << row.name;
    }
}

// Follows one word without a rule through both of its outputs, the generated statement and the
// recorded event. In 0x70853708 the low six bits are 0x08, the MMI0 class, and bits 6 to 10 are
// 0x1C, a selector that MMI0 has no rule for. The message shows the selector 0x1C as the function,
// not the 0x08 that chose the class.
TEST(MmiTranslators, UnhandledWorkedExample) {
    Diagnostics diagnostics;
    // Declared after the Diagnostics object, so it is destroyed first and the pointer it is given
    // never outlives its target.
    CodeGenerator generator({}, nullptr);
    // Has to come before the translation, since the event checked below can only be recorded once
    // the generator knows where to report.
    generator.setDiagnostics(&diagnostics);
    // The caller still gets a usable statement for an unknown word: translation itself does not
    // throw, and the failure moves to the moment the generated program reaches that instruction.
    // The quotes are escaped here because they belong to the generated source.
    EXPECT_EQ(generator.translateInstruction(mmi(0x123450, 0x70853708u)),
              "throw std::runtime_error(\"Unhandled MMI0 instruction: function 0x1C at 0x123450 raw=0x70853708\");");
    const std::vector<DiagnosticEvent> events = diagnostics.events();
    // An ASSERT, unlike the EXPECT checks around it, ends the test on failure, so events[0] is
    // never read from an empty list.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].category, "unhandled-instruction");
    EXPECT_EQ(events[0].severity, DiagnosticSeverity::Error);
    // The event carries the address as a field of its own, which is why its message below leaves
    // out the "at 0x123450" that the generated statement has to spell out.
    EXPECT_EQ(events[0].address, 0x123450u);
    // This word has no hex letters, so the example cannot show that the two texts print it
    // differently. The event uses lower case and the statement upper case; the sweep further down
    // covers that with words such as 0x7085300A.
    EXPECT_EQ(events[0].message, "Unhandled MMI0 instruction: function 0x1C raw=0x70853708");
}

// Which selector values have no rule, by class; every other value must translate without a report.
struct Unhandled {
    uint32_t function; // the class; sub-classes select by sa
    // The class label as it appears in the messages. The test combines it with the sa value, so
    // "MMI0" and 0x1C become "Unhandled MMI0 instruction: function 0x1C".
    const char* message;
    // Holds the sa values that must be reported. The test takes any value from 0 to 31 that is
    // absent here as having a rule, so adding a translator means removing its value, and a
    // forgotten entry shows up as a failure in either direction.
    std::set<uint32_t> values;
};

// Both ends are included: range(0x05, 0x07) gives 5, 6 and 7. If from is greater than to, the
// result is empty. The upper end has to stay below the largest uint32_t, because v <= to could
// otherwise never become false; the selectors used here stop at 63.
std::set<uint32_t> range(uint32_t from, uint32_t to) {
    std::set<uint32_t> s;
    for (uint32_t v = from; v <= to; ++v) s.insert(v);
    return s;
}
// Merges ranges and single values into one set, so the tables can be written in ascending order
// with gaps. A braced list such as {0x32, 0x33, 0x35} turns into a set of its own before merging,
// and a value that occurs in two parts is kept once.
std::set<uint32_t> join(std::initializer_list<std::set<uint32_t>> parts) {
    std::set<uint32_t> s;
    for (const auto& p : parts) s.insert(p.begin(), p.end());
    return s;
}

// Walks the whole selector space, so each value is checked either as reported or as translated.
// The function field is swept over its 64 values, and for the six classes that select by sa, so
// are the 32 sa values. With the tables below that makes 308 translations, of which 182 must be
// reported: 37 functions tried twice, plus 108 sub-class selectors.
TEST(MmiTranslators, EveryEncodingWithoutARuleIsReportedAndThrows) {
    // Function values that have no rule whatever sa holds. The six sub-class functions 0x08, 0x09,
    // 0x28, 0x29, 0x30 and 0x31 must stay out of this set, as the loop below looks them up in the
    // other table and would ignore them here. That leaves 21 functions with a direct rule, and
    // each of them has a golden row.
    const std::set<uint32_t> functions =
        join({range(0x05, 0x07), range(0x0A, 0x0F), range(0x14, 0x17), range(0x1C, 0x1F), range(0x22, 0x27),
              range(0x2A, 0x2F), {0x32, 0x33, 0x35}, range(0x38, 0x3B), {0x3D}});
    // One entry per function value that selects by sa. The counts agree with the golden rows: MMI0
    // lists 7 of 32 values here and has 25 selectors with a row, MMI1 lists 14 and has 18, MMI2
    // lists 10 and has 22, MMI3 lists 19 and has 13. PMFHL has rules for 0 to 4 only, and PMTHL
    // for 0 only.
    const Unhandled subClasses[] = {
        {0x08, "MMI0", join({range(0x0B, 0x0F), {0x1C, 0x1D}})},
        {0x28, "MMI1", join({{0x00, 0x08, 0x09}, range(0x0B, 0x0F), {0x13, 0x17}, range(0x1C, 0x1F)})},
        {0x09, "MMI2", join({{0x01}, range(0x05, 0x07), {0x0B, 0x0F}, range(0x16, 0x19)})},
        {0x29, "MMI3", join({{0x01, 0x02}, range(0x04, 0x07), {0x0B}, range(0x0F, 0x11), range(0x14, 0x19),
                             {0x1C, 0x1D, 0x1F}})},
        {0x30, "PMFHL", range(5, 31)},
        {0x31, "PMTHL", range(1, 31)},
    };

    Diagnostics diagnostics;
    CodeGenerator generator({}, nullptr);
    generator.setDiagnostics(&diagnostics);
    // Counted by the check itself and compared with the totals at the end, so the tables can
    // change without a number being edited by hand.
    uint64_t expectedReports = 0;
    // Translates one word and checks both sides of the outcome. An empty message means the word
    // must have a rule; otherwise the message is the shared beginning of the two expected texts,
    // to which the statement adds the address and the raw word and the event only the raw word.
    auto check = [&](uint32_t raw, const std::string& message) {
        // The counter runs on through the whole sweep, so the difference around a single call is
        // what ties a report to its word. It also catches a word that is reported twice.
        const uint64_t before = diagnostics.counters().unhandledInstructions;
        const std::string text = generator.translateInstruction(mmi(0x2000, raw));
        const uint64_t reports = diagnostics.counters().unhandledInstructions - before;
        if (message.empty()) {
            EXPECT_EQ(reports, 0u) << std::hex << raw << ": " << text;
            // Looks for the word anywhere in the text, which catches a throwing statement that was
            // emitted without a report. No rule for a supported form may therefore contain "throw"
            // in its output, not even inside a larger name.
            EXPECT_EQ(text.find("throw"), std::string::npos) << std::hex << raw;
            return;
        }
        ++expectedReports;
        EXPECT_EQ(reports, 1u) << std::hex << raw;
        // The 0x2000 in this text repeats the address passed to mmi above, and the two have to
        // change together. For function 0x0A with sa 0 the word is 0x7085300A, and the statement
        // reads "Unhandled MMI instruction: function 0xA at 0x2000 raw=0x7085300A". The selector
        // is printed without padding.
        EXPECT_EQ(text, fmt::format("throw std::runtime_error(\"{} at 0x2000 raw=0x{:08X}\");", message, raw));
        // The report just made is expected at the end of the list. For the same word the event
        // ends in raw=0x7085300a, in lower case and without an address, so the two formats cannot
        // be merged into one string.
        EXPECT_EQ(diagnostics.events().back().message, fmt::format("{} raw=0x{:x}", message, raw));
    };

    for (uint32_t fn = 0; fn < 64; ++fn) {
        const Unhandled* sub = nullptr;
        // The function values in the table are all different, so at most one entry matches and the
        // search needs no early exit. When none matches, sub stays null, and that marks a function
        // which selects its rule directly.
        for (const Unhandled& s : subClasses)
            if (s.function == fn) sub = &s;
        if (!sub) {
            // The two ends of the five-bit field stand in for all sa values here. Shifts bind
            // tighter than the or operator, so the word below is put together from whole fields:
            // rs 4, rt 5 and rd 6 give 0x70853000, to which sa and the function are added.
            for (uint32_t sa : {0u, 31u}) // other fields never make a rule appear or vanish
                check(0x70000000u | 4u << 21 | 5u << 16 | 6u << 11 | sa << 6 | fn,
                      functions.count(fn) ? fmt::format("Unhandled MMI instruction: function 0x{:X}", fn) : "");
            // Needed because sub is null on this path, and the loop below reads through it.
            continue;
        }
        // Here sa is the selector, so all 32 values are tried. With function 0x08 and sa 0x1C the
        // word is 0x70853000 + 0x700 + 0x08 = 0x70853708, the one used in the worked example
        // above.
        for (uint32_t sa = 0; sa < 32; ++sa)
            check(0x70000000u | 4u << 21 | 5u << 16 | 6u << 11 | sa << 6 | fn,
                  sub->values.count(sa) ? fmt::format("Unhandled {} instruction: function 0x{:X}", sub->message, sa)
                                        : "");
    }
    // The calls above already compare the counter one word at a time; this confirms that the sum
    // agrees with the tables over the whole sweep.
    EXPECT_EQ(diagnostics.counters().unhandledInstructions, expectedReports);
    // Closes a gap in the check, which looks only at the counter and at the last event. A report
    // that counted once but stored two events would pass there and fail here.
    EXPECT_EQ(diagnostics.events().size(), expectedReports);
}

// No Diagnostics is attached in this test, so it also shows that the throwing statement does not
// depend on one being present. The register fields are all zero, unlike in the sweep, so the
// outcome cannot rest on particular operands. Each word takes the lowest selector without a rule
// in its group.
TEST(MmiTranslators, UnhandledMessagesFromTheEdgeCases) {
    CodeGenerator generator({}, nullptr);
    // 0x170 is 0x140 + 0x30: function 0x30 is PMFHL, and 0x140 is sa 5, the first value past the
    // five supported forms. The address 0x10 is printed without leading zeros.
    EXPECT_EQ(generator.translateInstruction(mmi(0x10, 0x70000170u)),
              "throw std::runtime_error(\"Unhandled PMFHL instruction: function 0x5 at 0x10 raw=0x70000170\");");
    // 0x71 is 0x40 + 0x31, so this is PMTHL with sa 1. Only sa 0 has a rule there, which makes 1
    // the first value to be refused.
    EXPECT_EQ(generator.translateInstruction(mmi(0x10, 0x70000071u)),
              "throw std::runtime_error(\"Unhandled PMTHL instruction: function 0x1 at 0x10 raw=0x70000071\");");
    // Function 0x05 belongs to no sub-class, so the message carries the general MMI label, and the
    // number after "function" is the function field itself. In the two cases before, that number
    // was sa.
    EXPECT_EQ(generator.translateInstruction(mmi(0x10, 0x70000005u)),
              "throw std::runtime_error(\"Unhandled MMI instruction: function 0x5 at 0x10 raw=0x70000005\");");
}

} // namespace
} // namespace quomp
