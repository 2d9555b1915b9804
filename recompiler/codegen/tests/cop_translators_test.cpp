// Exact statement texts of the COP0 and COP1 translators: raw word in, text out, one row per
// form; and the encodings each translator has no rule for, reported once and turned into a throw.

#include "codegen/code_generator.h"
#include "codegen_test_support.h"
#include "frontend/diagnostics.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

namespace quomp {
namespace {

using testing::fields;

// Pins down the text CodeGenerator returns for single COP0 and COP1 words. A table of literal rows
// fixes the exact output, and sweeps over the selector fields then show that the unhandled values
// are precisely the expected ones. Both compare the returned text with what the attached
// Diagnostics recorded, so a word that throws in generated code must also be counted. The last
// test repeats an unhandled word with no Diagnostics attached. This shared address is also spelled
// out as 0x100000 in the expected messages, so changing it means changing those strings too.
constexpr uint32_t kAddress = 0x100000;

using testing::GoldenRow;

// COP0 rows move through general register 5; COP1 rows use ft 3, fs 5, fd 7 and general
// register 9 unless the name says otherwise.
const GoldenRow kRows[] = {
    {"MFC0 Index", 0x40050000u,
     "SET_GPR_S32(ctx, 5, (int32_t)ctx->cop0_index);"},
    {"MFC0 Random", 0x40050800u,
     "SET_GPR_S32(ctx, 5, (int32_t)ctx->cop0_random);"},
    {"MFC0 EntryLo0", 0x40051000u,
     "SET_GPR_S32(ctx, 5, (int32_t)ctx->cop0_entrylo0);"},
    {"MFC0 EntryLo1", 0x40051800u,
     "SET_GPR_S32(ctx, 5, (int32_t)ctx->cop0_entrylo1);"},
    {"MFC0 Context", 0x40052000u,
     "SET_GPR_S32(ctx, 5, (int32_t)ctx->cop0_context);"},
    {"MFC0 PageMask", 0x40052800u,
     "SET_GPR_S32(ctx, 5, (int32_t)ctx->cop0_pagemask);"},
    {"MFC0 Wired", 0x40053000u,
     "SET_GPR_S32(ctx, 5, (int32_t)ctx->cop0_wired);"},
    {"MFC0 cop0 7", 0x40053800u,
     "SET_GPR_S32(ctx, 5, 0);  // Unimplemented COP0 register 7"},
    {"MFC0 BadVAddr", 0x40054000u,
     "SET_GPR_S32(ctx, 5, (int32_t)ctx->cop0_badvaddr);"},
    {"MFC0 Count", 0x40054800u,
     "{ extern uint32_t ps2ReadCop0Count(R5900Context *); SET_GPR_S32(ctx, 5, (int32_t)ps2ReadCop0Count(ctx)); }"},
    {"MFC0 EntryHi", 0x40055000u,
     "SET_GPR_S32(ctx, 5, (int32_t)ctx->cop0_entryhi);"},
    {"MFC0 Compare", 0x40055800u,
     "SET_GPR_S32(ctx, 5, (int32_t)ctx->cop0_compare);"},
    {"MFC0 Status", 0x40056000u,
     "SET_GPR_S32(ctx, 5, (int32_t)ctx->cop0_status);"},
    {"MFC0 Cause", 0x40056800u,
     "SET_GPR_S32(ctx, 5, (int32_t)ctx->cop0_cause);"},
    {"MFC0 EPC", 0x40057000u,
     "SET_GPR_S32(ctx, 5, (int32_t)ctx->cop0_epc);"},
    {"MFC0 PRId", 0x40057800u,
     "SET_GPR_S32(ctx, 5, (int32_t)ctx->cop0_prid);"},
    {"MFC0 Config", 0x40058000u,
     "SET_GPR_S32(ctx, 5, (int32_t)ctx->cop0_config);"},
    {"MFC0 cop0 17", 0x40058800u,
     "SET_GPR_S32(ctx, 5, 0);  // Unimplemented COP0 register 17"},
    {"MFC0 cop0 18", 0x40059000u,
     "SET_GPR_S32(ctx, 5, 0);  // Unimplemented COP0 register 18"},
    {"MFC0 cop0 19", 0x40059800u,
     "SET_GPR_S32(ctx, 5, 0);  // Unimplemented COP0 register 19"},
    {"MFC0 cop0 20", 0x4005A000u,
     "SET_GPR_S32(ctx, 5, 0);  // Unimplemented COP0 register 20"},
    {"MFC0 cop0 21", 0x4005A800u,
     "SET_GPR_S32(ctx, 5, 0);  // Unimplemented COP0 register 21"},
    {"MFC0 cop0 22", 0x4005B000u,
     "SET_GPR_S32(ctx, 5, 0);  // Unimplemented COP0 register 22"},
    {"MFC0 BadPAddr", 0x4005B800u,
     "SET_GPR_S32(ctx, 5, (int32_t)ctx->cop0_badpaddr);"},
    {"MFC0 Debug", 0x4005C000u,
     "SET_GPR_S32(ctx, 5, (int32_t)ctx->cop0_debug);"},
    {"MFC0 Perf", 0x4005C800u,
     "SET_GPR_S32(ctx, 5, (int32_t)ctx->cop0_perf);"},
    {"MFC0 cop0 26", 0x4005D000u,
     "SET_GPR_S32(ctx, 5, 0);  // Unimplemented COP0 register 26"},
    {"MFC0 cop0 27", 0x4005D800u,
     "SET_GPR_S32(ctx, 5, 0);  // Unimplemented COP0 register 27"},
    {"MFC0 TagLo", 0x4005E000u,
     "SET_GPR_S32(ctx, 5, (int32_t)ctx->cop0_taglo);"},
    {"MFC0 TagHi", 0x4005E800u,
     "SET_GPR_S32(ctx, 5, (int32_t)ctx->cop0_taghi);"},
    {"MFC0 ErrorEPC", 0x4005F000u,
     "SET_GPR_S32(ctx, 5, (int32_t)ctx->cop0_errorepc);"},
    {"MFC0 cop0 31", 0x4005F800u,
     "SET_GPR_S32(ctx, 5, 0);  // Unimplemented COP0 register 31"},
    {"MTC0 Index", 0x40850000u,
     "ctx->cop0_index = GPR_U32(ctx, 5) & 0x3F;"},
    {"MTC0 Random", 0x40850800u,
     "// MTC0 to RANDOM register ignored (read-only)"},
    {"MTC0 EntryLo0", 0x40851000u,
     "ctx->cop0_entrylo0 = GPR_U32(ctx, 5) & 0x3FFFFFFF;"},
    {"MTC0 EntryLo1", 0x40851800u,
     "ctx->cop0_entrylo1 = GPR_U32(ctx, 5) & 0x3FFFFFFF;"},
    {"MTC0 Context", 0x40852000u,
     "ctx->cop0_context = (ctx->cop0_context & 0xFF800000) | (GPR_U32(ctx, 5) & 0x7FFFFF);"},
    {"MTC0 PageMask", 0x40852800u,
     "ctx->cop0_pagemask = GPR_U32(ctx, 5) & 0x01FFE000;"},
    {"MTC0 Wired", 0x40853000u,
     "ctx->cop0_wired = GPR_U32(ctx, 5) & 0x3F; ctx->cop0_random = 47;"},
    {"MTC0 cop0 7", 0x40853800u,
     "// Unimplemented MTC0 to COP0 7"},
    {"MTC0 BadVAddr", 0x40854000u,
     "// MTC0 to BADVADDR register ignored (read-only)"},
    {"MTC0 Count", 0x40854800u,
     "{ extern void ps2WriteCop0Count(R5900Context *, uint32_t); ps2WriteCop0Count(ctx, GPR_U32(ctx, 5)); }"},
    {"MTC0 EntryHi", 0x40855000u,
     "ctx->cop0_entryhi = GPR_U32(ctx, 5) & 0xC00000FF;"},
    {"MTC0 Compare", 0x40855800u,
     "ctx->cop0_compare = GPR_U32(ctx, 5); ctx->cop0_cause &= ~0x8000;"},
    {"MTC0 Status", 0x40856000u,
     "ctx->cop0_status = GPR_U32(ctx, 5) & 0xFF57FFFF;"},
    {"MTC0 Cause", 0x40856800u,
     "ctx->cop0_cause = (ctx->cop0_cause & ~0x00000300) | (GPR_U32(ctx, 5) & 0x00000300);"},
    {"MTC0 EPC", 0x40857000u,
     "ctx->cop0_epc = GPR_U32(ctx, 5);"},
    {"MTC0 PRId", 0x40857800u,
     "// MTC0 to PRID register ignored (read-only)"},
    {"MTC0 Config", 0x40858000u,
     "ctx->cop0_config = (ctx->cop0_config & ~0x7) | (GPR_U32(ctx, 5) & 0x7);"},
    {"MTC0 cop0 17", 0x40858800u,
     "// Unimplemented MTC0 to COP0 17"},
    {"MTC0 cop0 18", 0x40859000u,
     "// Unimplemented MTC0 to COP0 18"},
    {"MTC0 cop0 19", 0x40859800u,
     "// Unimplemented MTC0 to COP0 19"},
    {"MTC0 cop0 20", 0x4085A000u,
     "// Unimplemented MTC0 to COP0 20"},
    {"MTC0 cop0 21", 0x4085A800u,
     "// Unimplemented MTC0 to COP0 21"},
    {"MTC0 cop0 22", 0x4085B000u,
     "// Unimplemented MTC0 to COP0 22"},
    {"MTC0 BadPAddr", 0x4085B800u,
     "// MTC0 to BADPADDR register ignored (read-only)"},
    {"MTC0 Debug", 0x4085C000u,
     "ctx->cop0_debug = GPR_U32(ctx, 5);"},
    {"MTC0 Perf", 0x4085C800u,
     "ctx->cop0_perf = GPR_U32(ctx, 5);"},
    {"MTC0 cop0 26", 0x4085D000u,
     "// Unimplemented MTC0 to COP0 26"},
    {"MTC0 cop0 27", 0x4085D800u,
     "// Unimplemented MTC0 to COP0 27"},
    {"MTC0 TagLo", 0x4085E000u,
     "ctx->cop0_taglo = GPR_U32(ctx, 5);"},
    {"MTC0 TagHi", 0x4085E800u,
     "ctx->cop0_taghi = GPR_U32(ctx, 5);"},
    {"MTC0 ErrorEPC", 0x4085F000u,
     "ctx->cop0_errorepc = GPR_U32(ctx, 5);"},
    {"MTC0 cop0 31", 0x4085F800u,
     "// Unimplemented MTC0 to COP0 31"},
    {"MTC0 status from r8", 0x40886000u,
     "ctx->cop0_status = GPR_U32(ctx, 8) & 0xFF57FFFF;"},
    {"MFC0 cop0 7 into r2", 0x40023800u,
     "SET_GPR_S32(ctx, 2, 0);  // Unimplemented COP0 register 7"},
    {"BC0 0", 0x41000010u,
     "// BC0 (Condition: 0x0) - Handled by branch logic"},
    {"BC0 1", 0x41010010u,
     "// BC0 (Condition: 0x1) - Handled by branch logic"},
    {"BC0 2", 0x41020010u,
     "// BC0 (Condition: 0x2) - Handled by branch logic"},
    {"BC0 3", 0x41030010u,
     "// BC0 (Condition: 0x3) - Handled by branch logic"},
    {"BC0 31", 0x411F0010u,
     "// BC0 (Condition: 0x1F) - Handled by branch logic"},
    {"TLBR", 0x42000001u,
     "runtime->handleTLBR(rdram, ctx);"},
    {"TLBWI", 0x42000002u,
     "runtime->handleTLBWI(rdram, ctx);"},
    {"TLBWR", 0x42000006u,
     "runtime->handleTLBWR(rdram, ctx);"},
    {"TLBP", 0x42000008u,
     "runtime->handleTLBP(rdram, ctx);"},
    {"ERET", 0x42000018u,
     "if (ctx->cop0_status & 0x4) { \n"
     "    ctx->pc = ctx->cop0_errorepc; \n"
     "    ctx->cop0_status &= ~0x4; \n"
     "} else { \n"
     "    ctx->pc = ctx->cop0_epc; \n"
     "    ctx->cop0_status &= ~0x2; \n"
     "} \n"
     "runtime->clearLLBit(ctx); \n"
     "return;"},
    {"EI", 0x42000038u,
     "ctx->cop0_status |= 0x10000; // Enable interrupts"},
    {"DI", 0x42000039u,
     "ctx->cop0_status &= ~0x10000; // Disable interrupts"},
    {"CO 0", 0x42000000u,
     "throw std::runtime_error(\"Unhandled COP0 CO-OP: 0x0 at 0x100000 raw=0x42000000\");"},
    {"CO 25", 0x42000019u,
     "throw std::runtime_error(\"Unhandled COP0 CO-OP: 0x19 at 0x100000 raw=0x42000019\");"},
    {"CO 63 with operand bits", 0x420537FFu,
     "throw std::runtime_error(\"Unhandled COP0 CO-OP: 0x3F at 0x100000 raw=0x420537FF\");"},
    {"COP0 rs 2", 0x40453000u,
     "throw std::runtime_error(\"Unhandled COP0 instruction format: 0x2 at 0x100000 raw=0x40453000\");"},
    {"COP0 rs 31", 0x43E53000u,
     "throw std::runtime_error(\"Unhandled COP0 instruction format: 0x1F at 0x100000 raw=0x43E53000\");"},
    {"MFC1", 0x44092800u,
     "{ uint32_t bits; std::memcpy(&bits, &ctx->f[5], sizeof(bits)); SET_GPR_U32(ctx, 9, bits); }"},
    {"CFC1 fcr31", 0x4449F800u,
     "SET_GPR_U32(ctx, 9, ctx->fcr31);"},
    {"CFC1 fcr0", 0x44490000u,
     "SET_GPR_U32(ctx, 9, 0x00000000);"},
    {"CFC1 fcr5", 0x44492800u,
     "SET_GPR_U32(ctx, 9, 0); // Unimplemented FCR5"},
    {"MTC1", 0x44892800u,
     "{ uint32_t bits = GPR_U32(ctx, 9); std::memcpy(&ctx->f[5], &bits, sizeof(bits)); }"},
    {"CTC1 fcr31", 0x44C9F800u,
     "ctx->fcr31 = GPR_U32(ctx, 9) & 0x0183FFFF;"},
    {"CTC1 fcr0", 0x44C90000u,
     "// CTC1 to FCR0 ignored"},
    {"CTC1 fcr30", 0x44C9F000u,
     "// CTC1 to FCR30 ignored"},
    {"BC1F", 0x45000010u,
     "// FPU branch instruction - handled elsewhere"},
    {"BC1TL", 0x4503FFF0u,
     "// FPU branch instruction - handled elsewhere"},
    {"ADD.S", 0x460329C0u,
     "ctx->f[7] = FPU_ADD_S(ctx->f[5], ctx->f[3]);"},
    {"SUB.S", 0x460329C1u,
     "ctx->f[7] = FPU_SUB_S(ctx->f[5], ctx->f[3]);"},
    {"MUL.S", 0x460329C2u,
     "ctx->f[7] = FPU_MUL_S(ctx->f[5], ctx->f[3]);"},
    {"DIV.S", 0x460329C3u,
     "if (ctx->f[3] == 0.0f) { ctx->fcr31 |= 0x100000; /* DZ flag */ ctx->f[7] = copysignf(INFINITY, copysignf(1.0f, ctx->f[5]) * copysignf(1.0f, ctx->f[3])); } else ctx->f[7] = ctx->f[5] / ctx->f[3];"},
    {"SQRT.S", 0x460329C4u,
     "ctx->f[7] = FPU_SQRT_S(ctx->f[3]);"},
    {"ABS.S", 0x460329C5u,
     "ctx->f[7] = FPU_ABS_S(ctx->f[5]);"},
    {"MOV.S", 0x460329C6u,
     "ctx->f[7] = FPU_MOV_S(ctx->f[5]);"},
    {"NEG.S", 0x460329C7u,
     "ctx->f[7] = FPU_NEG_S(ctx->f[5]);"},
    {"ROUND.W.S", 0x460329CCu,
     "{ int32_t tmp = FPU_ROUND_W_S(ctx->f[5]); std::memcpy(&ctx->f[7], &tmp, sizeof(tmp)); }"},
    {"TRUNC.W.S", 0x460329CDu,
     "{ int32_t tmp = FPU_TRUNC_W_S(ctx->f[5]); std::memcpy(&ctx->f[7], &tmp, sizeof(tmp)); }"},
    {"CEIL.W.S", 0x460329CEu,
     "{ int32_t tmp = FPU_CEIL_W_S(ctx->f[5]); std::memcpy(&ctx->f[7], &tmp, sizeof(tmp)); }"},
    {"FLOOR.W.S", 0x460329CFu,
     "{ int32_t tmp = FPU_FLOOR_W_S(ctx->f[5]); std::memcpy(&ctx->f[7], &tmp, sizeof(tmp)); }"},
    {"RSQRT.S", 0x460329D6u,
     "ctx->f[7] = FPU_RSQRT_S(ctx->f[5], ctx->f[3]);"},
    {"ADDA.S", 0x460329D8u,
     "FPU_SET_ACC(ctx, FPU_ADD_S(ctx->f[5], ctx->f[3]));"},
    {"SUBA.S", 0x460329D9u,
     "FPU_SET_ACC(ctx, FPU_SUB_S(ctx->f[5], ctx->f[3]));"},
    {"MULA.S", 0x460329DAu,
     "FPU_SET_ACC(ctx, FPU_MUL_S(ctx->f[5], ctx->f[3]));"},
    {"MADD.S", 0x460329DCu,
     "ctx->f[7] = FPU_ADD_S(ctx->f_acc, FPU_MUL_S(ctx->f[5], ctx->f[3]));"},
    {"MSUB.S", 0x460329DDu,
     "ctx->f[7] = FPU_SUB_S(ctx->f_acc, FPU_MUL_S(ctx->f[5], ctx->f[3]));"},
    {"MADDA.S", 0x460329DEu,
     "FPU_SET_ACC(ctx, FPU_ADD_S(ctx->f_acc, FPU_MUL_S(ctx->f[5], ctx->f[3])));"},
    {"MSUBA.S", 0x460329DFu,
     "FPU_SET_ACC(ctx, FPU_SUB_S(ctx->f_acc, FPU_MUL_S(ctx->f[5], ctx->f[3])));"},
    {"CVT.W.S", 0x460329E4u,
     "{ int32_t tmp = FPU_CVT_W_S(ctx->f[5]); std::memcpy(&ctx->f[7], &tmp, sizeof(tmp)); }"},
    {"MAX.S", 0x460329E8u,
     "ctx->f[7] = std::max(ctx->f[5], ctx->f[3]);"},
    {"MIN.S", 0x460329E9u,
     "ctx->f[7] = std::min(ctx->f[5], ctx->f[3]);"},
    {"C.F.S", 0x460329F0u,
     "ctx->fcr31 &= ~0x800000;"},
    {"C.UN.S", 0x460329F1u,
     "ctx->fcr31 = (FPU_C_UN_S(ctx->f[5], ctx->f[3])) ? (ctx->fcr31 | 0x800000) : (ctx->fcr31 & ~0x800000);"},
    {"C.EQ.S", 0x460329F2u,
     "ctx->fcr31 = (FPU_C_EQ_S(ctx->f[5], ctx->f[3])) ? (ctx->fcr31 | 0x800000) : (ctx->fcr31 & ~0x800000);"},
    {"C.UEQ.S", 0x460329F3u,
     "ctx->fcr31 = (FPU_C_UEQ_S(ctx->f[5], ctx->f[3])) ? (ctx->fcr31 | 0x800000) : (ctx->fcr31 & ~0x800000);"},
    {"C.OLT.S", 0x460329F4u,
     "ctx->fcr31 = (FPU_C_OLT_S(ctx->f[5], ctx->f[3])) ? (ctx->fcr31 | 0x800000) : (ctx->fcr31 & ~0x800000);"},
    {"C.ULT.S", 0x460329F5u,
     "ctx->fcr31 = (FPU_C_ULT_S(ctx->f[5], ctx->f[3])) ? (ctx->fcr31 | 0x800000) : (ctx->fcr31 & ~0x800000);"},
    {"C.OLE.S", 0x460329F6u,
     "ctx->fcr31 = (FPU_C_OLE_S(ctx->f[5], ctx->f[3])) ? (ctx->fcr31 | 0x800000) : (ctx->fcr31 & ~0x800000);"},
    {"C.ULE.S", 0x460329F7u,
     "ctx->fcr31 = (FPU_C_ULE_S(ctx->f[5], ctx->f[3])) ? (ctx->fcr31 | 0x800000) : (ctx->fcr31 & ~0x800000);"},
    {"C.SF.S", 0x460329F8u,
     "ctx->fcr31 &= ~0x800000;"},
    {"C.NGLE.S", 0x460329F9u,
     "ctx->fcr31 = (FPU_C_NGLE_S(ctx->f[5], ctx->f[3])) ? (ctx->fcr31 | 0x800000) : (ctx->fcr31 & ~0x800000);"},
    {"C.SEQ.S", 0x460329FAu,
     "ctx->fcr31 = (FPU_C_SEQ_S(ctx->f[5], ctx->f[3])) ? (ctx->fcr31 | 0x800000) : (ctx->fcr31 & ~0x800000);"},
    {"C.NGL.S", 0x460329FBu,
     "ctx->fcr31 = (FPU_C_NGL_S(ctx->f[5], ctx->f[3])) ? (ctx->fcr31 | 0x800000) : (ctx->fcr31 & ~0x800000);"},
    {"C.LT.S", 0x460329FCu,
     "ctx->fcr31 = (FPU_C_LT_S(ctx->f[5], ctx->f[3])) ? (ctx->fcr31 | 0x800000) : (ctx->fcr31 & ~0x800000);"},
    {"C.NGE.S", 0x460329FDu,
     "ctx->fcr31 = (FPU_C_NGE_S(ctx->f[5], ctx->f[3])) ? (ctx->fcr31 | 0x800000) : (ctx->fcr31 & ~0x800000);"},
    {"C.LE.S", 0x460329FEu,
     "ctx->fcr31 = (FPU_C_LE_S(ctx->f[5], ctx->f[3])) ? (ctx->fcr31 | 0x800000) : (ctx->fcr31 & ~0x800000);"},
    {"C.NGT.S", 0x460329FFu,
     "ctx->fcr31 = (FPU_C_NGT_S(ctx->f[5], ctx->f[3])) ? (ctx->fcr31 | 0x800000) : (ctx->fcr31 & ~0x800000);"},
    {"C.EQ.S f2 f4", 0x46041032u,
     "ctx->fcr31 = (FPU_C_EQ_S(ctx->f[2], ctx->f[4])) ? (ctx->fcr31 | 0x800000) : (ctx->fcr31 & ~0x800000);"},
    {"DIV.S f0 f1 f2", 0x46020803u,
     "if (ctx->f[2] == 0.0f) { ctx->fcr31 |= 0x100000; /* DZ flag */ ctx->f[0] = copysignf(INFINITY, copysignf(1.0f, ctx->f[1]) * copysignf(1.0f, ctx->f[2])); } else ctx->f[0] = ctx->f[1] / ctx->f[2];"},
    {"CVT.S.W", 0x468029E0u,
     "{ int32_t tmp; std::memcpy(&tmp, &ctx->f[5], sizeof(tmp)); ctx->f[7] = FPU_CVT_S_W(tmp); }"},
    {"S function 8", 0x460329C8u,
     "throw std::runtime_error(\"Unhandled FPU.S instruction: function 0x8 at 0x100000 raw=0x460329C8\");"},
    {"S function 47", 0x460329EFu,
     "throw std::runtime_error(\"Unhandled FPU.S instruction: function 0x2F at 0x100000 raw=0x460329EF\");"},
    {"W function 0", 0x468029C0u,
     "throw std::runtime_error(\"Unhandled FPU.W instruction: function 0x0 at 0x100000 raw=0x468029C0\");"},
    {"W function 33", 0x468029E1u,
     "throw std::runtime_error(\"Unhandled FPU.W instruction: function 0x21 at 0x100000 raw=0x468029E1\");"},
    {"D ADD", 0x462329C0u,
     "throw std::runtime_error(\"Unhandled FPU instruction: format 0x11, function 0x0 at 0x100000 raw=0x462329C0\");"},
    {"D C.EQ", 0x462329F2u,
     "throw std::runtime_error(\"Unhandled FPU instruction: format 0x11, function 0x32 at 0x100000 raw=0x462329F2\");"},
    {"L CVT.S", 0x46A329E0u,
     "throw std::runtime_error(\"Unhandled FPU instruction: format 0x15, function 0x20 at 0x100000 raw=0x46A329E0\");"},
    {"DMFC1", 0x442329C0u,
     "throw std::runtime_error(\"Unhandled FPU instruction: format 0x1, function 0x0 at 0x100000 raw=0x442329C0\");"},
};

// One generator and one Diagnostics serve the whole table, so the counter accumulates over the
// rows and is checked once at the end. The comparison is on the complete string: trailing
// comments, double spaces and the blank before each newline in the ERET text all count, and any
// change to the emitted wording has to be repeated in the table.
TEST(CopTranslatorGolden, EveryFormGivesItsExactText) {
    // Declared before the generator, which is handed its address, so it is destroyed after the
    // generator.
    Diagnostics diagnostics;
    CodeGenerator generator({}, nullptr);
    generator.setDiagnostics(&diagnostics);
    // Counted from the expected texts and not from the output, which keeps the final check
    // independent of what the generator returned.
    uint64_t throwing = 0;
    for (const GoldenRow& row : kRows) {
        // Adds the row's name to a failure message; the assertion below is a single line shared by
        // the whole table and would not identify the row by itself.
        SCOPED_TRACE(row.name);
        // The instruction is decoded from the raw word at the common address, and both appear in
        // the throwing texts. The raw word is printed whole, as in the row with operand bits,
        // where 0x420537FF is reported as operation 0x3F.
        EXPECT_EQ(generator.translateInstruction(fields(kAddress, row.raw)), row.expected);
        // rfind with position 0 can match nowhere but at the start, so this is a prefix test.
        // Thirteen rows qualify. Rows for unimplemented registers do not: MFC0 of register 7
        // yields a statement that stores 0, and MTC0 to it yields a comment, and neither may be
        // reported.
        if (std::string(row.expected).rfind("throw ", 0) == 0) ++throwing;
    }
    // Exactly the throwing rows were reported, each once.
    EXPECT_EQ(diagnostics.counters().unhandledInstructions, throwing);
}

// The rt and rd fields are filled with 5 and 6, so a decoder that mixed operand bits into its
// selector would be caught. rs chooses the form, and low holds the operation when rs is 16:
// cop0Word(16, 1) is 0x42053001, which must still be taken as TLBR.
uint32_t cop0Word(uint32_t rs, uint32_t low) { return 0x40000000u | rs << 21 | 5u << 16 | 6u << 11 | low; }
// Uses the same operands as the table's arithmetic rows, ft 3, fs 5 and fd 7, so cop1Word(16, 8)
// is 0x460329C8, the word of the row for S function 8. For the move and branch formats the same
// bits simply mean something else, for example control register 5 in CFC1.
uint32_t cop1Word(uint32_t format, uint32_t function) {
    return 0x44000000u | format << 21 | 3u << 16 | 5u << 11 | 7u << 6 | function;
}

// Every value of a selector field: exactly the listed ones reach the unhandled path, with that
// field in the message, one event each carrying function, address and raw word.
void expectUnhandledExactly(const char* what, uint32_t count, const std::set<uint32_t>& unhandled,
                            uint32_t (*word)(uint32_t), const char* message) {
    // The helper serves several sweeps, and its assertions have the same line in each; the name
    // tells which sweep failed.
    SCOPED_TRACE(what);
    // A new instance for each sweep, since the checks below require the event list and the counter
    // to hold this sweep's reports and nothing else.
    Diagnostics diagnostics;
    CodeGenerator generator({}, nullptr);
    generator.setDiagnostics(&diagnostics);
    // Values are visited in ascending order, and the event check further down relies on that.
    for (uint32_t value = 0; value < count; ++value) {
        // word is a plain function pointer, so callers can pass a lambda only if it captures
        // nothing. That is why the fixed fields are written as constants inside the lambdas.
        const uint32_t raw = word(value);
        const std::string text = generator.translateInstruction(fields(kAddress, raw));
        // The format string arrives as a parameter and is not known at compile time, so it needs
        // fmt::runtime. A message without a placeholder for the value's own field would make the
        // sweep pointless; with {:X}, operation 25 becomes 0x19, in upper case and without
        // padding.
        const std::string reason = fmt::format(fmt::runtime(message), value);
        // Checks both directions: a listed value must give the exact throw, and an unlisted one
        // must not throw. Adding a rule to a translator therefore fails here until its value is
        // taken out of the set.
        if (unhandled.count(value)) {
            // The raw word is padded to eight digits, unlike the selector in the message.
            EXPECT_EQ(text, fmt::format("throw std::runtime_error(\"{} at 0x100000 raw=0x{:08X}\");", reason, raw));
        } else {
            // Handled values are checked just for the absence of a throw, because their exact
            // wording is the table's concern. The value and text are streamed in so that a failure
            // shows which selector was affected.
            EXPECT_EQ(text.find("throw"), std::string::npos) << value << ": " << text;
        }
    }
    const auto events = diagnostics.events();
    // This has to be an ASSERT: the loop below advances an iterator through the set once per
    // event, and with more events than values it would be dereferenced past the end. ASSERT
    // returns from the function, which is possible because the helper returns void.
    ASSERT_EQ(events.size(), unhandled.size());
    // The counter and the event list are separate outputs of Diagnostics, so their agreement is
    // checked too.
    ASSERT_EQ(diagnostics.counters().unhandledInstructions, unhandled.size());
    // std::set iterates in ascending order, the order in which the loop above produced the events,
    // so the two can be walked side by side without searching.
    auto value = unhandled.begin();
    for (const DiagnosticEvent& event : events) {
        EXPECT_EQ(event.category, "unhandled-instruction");
        EXPECT_TRUE(event.hasAddress);
        EXPECT_EQ(event.address, kAddress);
        // The event's message has the reason and the raw word but not the "at 0x100000" part of
        // the thrown text, because the address travels in its own field. The reason is rebuilt
        // from the set's value, so an event reported for the wrong selector fails here.
        EXPECT_EQ(event.message, fmt::format("{} raw={}", fmt::format(fmt::runtime(message), *value),
                                             toHexString(word(*value))));
        ++value;
    }
}

// Sweeps the selector fields one at a time while holding the rest of the word fixed. Where a field
// is swept, the other selectors must be ones the translator accepts, or a throw would come from
// the wrong level and carry a different message.
TEST(CopTranslatorGolden, UnhandledSelectorsAreExactlyTheUnlistedOnes) {
    std::set<uint32_t> cop0Formats;
    // The four values left out are MFC0 (0), MTC0 (4), BC0 (8) and the CO group (16), which leaves
    // 28 that must be reported.
    for (uint32_t rs = 0; rs < 32; ++rs)
        if (rs != 0 && rs != 4 && rs != 8 && rs != 16) cop0Formats.insert(rs);
    // The low bits are 24, the ERET operation, so that rs 16 leads to a handled instruction. With
    // 0 there, rs 16 would itself throw, as an unhandled CO operation.
    expectUnhandledExactly("COP0 formats", 32, cop0Formats, [](uint32_t rs) { return cop0Word(rs, 24); },
                           "Unhandled COP0 instruction format: 0x{:X}");

    std::set<uint32_t> coOperations;
    // Left out are TLBR, TLBWI, TLBWR, TLBP, ERET, EI and DI in ascending order, so 57 of the 64
    // operations must be reported.
    for (uint32_t op = 0; op < 64; ++op)
        if (op != 1 && op != 2 && op != 6 && op != 8 && op != 24 && op != 56 && op != 57) coOperations.insert(op);
    // rs stays at 16, which routes the word past the format check and on to the decoding of the
    // operation.
    expectUnhandledExactly("COP0 CO operations", 64, coOperations, [](uint32_t op) { return cop0Word(16, op); },
                           "Unhandled COP0 CO-OP: 0x{:X}");

    // These 25 functions are written out because the other 39 are handled, and each of those has a
    // row in the table. Function 32 is listed although it is valid in the word format: there it is
    // CVT.S.W, while in the single format it has no rule.
    expectUnhandledExactly("FPU.S functions", 64,
                           {8, 9, 10, 11, 16, 17, 18, 19, 20, 21, 23, 27, 32, 33, 34, 35, 37, 38, 39, 42, 43, 44, 45,
                            46, 47},
                           [](uint32_t fn) { return cop1Word(16, fn); },
                           "Unhandled FPU.S instruction: function 0x{:X}");

    std::set<uint32_t> wordFunctions;
    // Integer to float conversion is the single operation accepted in the word format, so the
    // remaining 63 functions must be reported.
    for (uint32_t fn = 0; fn < 64; ++fn)
        if (fn != 32) wordFunctions.insert(fn);
    expectUnhandledExactly("FPU.W functions", 64, wordFunctions, [](uint32_t fn) { return cop1Word(20, fn); },
                           "Unhandled FPU.W instruction: function 0x{:X}");

    std::set<uint32_t> formats;
    // The accepted formats are the four moves (0, 2, 4, 6), branches (8), single (16) and word
    // (20), leaving 25. The message for this sweep has a literal function 0x0, which holds because
    // the unhandled formats are all built with function 0; just format 20 gets another one, and it
    // is not reported.
    for (uint32_t format = 0; format < 32; ++format)
        if (format != 0 && format != 2 && format != 4 && format != 6 && format != 8 && format != 16 && format != 20)
            formats.insert(format);
    // ADD.S, and CVT.S.W for the word format: handled wherever the format is.
    expectUnhandledExactly("COP1 formats", 32, formats,
                           [](uint32_t format) { return cop1Word(format, format == 20 ? 32 : 0); },
                           "Unhandled FPU instruction: format 0x{:X}, function 0x0");
}

// setDiagnostics is not called here, so this covers the path where there is nowhere to report to.
// The throw has to appear in the text regardless, since it is what stops the generated program at
// an instruction with no rule.
TEST(CopTranslatorGolden, UnhandledWithoutDiagnosticsStillThrowsInTheText) {
    CodeGenerator generator({}, nullptr);
    // Uses an address other than the shared one to show that the text carries the address it was
    // given. It is printed without padding, as 0x2468, while the raw word keeps eight digits. In
    // 0x46205000 the format field is 17 and the function 0.
    EXPECT_EQ(generator.translateInstruction(fields(0x2468, 0x46205000u)),
              "throw std::runtime_error(\"Unhandled FPU instruction: format 0x11, function 0x0 at 0x2468 "
              "raw=0x46205000\");");
}

} // namespace
} // namespace quomp
