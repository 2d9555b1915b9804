// Exact statement texts of the coprocessor-2 translator: raw word in, decoded as quomp decodes
// it, text out, one row per form; the encodings without a rule, each reported once and turned
// into a throw; and the float literals of the conversion scales.

#include "codegen/code_generator.h"
#include "codegen/float_literal.h"
#include "codegen_test_support.h"
#include "frontend/diagnostics.h"
#include "frontend/r5900_decoder.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

namespace quomp {
namespace {

// The address given to every decoded word here. It comes back in the generated throw and in the
// diagnostic events. The expected throw text further down spells it out as 0x100000, so the two
// must change together.
constexpr uint32_t kAddress = 0x100000;

// Uses a new decoder for each word, so nothing can carry over from one row to the next. The result
// depends only on the raw word, because the address and the last argument are fixed.
Instruction decoded(uint32_t raw) { return R5900Decoder().decodeInstruction(kAddress, raw, false); }

using testing::GoldenRow;

// Moves use general registers 4, 6 and 7; arithmetic fd 1, fs 2, ft 3 (accumulator forms fs 4,
// ft 5) with a different destination mask and broadcast lane from row to row.
const GoldenRow kRows[] = {
    {"QMFC2", 0x48274801u,
     "SET_GPR_VEC(ctx, 7, _mm_castps_si128(ctx->vu0_vf[9]));"},
    {"QMTC2", 0x48A74800u,
     "ctx->vu0_vf[9] = _mm_castsi128_ps(GPR_VEC(ctx, 7));"},
    {"BC2TL", 0x49030010u,
     "// BC2 (Condition: 0x3) - Handled by branch logic"},
    {"CFC2 VI0", 0x48440000u,
     "SET_GPR_U32(ctx, 4, static_cast<uint32_t>(ctx->vi[0]));"},
    {"CFC2 VI13", 0x48446800u,
     "SET_GPR_U32(ctx, 4, static_cast<uint32_t>(ctx->vi[13]));"},
    {"CTC2 VI0", 0x48C40000u,
     "// CTC2 write to VI0 ignored"},
    {"CTC2 VI13", 0x48C46800u,
     "ctx->vi[13] = static_cast<uint16_t>(GPR_U32(ctx, 4));"},
    {"CFC2 16", 0x48468000u,
     "SET_GPR_U32(ctx, 6, ctx->vu0_status);"},
    {"CTC2 16", 0x48C68000u,
     "ctx->vu0_status = static_cast<uint16_t>(GPR_U32(ctx, 6) & 0xFFFFu);"},
    {"CFC2 17", 0x48468800u,
     "SET_GPR_U32(ctx, 6, ctx->vu0_mac_flags);"},
    {"CTC2 17", 0x48C68800u,
     "// CTC2 write to read-only VU control register 17 ignored"},
    {"CFC2 18", 0x48469000u,
     "SET_GPR_U32(ctx, 6, ctx->vu0_clip_flags & 0x00FFFFFFu);"},
    {"CTC2 18", 0x48C69000u,
     "ctx->vu0_clip_flags = GPR_U32(ctx, 6) & 0x00FFFFFFu;"},
    {"CFC2 20", 0x4846A000u,
     "SET_GPR_U32(ctx, 6, static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_castps_si128(ctx->vu0_r))));"},
    {"CTC2 20", 0x48C6A000u,
     "ctx->vu0_r = _mm_castsi128_ps(_mm_set1_epi32(static_cast<int32_t>(GPR_U32(ctx, 6))));"},
    {"CFC2 21", 0x4846A800u,
     "{ uint32_t bits; std::memcpy(&bits, &ctx->vu0_i, sizeof(bits)); SET_GPR_U32(ctx, 6, bits); }"},
    {"CTC2 21", 0x48C6A800u,
     "{ uint32_t tmp = GPR_U32(ctx, 6); std::memcpy(&ctx->vu0_i, &tmp, sizeof(tmp)); }"},
    {"CFC2 22", 0x4846B000u,
     "{ uint32_t bits; std::memcpy(&bits, &ctx->vu0_q, sizeof(bits)); SET_GPR_U32(ctx, 6, bits); }"},
    {"CTC2 22", 0x48C6B000u,
     "{ uint32_t tmp = GPR_U32(ctx, 6); std::memcpy(&ctx->vu0_q, &tmp, sizeof(tmp)); }"},
    {"CFC2 26", 0x4846D000u,
     "SET_GPR_U32(ctx, 6, ctx->vu0_tpc >> 3);"},
    {"CTC2 26", 0x48C6D000u,
     "// CTC2 write to read-only VU control register 26 ignored"},
    {"CFC2 27", 0x4846D800u,
     "SET_GPR_U32(ctx, 6, ctx->vu0_cmsar0);"},
    {"CTC2 27", 0x48C6D800u,
     "ctx->vu0_cmsar0 = GPR_U32(ctx, 6);"},
    {"CFC2 28", 0x4846E000u,
     "SET_GPR_U32(ctx, 6, ctx->vu0_fbrst);"},
    {"CTC2 28", 0x48C6E000u,
     "ctx->vu0_fbrst = GPR_U32(ctx, 6) & 0x00000C0Cu;"},
    {"CFC2 29", 0x4846E800u,
     "SET_GPR_U32(ctx, 6, ctx->vu0_vpu_stat);"},
    {"CTC2 29", 0x48C6E800u,
     "// CTC2 write to read-only VU control register 29 ignored"},
    {"CFC2 31", 0x4846F800u,
     "SET_GPR_U32(ctx, 6, ctx->vu0_cmsar1);"},
    {"CTC2 31", 0x48C6F800u,
     "ctx->vu0_cmsar1 = GPR_U32(ctx, 6);"},
    {"CFC2 19", 0x48469800u,
     "// Unimplemented CFC2 VU control register: 19"},
    {"CTC2 19", 0x48C69800u,
     "// Unimplemented CTC2 VU control register: 19"},
    {"CFC2 23", 0x4846B800u,
     "// Unimplemented CFC2 VU control register: 23"},
    {"CTC2 23", 0x48C6B800u,
     "// Unimplemented CTC2 VU control register: 23"},
    {"CFC2 24", 0x4846C000u,
     "// Unimplemented CFC2 VU control register: 24"},
    {"CTC2 24", 0x48C6C000u,
     "// Unimplemented CTC2 VU control register: 24"},
    {"CFC2 25", 0x4846C800u,
     "// Unimplemented CFC2 VU control register: 25"},
    {"CTC2 25", 0x48C6C800u,
     "// Unimplemented CTC2 VU control register: 25"},
    {"CFC2 30", 0x4846F000u,
     "// Unimplemented CFC2 VU control register: 30"},
    {"CTC2 30", 0x48C6F000u,
     "// Unimplemented CTC2 VU control register: 30"},
    {"VADD bcx vf", 0x4BC31040u,
     "{ __m128 res = PS2_VADD(ctx->vu0_vf[2], _mm_shuffle_ps(ctx->vu0_vf[3], ctx->vu0_vf[3], _MM_SHUFFLE(0,0,0,0))); __m128i mask = _mm_set_epi32(0, -1, -1, -1); ctx->vu0_vf[1] = _mm_blendv_ps(ctx->vu0_vf[1], res, _mm_castsi128_ps(mask)); }"},
    {"VSUB bcy vf", 0x4A231045u,
     "{ __m128 res = PS2_VSUB(ctx->vu0_vf[2], _mm_shuffle_ps(ctx->vu0_vf[3], ctx->vu0_vf[3], _MM_SHUFFLE(1,1,1,1))); __m128i mask = _mm_set_epi32(-1, 0, 0, 0); ctx->vu0_vf[1] = _mm_blendv_ps(ctx->vu0_vf[1], res, _mm_castsi128_ps(mask)); }"},
    {"VMADD bcz vf", 0x4BE3104Au,
     "{ __m128 mul_res = PS2_VMUL(ctx->vu0_vf[2], _mm_shuffle_ps(ctx->vu0_vf[3], ctx->vu0_vf[3], _MM_SHUFFLE(2,2,2,2))); __m128 res = PS2_VADD(ctx->vu0_acc, mul_res); __m128i mask = _mm_set_epi32(-1, -1, -1, -1); ctx->vu0_vf[1] = _mm_blendv_ps(ctx->vu0_vf[1], res, _mm_castsi128_ps(mask)); }"},
    {"VMSUB bcw vf", 0x4B23104Fu,
     "{ __m128 mul_res = PS2_VMUL(ctx->vu0_vf[2], _mm_shuffle_ps(ctx->vu0_vf[3], ctx->vu0_vf[3], _MM_SHUFFLE(3,3,3,3))); __m128 res = PS2_VSUB(ctx->vu0_acc, mul_res); __m128i mask = _mm_set_epi32(-1, 0, 0, -1); ctx->vu0_vf[1] = _mm_blendv_ps(ctx->vu0_vf[1], res, _mm_castsi128_ps(mask)); }"},
    {"VMAX bcx vf", 0x4AC31050u,
     "{ __m128 res = _mm_max_ps(ctx->vu0_vf[2], _mm_shuffle_ps(ctx->vu0_vf[3], ctx->vu0_vf[3], _MM_SHUFFLE(0,0,0,0))); __m128i mask = _mm_set_epi32(0, -1, -1, 0); ctx->vu0_vf[1] = _mm_blendv_ps(ctx->vu0_vf[1], res, _mm_castsi128_ps(mask)); }"},
    {"VMINI bcy vf", 0x4B031055u,
     "{ __m128 res = _mm_min_ps(ctx->vu0_vf[2], _mm_shuffle_ps(ctx->vu0_vf[3], ctx->vu0_vf[3], _MM_SHUFFLE(1,1,1,1))); __m128i mask = _mm_set_epi32(0, 0, 0, -1); ctx->vu0_vf[1] = _mm_blendv_ps(ctx->vu0_vf[1], res, _mm_castsi128_ps(mask)); }"},
    {"VMUL bcz vf", 0x4A83105Au,
     "{ __m128 res = PS2_VMUL(ctx->vu0_vf[2], _mm_shuffle_ps(ctx->vu0_vf[3], ctx->vu0_vf[3], _MM_SHUFFLE(2,2,2,2))); __m128i mask = _mm_set_epi32(0, 0, -1, 0); ctx->vu0_vf[1] = _mm_blendv_ps(ctx->vu0_vf[1], res, _mm_castsi128_ps(mask)); }"},
    {"VMUL Q vf", 0x4A43105Cu,
     "{ __m128 res = PS2_VMUL(ctx->vu0_vf[2], _mm_set1_ps(ctx->vu0_q)); __m128i mask = _mm_set_epi32(0, -1, 0, 0); ctx->vu0_vf[1] = _mm_blendv_ps(ctx->vu0_vf[1], res, _mm_castsi128_ps(mask)); }"},
    {"VMAX I vf", 0x4BC3105Du,
     "{ __m128 res = _mm_max_ps(ctx->vu0_vf[2], _mm_set1_ps(ctx->vu0_i)); __m128i mask = _mm_set_epi32(0, -1, -1, -1); ctx->vu0_vf[1] = _mm_blendv_ps(ctx->vu0_vf[1], res, _mm_castsi128_ps(mask)); }"},
    {"VMUL I vf", 0x4A23105Eu,
     "{ __m128 res = PS2_VMUL(ctx->vu0_vf[2], _mm_set1_ps(ctx->vu0_i)); __m128i mask = _mm_set_epi32(-1, 0, 0, 0); ctx->vu0_vf[1] = _mm_blendv_ps(ctx->vu0_vf[1], res, _mm_castsi128_ps(mask)); }"},
    {"VMINI I vf", 0x4BE3105Fu,
     "{ __m128 res = _mm_min_ps(ctx->vu0_vf[2], _mm_set1_ps(ctx->vu0_i)); __m128i mask = _mm_set_epi32(-1, -1, -1, -1); ctx->vu0_vf[1] = _mm_blendv_ps(ctx->vu0_vf[1], res, _mm_castsi128_ps(mask)); }"},
    {"VADD Q vf", 0x4B231060u,
     "{ __m128 res = PS2_VADD(ctx->vu0_vf[2], _mm_set1_ps(ctx->vu0_q)); __m128i mask = _mm_set_epi32(-1, 0, 0, -1); ctx->vu0_vf[1] = _mm_blendv_ps(ctx->vu0_vf[1], res, _mm_castsi128_ps(mask)); }"},
    {"VMADD Q vf", 0x4AC31061u,
     "{ __m128 mul_res = PS2_VMUL(ctx->vu0_vf[2], _mm_set1_ps(ctx->vu0_q)); __m128 res = PS2_VADD(ctx->vu0_acc, mul_res); __m128i mask = _mm_set_epi32(0, -1, -1, 0); ctx->vu0_vf[1] = _mm_blendv_ps(ctx->vu0_vf[1], res, _mm_castsi128_ps(mask)); }"},
    {"VADD I vf", 0x4B031062u,
     "{ __m128 res = PS2_VADD(ctx->vu0_vf[2], _mm_set1_ps(ctx->vu0_i)); __m128i mask = _mm_set_epi32(0, 0, 0, -1); ctx->vu0_vf[1] = _mm_blendv_ps(ctx->vu0_vf[1], res, _mm_castsi128_ps(mask)); }"},
    {"VMADD I vf", 0x4A831063u,
     "{ __m128 mul_res = PS2_VMUL(ctx->vu0_vf[2], _mm_set1_ps(ctx->vu0_i)); __m128 res = PS2_VADD(ctx->vu0_acc, mul_res); __m128i mask = _mm_set_epi32(0, 0, -1, 0); ctx->vu0_vf[1] = _mm_blendv_ps(ctx->vu0_vf[1], res, _mm_castsi128_ps(mask)); }"},
    {"VSUB Q vf", 0x4A431064u,
     "{ __m128 res = PS2_VSUB(ctx->vu0_vf[2], _mm_set1_ps(ctx->vu0_q)); __m128i mask = _mm_set_epi32(0, -1, 0, 0); ctx->vu0_vf[1] = _mm_blendv_ps(ctx->vu0_vf[1], res, _mm_castsi128_ps(mask)); }"},
    {"VMSUB Q vf", 0x4BC31065u,
     "{ __m128 mul_res = PS2_VMUL(ctx->vu0_vf[2], _mm_set1_ps(ctx->vu0_q)); __m128 res = PS2_VSUB(ctx->vu0_acc, mul_res); __m128i mask = _mm_set_epi32(0, -1, -1, -1); ctx->vu0_vf[1] = _mm_blendv_ps(ctx->vu0_vf[1], res, _mm_castsi128_ps(mask)); }"},
    {"VSUB I vf", 0x4A231066u,
     "{ __m128 res = PS2_VSUB(ctx->vu0_vf[2], _mm_set1_ps(ctx->vu0_i)); __m128i mask = _mm_set_epi32(-1, 0, 0, 0); ctx->vu0_vf[1] = _mm_blendv_ps(ctx->vu0_vf[1], res, _mm_castsi128_ps(mask)); }"},
    {"VMSUB I vf", 0x4BE31067u,
     "{ __m128 mul_res = PS2_VMUL(ctx->vu0_vf[2], _mm_set1_ps(ctx->vu0_i)); __m128 res = PS2_VSUB(ctx->vu0_acc, mul_res); __m128i mask = _mm_set_epi32(-1, -1, -1, -1); ctx->vu0_vf[1] = _mm_blendv_ps(ctx->vu0_vf[1], res, _mm_castsi128_ps(mask)); }"},
    {"VADD reg vf", 0x4B231068u,
     "{ __m128 res = PS2_VADD(ctx->vu0_vf[2], ctx->vu0_vf[3]); __m128i mask = _mm_set_epi32(-1, 0, 0, -1); ctx->vu0_vf[1] = PS2_VBLEND(ctx->vu0_vf[1], res, _mm_castsi128_ps(mask)); }"},
    {"VMADD reg vf", 0x4AC31069u,
     "{ __m128 mul_res = PS2_VMUL(ctx->vu0_vf[2], ctx->vu0_vf[3]); __m128 res = PS2_VADD(ctx->vu0_acc, mul_res); __m128i mask = _mm_set_epi32(0, -1, -1, 0); ctx->vu0_vf[1] = _mm_blendv_ps(ctx->vu0_vf[1], res, _mm_castsi128_ps(mask)); }"},
    {"VMUL reg vf", 0x4B03106Au,
     "{ __m128 res = PS2_VMUL(ctx->vu0_vf[2], ctx->vu0_vf[3]); __m128i mask = _mm_set_epi32(0, 0, 0, -1); ctx->vu0_vf[1] = PS2_VBLEND(ctx->vu0_vf[1], res, _mm_castsi128_ps(mask)); }"},
    {"VMAX reg vf", 0x4A83106Bu,
     "{ __m128 res = _mm_max_ps(ctx->vu0_vf[2], ctx->vu0_vf[3]); __m128i mask = _mm_set_epi32(0, 0, -1, 0); ctx->vu0_vf[1] = _mm_blendv_ps(ctx->vu0_vf[1], res, _mm_castsi128_ps(mask)); }"},
    {"VSUB reg vf", 0x4A43106Cu,
     "{ __m128 res = PS2_VSUB(ctx->vu0_vf[2], ctx->vu0_vf[3]); __m128i mask = _mm_set_epi32(0, -1, 0, 0); ctx->vu0_vf[1] = PS2_VBLEND(ctx->vu0_vf[1], res, _mm_castsi128_ps(mask)); }"},
    {"VMSUB reg vf", 0x4BC3106Du,
     "{ __m128 mul_res = PS2_VMUL(ctx->vu0_vf[2], ctx->vu0_vf[3]); __m128 res = PS2_VSUB(ctx->vu0_acc, mul_res); __m128i mask = _mm_set_epi32(0, -1, -1, -1); ctx->vu0_vf[1] = _mm_blendv_ps(ctx->vu0_vf[1], res, _mm_castsi128_ps(mask)); }"},
    {"VMINI reg vf", 0x4A23106Fu,
     "{ __m128 res = _mm_min_ps(ctx->vu0_vf[2], ctx->vu0_vf[3]); __m128i mask = _mm_set_epi32(-1, 0, 0, 0); ctx->vu0_vf[1] = _mm_blendv_ps(ctx->vu0_vf[1], res, _mm_castsi128_ps(mask)); }"},
    {"VADDA bcw acc", 0x4A25203Fu,
     "{ __m128 res = PS2_VADD(ctx->vu0_vf[4], _mm_shuffle_ps(ctx->vu0_vf[5], ctx->vu0_vf[5], _MM_SHUFFLE(3,3,3,3))); ctx->vu0_acc = _mm_blendv_ps(ctx->vu0_acc, res, _mm_castsi128_ps(_mm_set_epi32(-1, 0, 0, 0))); }"},
    {"VSUBA bcx acc", 0x4AC5207Cu,
     "{ __m128 res = PS2_VSUB(ctx->vu0_vf[4], _mm_shuffle_ps(ctx->vu0_vf[5], ctx->vu0_vf[5], _MM_SHUFFLE(0,0,0,0))); ctx->vu0_acc = _mm_blendv_ps(ctx->vu0_acc, res, _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, 0))); }"},
    {"VMADDA bcy acc", 0x4BC520BDu,
     "{ __m128 mul_res = PS2_VMUL(ctx->vu0_vf[4], _mm_shuffle_ps(ctx->vu0_vf[5], ctx->vu0_vf[5], _MM_SHUFFLE(1,1,1,1))); __m128 res = PS2_VADD(ctx->vu0_acc, mul_res); ctx->vu0_acc = _mm_blendv_ps(ctx->vu0_acc, res, _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1))); }"},
    {"VMSUBA bcz acc", 0x4B0520FEu,
     "{ __m128 mul_res = PS2_VMUL(ctx->vu0_vf[4], _mm_shuffle_ps(ctx->vu0_vf[5], ctx->vu0_vf[5], _MM_SHUFFLE(2,2,2,2))); __m128 res = PS2_VSUB(ctx->vu0_acc, mul_res); ctx->vu0_acc = _mm_blendv_ps(ctx->vu0_acc, res, _mm_castsi128_ps(_mm_set_epi32(0, 0, 0, -1))); }"},
    {"VMULA bcw acc", 0x4B2521BFu,
     "{ __m128 res = PS2_VMUL(ctx->vu0_vf[4], _mm_shuffle_ps(ctx->vu0_vf[5], ctx->vu0_vf[5], _MM_SHUFFLE(3,3,3,3))); ctx->vu0_acc = _mm_blendv_ps(ctx->vu0_acc, res, _mm_castsi128_ps(_mm_set_epi32(-1, 0, 0, -1))); }"},
    {"VMULA Q acc", 0x4BE521FCu,
     "{ __m128 res = PS2_VMUL(ctx->vu0_vf[4], _mm_set1_ps(ctx->vu0_q)); ctx->vu0_acc = _mm_blendv_ps(ctx->vu0_acc, res, _mm_castsi128_ps(_mm_set_epi32(-1, -1, -1, -1))); }"},
    {"VMULA I acc", 0x4A2521FEu,
     "{ __m128 res = PS2_VMUL(ctx->vu0_vf[4], _mm_set1_ps(ctx->vu0_i)); ctx->vu0_acc = _mm_blendv_ps(ctx->vu0_acc, res, _mm_castsi128_ps(_mm_set_epi32(-1, 0, 0, 0))); }"},
    {"VADDA Q acc", 0x4AC5223Cu,
     "{ __m128 res = PS2_VADD(ctx->vu0_vf[4], _mm_set1_ps(ctx->vu0_q)); ctx->vu0_acc = _mm_blendv_ps(ctx->vu0_acc, res, _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, 0))); }"},
    {"VMADDA Q acc", 0x4BC5223Du,
     "{ __m128 mul_res = PS2_VMUL(ctx->vu0_vf[4], _mm_set1_ps(ctx->vu0_q)); __m128 res = PS2_VADD(ctx->vu0_acc, mul_res); ctx->vu0_acc = _mm_blendv_ps(ctx->vu0_acc, res, _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1))); }"},
    {"VADDA I acc", 0x4B05223Eu,
     "{ __m128 res = PS2_VADD(ctx->vu0_vf[4], _mm_set1_ps(ctx->vu0_i)); ctx->vu0_acc = _mm_blendv_ps(ctx->vu0_acc, res, _mm_castsi128_ps(_mm_set_epi32(0, 0, 0, -1))); }"},
    {"VMADDA I acc", 0x4B25223Fu,
     "{ __m128 mul_res = PS2_VMUL(ctx->vu0_vf[4], _mm_set1_ps(ctx->vu0_i)); __m128 res = PS2_VADD(ctx->vu0_acc, mul_res); ctx->vu0_acc = _mm_blendv_ps(ctx->vu0_acc, res, _mm_castsi128_ps(_mm_set_epi32(-1, 0, 0, -1))); }"},
    {"VSUBA Q acc", 0x4BE5227Cu,
     "{ __m128 res = PS2_VSUB(ctx->vu0_vf[4], _mm_set1_ps(ctx->vu0_q)); ctx->vu0_acc = _mm_blendv_ps(ctx->vu0_acc, res, _mm_castsi128_ps(_mm_set_epi32(-1, -1, -1, -1))); }"},
    {"VMSUBA Q acc", 0x4A25227Du,
     "{ __m128 mul_res = PS2_VMUL(ctx->vu0_vf[4], _mm_set1_ps(ctx->vu0_q)); __m128 res = PS2_VSUB(ctx->vu0_acc, mul_res); ctx->vu0_acc = _mm_blendv_ps(ctx->vu0_acc, res, _mm_castsi128_ps(_mm_set_epi32(-1, 0, 0, 0))); }"},
    {"VSUBA I acc", 0x4AC5227Eu,
     "{ __m128 res = PS2_VSUB(ctx->vu0_vf[4], _mm_set1_ps(ctx->vu0_i)); ctx->vu0_acc = _mm_blendv_ps(ctx->vu0_acc, res, _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, 0))); }"},
    {"VMSUBA I acc", 0x4BC5227Fu,
     "{ __m128 mul_res = PS2_VMUL(ctx->vu0_vf[4], _mm_set1_ps(ctx->vu0_i)); __m128 res = PS2_VSUB(ctx->vu0_acc, mul_res); ctx->vu0_acc = _mm_blendv_ps(ctx->vu0_acc, res, _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1))); }"},
    {"VADDA reg acc", 0x4B0522BCu,
     "{ __m128 res = PS2_VADD(ctx->vu0_vf[4], ctx->vu0_vf[5]); ctx->vu0_acc = _mm_blendv_ps(ctx->vu0_acc, res, _mm_castsi128_ps(_mm_set_epi32(0, 0, 0, -1))); }"},
    {"VMADDA reg acc", 0x4B2522BDu,
     "{ __m128 mul_res = PS2_VMUL(ctx->vu0_vf[4], ctx->vu0_vf[5]); __m128 res = PS2_VADD(ctx->vu0_acc, mul_res); ctx->vu0_acc = _mm_blendv_ps(ctx->vu0_acc, res, _mm_castsi128_ps(_mm_set_epi32(-1, 0, 0, -1))); }"},
    {"VMULA reg acc", 0x4BE522BEu,
     "{ __m128 res = PS2_VMUL(ctx->vu0_vf[4], ctx->vu0_vf[5]); ctx->vu0_acc = _mm_blendv_ps(ctx->vu0_acc, res, _mm_castsi128_ps(_mm_set_epi32(-1, -1, -1, -1))); }"},
    {"VSUBA reg acc", 0x4A2522FCu,
     "{ __m128 res = PS2_VSUB(ctx->vu0_vf[4], ctx->vu0_vf[5]); ctx->vu0_acc = _mm_blendv_ps(ctx->vu0_acc, res, _mm_castsi128_ps(_mm_set_epi32(-1, 0, 0, 0))); }"},
    {"VMSUBA reg acc", 0x4AC522FDu,
     "{ __m128 mul_res = PS2_VMUL(ctx->vu0_vf[4], ctx->vu0_vf[5]); __m128 res = PS2_VSUB(ctx->vu0_acc, mul_res); ctx->vu0_acc = _mm_blendv_ps(ctx->vu0_acc, res, _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, 0))); }"},
    {"VOPMSUB", 0x4BCC5AAEu,
     "{ __m128 fs_yzx = _mm_shuffle_ps(ctx->vu0_vf[11], ctx->vu0_vf[11], _MM_SHUFFLE(3,0,2,1)); __m128 ft_zxy = _mm_shuffle_ps(ctx->vu0_vf[12], ctx->vu0_vf[12], _MM_SHUFFLE(3,1,0,2)); __m128 mul_res = PS2_VMUL(fs_yzx, ft_zxy); __m128 res = PS2_VSUB(ctx->vu0_acc, mul_res); __m128i mask = _mm_set_epi32(0, -1, -1, -1); ctx->vu0_vf[10] = _mm_blendv_ps(ctx->vu0_vf[10], res, _mm_castsi128_ps(mask)); }"},
    {"VOPMULA", 0x4BCC5AFEu,
     "{ __m128 fs_yzx = _mm_shuffle_ps(ctx->vu0_vf[11], ctx->vu0_vf[11], _MM_SHUFFLE(3,0,2,1)); __m128 ft_zxy = _mm_shuffle_ps(ctx->vu0_vf[12], ctx->vu0_vf[12], _MM_SHUFFLE(3,1,0,2)); __m128 res = PS2_VMUL(fs_yzx, ft_zxy); ctx->vu0_acc = _mm_blendv_ps(ctx->vu0_acc, res, _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1))); }"},
    {"VIADD", 0x4A031070u,
     "ctx->vi[1] = ctx->vi[2] + ctx->vi[3];"},
    {"VISUB", 0x4A031071u,
     "ctx->vi[1] = ctx->vi[2] - ctx->vi[3];"},
    {"VIAND", 0x4A031074u,
     "ctx->vi[1] = ctx->vi[2] & ctx->vi[3];"},
    {"VIOR", 0x4A031075u,
     "ctx->vi[1] = ctx->vi[2] | ctx->vi[3];"},
    {"VIADDI -3", 0x4A031772u,
     "ctx->vi[3] = ctx->vi[2] + -3;"},
    {"VIADDI 15", 0x4A0313F2u,
     "ctx->vi[3] = ctx->vi[2] + 15;"},
    {"VCALLMS", 0x4A078D78u,
     "{     ctx->vu0_tpc = 0x1A8;     runtime->executeVU0Microprogram(rdram, ctx, 0x1A8); }"},
    {"VCALLMSR", 0x4A000039u,
     "{     uint16_t instr_index = ctx->vu0_cmsar0 & 0x1FF;     uint32_t target_byte_addr = (uint32_t)instr_index << 3;     ctx->vu0_pc = target_byte_addr;     runtime->vu0StartMicroProgram(rdram, ctx, target_byte_addr); }"},
    {"VITOF0", 0x4AE6413Cu,
     "{ __m128i src = _mm_castps_si128(ctx->vu0_vf[8]); __m128 res = _mm_cvtepi32_ps(src); res = _mm_mul_ps(res, _mm_set1_ps(1.0f)); __m128i mask = _mm_set_epi32(-1, -1, -1, 0); ctx->vu0_vf[6] = _mm_blendv_ps(ctx->vu0_vf[6], res, _mm_castsi128_ps(mask)); }"},
    {"VFTOI0", 0x4B66417Cu,
     "{ __m128 src = ctx->vu0_vf[8]; src = _mm_mul_ps(src, _mm_set1_ps(1.0f)); __m128i res_i = _mm_cvttps_epi32(src); __m128 res = _mm_castsi128_ps(res_i); __m128i mask = _mm_set_epi32(-1, -1, 0, -1); ctx->vu0_vf[6] = _mm_blendv_ps(ctx->vu0_vf[6], res, _mm_castsi128_ps(mask)); }"},
    {"VITOF4", 0x4AE6413Du,
     "{ __m128i src = _mm_castps_si128(ctx->vu0_vf[8]); __m128 res = _mm_cvtepi32_ps(src); res = _mm_mul_ps(res, _mm_set1_ps(0.0625f)); __m128i mask = _mm_set_epi32(-1, -1, -1, 0); ctx->vu0_vf[6] = _mm_blendv_ps(ctx->vu0_vf[6], res, _mm_castsi128_ps(mask)); }"},
    {"VFTOI4", 0x4B66417Du,
     "{ __m128 src = ctx->vu0_vf[8]; src = _mm_mul_ps(src, _mm_set1_ps(16.0f)); __m128i res_i = _mm_cvttps_epi32(src); __m128 res = _mm_castsi128_ps(res_i); __m128i mask = _mm_set_epi32(-1, -1, 0, -1); ctx->vu0_vf[6] = _mm_blendv_ps(ctx->vu0_vf[6], res, _mm_castsi128_ps(mask)); }"},
    {"VITOF12", 0x4AE6413Eu,
     "{ __m128i src = _mm_castps_si128(ctx->vu0_vf[8]); __m128 res = _mm_cvtepi32_ps(src); res = _mm_mul_ps(res, _mm_set1_ps(0.000244140625f)); __m128i mask = _mm_set_epi32(-1, -1, -1, 0); ctx->vu0_vf[6] = _mm_blendv_ps(ctx->vu0_vf[6], res, _mm_castsi128_ps(mask)); }"},
    {"VFTOI12", 0x4B66417Eu,
     "{ __m128 src = ctx->vu0_vf[8]; src = _mm_mul_ps(src, _mm_set1_ps(4096.0f)); __m128i res_i = _mm_cvttps_epi32(src); __m128 res = _mm_castsi128_ps(res_i); __m128i mask = _mm_set_epi32(-1, -1, 0, -1); ctx->vu0_vf[6] = _mm_blendv_ps(ctx->vu0_vf[6], res, _mm_castsi128_ps(mask)); }"},
    {"VITOF15", 0x4AE6413Fu,
     "{ __m128i src = _mm_castps_si128(ctx->vu0_vf[8]); __m128 res = _mm_cvtepi32_ps(src); res = _mm_mul_ps(res, _mm_set1_ps(3.05175781e-05f)); __m128i mask = _mm_set_epi32(-1, -1, -1, 0); ctx->vu0_vf[6] = _mm_blendv_ps(ctx->vu0_vf[6], res, _mm_castsi128_ps(mask)); }"},
    {"VFTOI15", 0x4B66417Fu,
     "{ __m128 src = ctx->vu0_vf[8]; src = _mm_mul_ps(src, _mm_set1_ps(32768.0f)); __m128i res_i = _mm_cvttps_epi32(src); __m128 res = _mm_castsi128_ps(res_i); __m128i mask = _mm_set_epi32(-1, -1, 0, -1); ctx->vu0_vf[6] = _mm_blendv_ps(ctx->vu0_vf[6], res, _mm_castsi128_ps(mask)); }"},
    {"VABS", 0x4BA641FDu,
     "{ __m128 res = _mm_and_ps(ctx->vu0_vf[8], _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF))); __m128i mask = _mm_set_epi32(-1, 0, -1, -1); ctx->vu0_vf[6] = _mm_blendv_ps(ctx->vu0_vf[6], res, _mm_castsi128_ps(mask)); }"},
    {"VMOVE", 0x4A66433Cu,
     "{ __m128i mask = _mm_set_epi32(-1, -1, 0, 0); ctx->vu0_vf[6] = _mm_blendv_ps(ctx->vu0_vf[6], ctx->vu0_vf[8], _mm_castsi128_ps(mask)); }"},
    {"VMR32", 0x4BE6433Du,
     "{ __m128 res = _mm_shuffle_ps(ctx->vu0_vf[8], ctx->vu0_vf[8], _MM_SHUFFLE(0,3,2,1)); __m128i mask = _mm_set_epi32(-1, -1, -1, -1); ctx->vu0_vf[6] = _mm_blendv_ps(ctx->vu0_vf[6], res, _mm_castsi128_ps(mask)); }"},
    {"VCLIPw", 0x4BC641FFu,
     "{ __m128 fs = ctx->vu0_vf[8]; __m128 ft = _mm_shuffle_ps(ctx->vu0_vf[6], ctx->vu0_vf[6], _MM_SHUFFLE(3,3,3,3)); __m128 neg_ft = _mm_xor_ps(ft, _mm_castsi128_ps(_mm_set1_epi32(0x80000000))); __m128 gt = _mm_cmpgt_ps(fs, ft); __m128 lt = _mm_cmplt_ps(fs, neg_ft); uint32_t gt_mask = (uint32_t)_mm_movemask_ps(gt); uint32_t lt_mask = (uint32_t)_mm_movemask_ps(lt); uint32_t flags = ((lt_mask & 0x1) << 0) | ((gt_mask & 0x1) << 1) | ((lt_mask & 0x2) << 1) | ((gt_mask & 0x2) << 2) | ((lt_mask & 0x4) << 2) | ((gt_mask & 0x4) << 3); ctx->vu0_clip_flags = ((ctx->vu0_clip_flags << 6) | (flags & 0x3F)) & 0xFFFFFF; }"},
    {"VNOP", 0x4A0002FFu,
     "// NOP operation, no action needed for VU0"},
    {"VWAITQ", 0x4A0003BFu,
     "// VWAITQ (Q already resolved in this runtime)"},
    {"VLQI", 0x4AA3137Cu,
     "{ uint32_t addr = ((uint32_t)(ctx->vi[2] & 0x3FF)) << 4; __m128 res = _mm_castsi128_ps(READ128(addr)); __m128i mask = _mm_set_epi32(-1, 0, -1, 0); ctx->vu0_vf[3] = _mm_blendv_ps(ctx->vu0_vf[3], res, _mm_castsi128_ps(mask)); ctx->vi[2] = (ctx->vi[2] + 1) & 0x3FF; }"},
    {"VLQD", 0x4AA3137Eu,
     "{ ctx->vi[2] = (ctx->vi[2] - 1) & 0x3FF; uint32_t addr = ((uint32_t)(ctx->vi[2] & 0x3FF)) << 4; __m128 res = _mm_castsi128_ps(READ128(addr)); __m128i mask = _mm_set_epi32(-1, 0, -1, 0); ctx->vu0_vf[3] = _mm_blendv_ps(ctx->vu0_vf[3], res, _mm_castsi128_ps(mask)); }"},
    {"VSQI", 0x4B43137Du,
     "{ uint32_t addr = ((uint32_t)(ctx->vi[3] & 0x3FF)) << 4; __m128i old_val = READ128(addr); __m128 res = _mm_blendv_ps(_mm_castsi128_ps(old_val), ctx->vu0_vf[2], _mm_castsi128_ps(_mm_set_epi32(0, -1, 0, -1))); WRITE128(addr, _mm_castps_si128(res)); ctx->vi[3] = (ctx->vi[3] + 1) & 0x3FF; }"},
    {"VSQD", 0x4B43137Fu,
     "{ ctx->vi[3] = (ctx->vi[3] - 1) & 0x3FF; uint32_t addr = ((uint32_t)(ctx->vi[3] & 0x3FF)) << 4; __m128i old_val = READ128(addr); __m128 res = _mm_blendv_ps(_mm_castsi128_ps(old_val), ctx->vu0_vf[2], _mm_castsi128_ps(_mm_set_epi32(0, -1, 0, -1))); WRITE128(addr, _mm_castps_si128(res)); }"},
    {"VILWR.y", 0x4A8313FEu,
     "{ uint32_t addr = (uint32_t)(ctx->vi[2] << 2) & 0x3FFC; ctx->vi[3] = static_cast<uint16_t>(READ32(addr)); }"},
    {"VISWR.w", 0x4A2313FFu,
     "{ uint32_t addr = (uint32_t)(ctx->vi[2] << 2) & 0x3FFC; WRITE32(addr, (uint32_t)ctx->vi[3]); }"},
    {"VDIV", 0x4AC313BCu,
     "{ float fs = _mm_cvtss_f32(_mm_shuffle_ps(ctx->vu0_vf[2], ctx->vu0_vf[2], _MM_SHUFFLE(0,0,0,2))); float ft = _mm_cvtss_f32(_mm_shuffle_ps(ctx->vu0_vf[3], ctx->vu0_vf[3], _MM_SHUFFLE(0,0,0,1))); ctx->vu0_q = (ft != 0.0f) ? (fs / ft) : 0.0f; }"},
    {"VSQRT", 0x4B8303BDu,
     "{ float ft = _mm_cvtss_f32(_mm_shuffle_ps(ctx->vu0_vf[3], ctx->vu0_vf[3], _MM_SHUFFLE(0,0,0,3))); ctx->vu0_q = sqrtf(std::max(0.0f, ft)); }"},
    {"VRSQRT", 0x4A6313BEu,
     "{ float fs = _mm_cvtss_f32(_mm_shuffle_ps(ctx->vu0_vf[2], ctx->vu0_vf[2], _MM_SHUFFLE(0,0,0,3))); float ft = _mm_cvtss_f32(_mm_shuffle_ps(ctx->vu0_vf[3], ctx->vu0_vf[3], _MM_SHUFFLE(0,0,0,0))); ctx->vu0_q = (ft > 0.0f) ? (fs / sqrtf(ft)) : 0.0f; }"},
    {"VMTIR", 0x4A244BFCu,
     "{ uint32_t bits; float src = _mm_cvtss_f32(_mm_shuffle_ps(ctx->vu0_vf[9], ctx->vu0_vf[9], _MM_SHUFFLE(0,0,0,1))); std::memcpy(&bits, &src, sizeof(bits)); ctx->vi[4] = (uint16_t)(bits & 0xFFFF); }"},
    {"VMFIR", 0x4AC923FDu,
     "{ uint32_t tmp = (uint32_t)(int32_t)(int16_t)ctx->vi[4]; float val; std::memcpy(&val, &tmp, sizeof(val)); __m128 res = _mm_set1_ps(val); __m128i mask = _mm_set_epi32(0, -1, -1, 0); ctx->vu0_vf[9] = _mm_blendv_ps(ctx->vu0_vf[9], res, _mm_castsi128_ps(mask)); }"},
    {"VRNEXT", 0x4BE0043Cu,
     "{\n    uint32_t r_vals[4];\n    _mm_storeu_si128((__m128i*)r_vals, _mm_castps_si128(ctx->vu0_r));\n\n    // Simple LFSR-based random number generation (PS2-like behavior)\n    uint32_t feedback = r_vals[0] ^ (r_vals[0] << 13) ^ (r_vals[1] >> 19) ^ (r_vals[2] << 7);\n    r_vals[0] = r_vals[1];\n    r_vals[1] = r_vals[2];\n    r_vals[2] = r_vals[3];\n    r_vals[3] = feedback;\n\n    ctx->vu0_r = _mm_castsi128_ps(_mm_loadu_si128((__m128i*)r_vals));\n}"},
    {"VRGET", 0x4B27043Du,
     "{ __m128 res = ctx->vu0_r; __m128i mask = _mm_set_epi32(-1, 0, 0, -1); ctx->vu0_vf[7] = _mm_blendv_ps(ctx->vu0_vf[7], res, _mm_castsi128_ps(mask)); }"},
    {"VRINIT", 0x4A60543Eu,
     "{\n    float src = _mm_cvtss_f32(_mm_shuffle_ps(ctx->vu0_vf[10], ctx->vu0_vf[10], _MM_SHUFFLE(0,0,0,3)));\n    uint32_t seed; std::memcpy(&seed, &src, sizeof(seed));\n\n    // PS2 uses a specific LFSR initialization pattern\n    if (seed == 0) seed = 1;\n\n    uint32_t r0 = seed;\n    uint32_t r1 = seed * 0x41C64E6D + 0x3039;\n    uint32_t r2 = r1 * 0x41C64E6D + 0x3039;\n    uint32_t r3 = r2 * 0x41C64E6D + 0x3039;\n\n    ctx->vu0_r = _mm_castsi128_ps(_mm_set_epi32(r3, r2, r1, r0));\n}"},
    {"VRXOR", 0x4A40543Fu,
     "{\n    float src = _mm_cvtss_f32(_mm_shuffle_ps(ctx->vu0_vf[10], ctx->vu0_vf[10], _MM_SHUFFLE(0,0,0,2)));\n    uint32_t src_bits; std::memcpy(&src_bits, &src, sizeof(src_bits));\n    __m128i r_current = _mm_castps_si128(ctx->vu0_r);\n    __m128i fs_data = _mm_set1_epi32((int)src_bits);\n\n    // XOR the current random value with the data from the VU vector register\n    __m128i xored = _mm_xor_si128(r_current, fs_data);\n\n    // Apply a simple mixing function similar to PS2's LFSR\n    __m128i mixed = _mm_xor_si128(xored, _mm_slli_epi32(xored, 7));\n    mixed = _mm_xor_si128(mixed, _mm_srli_epi32(mixed, 9));\n\n    ctx->vu0_r = _mm_castsi128_ps(mixed);\n}"},
    // The worked examples.
    {"VMADDy example", 0x4BC31049u,
     "{ __m128 mul_res = PS2_VMUL(ctx->vu0_vf[2], _mm_shuffle_ps(ctx->vu0_vf[3], ctx->vu0_vf[3], _MM_SHUFFLE(1,1,1,1))); __m128 res = PS2_VADD(ctx->vu0_acc, mul_res); __m128i mask = _mm_set_epi32(0, -1, -1, -1); ctx->vu0_vf[1] = _mm_blendv_ps(ctx->vu0_vf[1], res, _mm_castsi128_ps(mask)); }"},
    {"VMADDAx example", 0x4B2520BCu,
     "{ __m128 mul_res = PS2_VMUL(ctx->vu0_vf[4], _mm_shuffle_ps(ctx->vu0_vf[5], ctx->vu0_vf[5], _MM_SHUFFLE(0,0,0,0))); __m128 res = PS2_VADD(ctx->vu0_acc, mul_res); ctx->vu0_acc = _mm_blendv_ps(ctx->vu0_acc, res, _mm_castsi128_ps(_mm_set_epi32(-1, 0, 0, -1))); }"},
    {"VADD w only example", 0x4A231068u,
     "{ __m128 res = PS2_VADD(ctx->vu0_vf[2], ctx->vu0_vf[3]); __m128i mask = _mm_set_epi32(-1, 0, 0, 0); ctx->vu0_vf[1] = PS2_VBLEND(ctx->vu0_vf[1], res, _mm_castsi128_ps(mask)); }"},
};

// Builds a Special1 word from its fields. The mask counts x as 8, y as 4, z as 2 and w as 1.
// Functions from 0x3C to 0x3F are not usable here, since those values of the low six bits lead to
// the Special2 table instead.
uint32_t special1Word(uint32_t dest, uint32_t ft, uint32_t fs, uint32_t fd, uint32_t function) {
    // The constant holds opcode 18 in the top six bits and sets bit 25, so the five-bit format
    // becomes 16 plus the mask. The fields are not cut to size: a register must stay below 32 and
    // the mask below 16. Arguments (0, 19, 18, 17, 0x30) give 0x4A139470.
    return 0x4A000000u | dest << 21 | ft << 16 | fs << 11 | fd << 6 | function;
}
// Builds a Special2 word. The code has seven bits and must stay below 0x80, or its upper part
// would run into the fs field. These forms have no fd of their own, because the code occupies its
// place.
uint32_t special2Word(uint32_t dest, uint32_t ft, uint32_t fs, uint32_t code) {
    // Code 0x3E splits into 15 and 2: 15 << 6 is 0x3C0, and 0x3C | 2 is 0x3E, so the low bits are
    // 0x3FE. The VILWR.y row ends in the same bits, with fs 2 adding the 0x1000 above them.
    return 0x4A000000u | dest << 21 | ft << 16 | fs << 11 | (code >> 2) << 6 | 0x3C | (code & 3);
}

// The comparison is exact down to spaces and line breaks, so a deliberate change to the emitted
// text needs its row changed as well. Mask arguments in the rows run from w to x, because
// _mm_set_epi32 takes the highest lane first: the VADD bcx word has mask 14, which is x, y and z,
// and its text has (0, -1, -1, -1). A broadcast repeats one lane number in _MM_SHUFFLE, from 0 for
// x to 3 for w.
TEST(Vu0TranslatorGolden, EveryFormGivesItsText) {
    Diagnostics diagnostics;
    // One generator translates all the rows in turn, so anything it wrongly kept from one
    // instruction to the next could show up as a differing text in a later row.
    CodeGenerator generator({}, nullptr);
    // The generator is given a pointer. The collector is declared before it and is therefore
    // destroyed after it, so the pointer stays valid as long as the generator exists.
    generator.setDiagnostics(&diagnostics);
    for (const GoldenRow& row : kRows) {
        // The rows share the same assertion lines, so without the row name a failure would not
        // tell which form broke.
        SCOPED_TRACE(row.name);
        const Instruction i = decoded(row.raw);
        // Opcode 18 is COP2. A mistyped word with another opcode would reach a different
        // translator and make the text comparison meaningless, so this check stops the whole test
        // instead of going on to the next row.
        ASSERT_EQ(i.opcode, 18u);
        // A mismatch here is recorded and the loop continues, so one run lists all the differing
        // rows. As an example of derived text, the VCALLMS word 0x4A078D78 carries index 0x1E35;
        // its low nine bits are 0x35, and times 8 that is the 0x1A8 in the row.
        EXPECT_EQ(generator.translateInstruction(i), row.expected);
    }
    // Comments for unimplemented and read-only registers are not reports.
    EXPECT_EQ(diagnostics.counters().unhandledInstructions, 0u);
    // The counter above covers only unhandled instructions. The empty event list also rules out
    // reports of other kinds. Both are looked at once after the loop, so they speak for the rows
    // as a whole.
    EXPECT_TRUE(diagnostics.events().empty());
}

// The context holds 16 VI registers; 5-bit fields above 15 must not index past them.
TEST(Vu0TranslatorGolden, IntegerRegisterFieldsStayInsideTheSixteenRegisters) {
    // No diagnostics are attached in this test, since it looks only at the register numbers in the
    // text.
    CodeGenerator generator({}, nullptr);
    // Each field is reduced to its low four bits: ft 19 becomes 3, fs 18 becomes 2 and fd 17
    // becomes 1. The text is therefore the same as that of the VIADD row, which uses 3, 2 and 1
    // directly.
    EXPECT_EQ(generator.translateInstruction(decoded(special1Word(0, 19, 18, 17, 0x30))),
              "ctx->vi[1] = ctx->vi[2] + ctx->vi[3];");
    // For VIADDI the destination is ft and the fd field is a number, not a register. The registers
    // 20 and 21 become 4 and 5, while the immediate 1 is written as it is.
    EXPECT_EQ(generator.translateInstruction(decoded(special1Word(0, 20, 21, 1, 0x32))), "ctx->vi[4] = ctx->vi[5] + 1;");
    // Here both fields are integer registers: fs 23 becomes the address register 7 and ft 22
    // becomes the destination 6.
    EXPECT_EQ(generator.translateInstruction(decoded(special2Word(8, 22, 23, 0x3E))),
              "{ uint32_t addr = (uint32_t)(ctx->vi[7] << 2) & 0x3FFC; ctx->vi[6] = static_cast<uint16_t>(READ32(addr)); }");
    // The four mask bits act as field selectors in this form. The value 8 has 0 in its low two
    // bits, so the source is the x field of vf1.
    const std::string vmtir = generator.translateInstruction(decoded(special2Word(8, 31, 1, 0x3C)));
    // Only the integer destination matters here, so a fragment is enough: ft 31 becomes 15, the
    // highest register the context has. The whole text of this form is checked by the VMTIR row.
    EXPECT_NE(vmtir.find("ctx->vi[15] = (uint16_t)(bits & 0xFFFF);"), std::string::npos) << vmtir;
    // The roles are reversed compared with VMTIR: fs is the integer source and ft the vector
    // destination, so it is 30 that must be reduced, to 14.
    const std::string vmfir = generator.translateInstruction(decoded(special2Word(0xF, 2, 30, 0x3D)));
    EXPECT_NE(vmfir.find("(int16_t)ctx->vi[14];"), std::string::npos) << vmfir;
    // VSQI mixes both kinds of register: ft 24 is the integer address register and fs 5 is the
    // vector to store.
    const std::string vsqi = generator.translateInstruction(decoded(special2Word(0xF, 24, 5, 0x35)));
    // The reduced number 8 must appear on both sides of the step. Reading one register and writing
    // another would lose the increment.
    EXPECT_NE(vsqi.find("ctx->vi[8] = (ctx->vi[8] + 1) & 0x3FF;"), std::string::npos) << vsqi;
    // The stored vector comes from fs with its number 5 unchanged, and mask 15 selects the four
    // fields, so none of the old memory value is kept.
    EXPECT_NE(vsqi.find("ctx->vu0_vf[5], _mm_castsi128_ps(_mm_set_epi32(-1, -1, -1, -1))"), std::string::npos) << vsqi;
}

// Every value of a selector: exactly the listed ones reach the unhandled path, with the selector
// in the message and one event each carrying the address and the raw word.
void expectUnhandledExactly(const char* what, uint32_t count, const std::set<uint32_t>& unhandled,
                            uint32_t (*word)(uint32_t), const char* message) {
    // Three sweeps share these assertions, so the trace says which table a failure belongs to.
    SCOPED_TRACE(what);
    // Each sweep has its own collector, so the totals at the end count the events of this sweep
    // alone.
    Diagnostics diagnostics;
    CodeGenerator generator({}, nullptr);
    generator.setDiagnostics(&diagnostics);
    // count is exclusive, and the values go upward. The comparison of events after the loop relies
    // on that order.
    for (uint32_t value = 0; value < count; ++value) {
        // word is a plain function pointer, which is why the callers pass lambdas without
        // captures. It puts the selector into an otherwise fixed instruction, so only the selector
        // changes from step to step.
        const uint32_t raw = word(value);
        const std::string text = generator.translateInstruction(decoded(raw));
        if (unhandled.count(value)) {
            // The selector is formatted into the message first, and the outer format then adds the
            // address and the raw word. fmt::runtime is needed because the message is a parameter
            // and not a constant that fmt can check during compilation. Special1 function 0x33
            // gives the word 0x4BE31073 and a text ending in "function: 0x33 at 0x100000
            // raw=0x4BE31073" inside the throw.
            EXPECT_EQ(text, fmt::format("throw std::runtime_error(\"{} at 0x100000 raw=0x{:08X}\");",
                                        fmt::format(fmt::runtime(message), value), raw));
        } else {
            // This is the other half of the word exactly in the name: a value missing from the set
            // must translate without a throw anywhere in its text. Without it a lost rule would be
            // noticed only through the event count.
            EXPECT_EQ(text.find("throw"), std::string::npos) << value << ": " << text;
            // Instructions that do nothing still have to leave a trace. VNOP and VWAITQ, for
            // example, translate to a comment line and not to an empty string.
            EXPECT_FALSE(text.empty()) << value;
        }
    }
    const auto events = diagnostics.events();
    // This must end the function on failure. The loop below advances through the set once per
    // event, so a surplus event would make it read past the end of the set.
    ASSERT_EQ(events.size(), unhandled.size());
    // The counter is kept apart from the event list, so it is checked on its own.
    EXPECT_EQ(diagnostics.counters().unhandledInstructions, unhandled.size());
    // A std::set iterates in ascending order, the same order in which the loop met the values. The
    // first event therefore belongs to the smallest unhandled value, and so on.
    auto value = unhandled.begin();
    for (const DiagnosticEvent& event : events) {
        EXPECT_EQ(event.category, "unhandled-instruction");
        EXPECT_EQ(event.severity, DiagnosticSeverity::Error);
        // The flag is checked together with the address, because the number alone would not say
        // whether the event was given one.
        EXPECT_TRUE(event.hasAddress);
        EXPECT_EQ(event.address, kAddress);
        // The event message differs from the generated throw: it has no "at" part, since the
        // address has its own field, and the raw word is written by toHexString. The selector part
        // is the same in both.
        EXPECT_EQ(event.message, fmt::format("{} raw={}", fmt::format(fmt::runtime(message), *value),
                                             toHexString(word(*value))));
        // Moves on to the next expected value, in step with the events.
        ++value;
    }
}

TEST(Vu0TranslatorGolden, UnhandledSelectorsAreExactlyTheUnlistedOnes) {
    std::set<uint32_t> formats;
    // Only formats below 16 can be missing, as those from 16 up are macro operations. Of the lower
    // ones the four moves, 1, 2, 5 and 6, and the branch format 8 have rules, which leaves eleven:
    // 0, 3, 4, 7 and 9 to 15.
    for (uint32_t rs = 0; rs < 16; ++rs)
        if (rs != 1 && rs != 2 && rs != 5 && rs != 6 && rs != 8) formats.insert(rs);
    // The sweep still covers all 32 formats. From 16 up, the same word is a macro operation whose
    // low six bits are 0, which is the x form of VADD, so those values must translate without a
    // report.
    expectUnhandledExactly("COP2 formats", 32, formats,
                           [](uint32_t rs) { return 0x48000000u | rs << 21 | 3u << 16 | 4u << 11; },
                           "Unhandled COP2 format: 0x{:X}");
    // The bound is 0x3C because the next four function values select the Special2 table, which has
    // its own sweep below. Five of the 60 values are expected to be unhandled and the other 55
    // must give text.
    expectUnhandledExactly("Special1", 0x3C, {0x33, 0x36, 0x37, 0x3A, 0x3B},
                           [](uint32_t fn) { return special1Word(0xF, 3, 2, 1, fn); },
                           "Unhandled VU0 Special1 function: 0x{:X}");
    // Three codes lie inside the used part of the table. Everything after 0x43, the code of VRXOR,
    // is added by the loop.
    std::set<uint32_t> special2 = {0x2B, 0x32, 0x33};
    // The range from 0x44 to 0x7F has 60 codes. With the three above that makes 63 expected
    // events, and the remaining 65 of the 128 codes must translate.
    for (uint32_t code = 0x44; code < 0x80; ++code) special2.insert(code);
    // For code 0x2B the word is 0x4BE312BF: 10 << 6 gives 0x280, and 0x3C | 3 gives 0x3F.
    expectUnhandledExactly("Special2", 0x80, special2, [](uint32_t code) { return special2Word(0xF, 3, 2, code); },
                           "Unhandled VU0 Special2 function: 0x{:X}");
}

// Every format from 16 to 31 is a macro operation: the Special1 and Special2 tables do not look at
// the destination mask, which lives in the low four bits of the format.
TEST(Vu0TranslatorGolden, EveryMacroFormatReachesTheTables) {
    CodeGenerator generator({}, nullptr);
    // The loop variable is both the mask and the low part of the format, so masks 0 to 15 cover
    // formats 16 to 31.
    for (uint32_t dest = 0; dest < 16; ++dest) {
        // VMOVE shows the mask most directly, since its text has no arithmetic, only the mask and
        // the blend.
        const std::string vmove = generator.translateInstruction(decoded(special2Word(dest, 6, 8, 0x30)));
        // The first argument belongs to w, so bit 1 of the mask is tested first and bit 8 for x
        // last. Mask 10, which is x and z, gives (0, -1, 0, -1). A -1 has its sign bit set, and
        // that is the bit _mm_blendv_ps uses to take the new field. Mask 0 still gives the full
        // statement, with four zeros. The doubled braces stand for single ones in the text.
        EXPECT_EQ(vmove, fmt::format("{{ __m128i mask = _mm_set_epi32({}, {}, {}, {}); ctx->vu0_vf[6] = "
                                     "_mm_blendv_ps(ctx->vu0_vf[6], ctx->vu0_vf[8], _mm_castsi128_ps(mask)); }}",
                                     dest & 1 ? -1 : 0, dest & 2 ? -1 : 0, dest & 4 ? -1 : 0, dest & 8 ? -1 : 0));
        // Integer operations have no use for the mask, so the 16 words must give one and the same
        // text. A table that looked at the format would fail for some of the masks.
        EXPECT_EQ(generator.translateInstruction(decoded(special1Word(dest, 3, 2, 1, 0x30))),
                  "ctx->vi[1] = ctx->vi[2] + ctx->vi[3];");
    }
}

TEST(Vu0TranslatorGolden, FloatLiterals) {
    struct Case {
        float value;
        const char* text;
    };
    // Nine significant digits are enough to read back exactly the same float, and trailing zeros
    // are dropped. So 0.1f is written with the 1 in its ninth digit, while 0.0625 stays short.
    // Whole numbers need the added ".0", because 16f is not a valid C++ literal. Small and large
    // values use an exponent: 2 to the power -15 becomes 3.05175781e-05f, the scale found in the
    // VITOF15 row.
    const Case cases[] = {
        {1.0f, "1.0f"},
        {16.0f, "16.0f"},
        {4096.0f, "4096.0f"},
        {32768.0f, "32768.0f"},
        {0.0625f, "0.0625f"},
        {0.000244140625f, "0.000244140625f"},
        {3.0517578125e-05f, "3.05175781e-05f"},
        {-2.5f, "-2.5f"},
        {0.0f, "0.0f"},
        {1e20f, "1.00000002e+20f"},
        {0.1f, "0.100000001f"},
        {std::numeric_limits<float>::infinity(), "INFINITY"},
        {-std::numeric_limits<float>::infinity(), "-INFINITY"},
        {std::numeric_limits<float>::quiet_NaN(), "-INFINITY"},
    };
    // The value is printed on failure, as the rows have no names to trace.
    for (const Case& c : cases) EXPECT_EQ(formatFloatLiteral(c.value), c.text) << c.value;
}

} // namespace
} // namespace quomp
