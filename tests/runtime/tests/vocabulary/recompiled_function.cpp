/*
 * Gives the compiler one function that strings together many of the statement shapes found in
 * generated code. The vocabulary test only checks its syntax and types, so the statements need not
 * add up to a meaningful guest routine. Its frame is that of a resumable function: pc selects the
 * entry point, straight-line operations follow, then a guest call, and a return through register
 * 31. Whenever it hands control back, ctx->pc tells the caller where to go on.
 */
#include <stdexcept>
#include "ps2_runtime_macros.h"
#include "ps2_runtime.h"
#include <ps2_recompiled_functions.h>
#include <ps2_recompiled_stubs.h>

#include "ps2_syscalls.h"
#include "ps2_stubs.h"

#ifdef PS2_FUNCTION_LOG_TRACKER
#include "ps2_log.h"
#endif

void f_0x100000(uint8_t* rdram, R5900Context* ctx, PS2Runtime *runtime) {
#ifdef PS2_FUNCTION_LOG_TRACKER
    PS_LOG_ENTRY("f_0x100000");
#endif

    // If a call does not come straight back, the function is entered again later with pc at the
    // return address. 0x100008 then resumes after the call; other values start from the top.
    switch (ctx->pc) {
        case 0x100008u: goto label_100008;
        default: break;
    }
    ctx->pc = 0x100000u;
    SET_GPR_S32(ctx, 8, (int32_t)READ32(ADD32(GPR_U32(ctx, 29), 16)));
    // The value is evaluated once into a local, so the trace and the store are sure to see the
    // same one.
    do { uint32_t _value = static_cast<uint32_t>(GPR_U32(ctx, 8)); ps2TraceGuestWrite(rdram, 0x123450u, 4u, _value, 0u, "WRITE32", ctx); FAST_WRITE32(0x123450u, _value); } while (0);
    do { __m128i _value = (GPR_VEC(ctx, 3)); const uint64_t _lo = static_cast<uint64_t>(PS2_EXTRACT_EPI64_0(_value)); const uint64_t _hi = static_cast<uint64_t>(PS2_EXTRACT_EPI64_1(_value)); ps2TraceGuestWrite(rdram, 0x123450u, 16u, _lo, _hi, "WRITE128", ctx); FAST_WRITE128(0x123450u, _value); } while (0);
    runtime->Store32(rdram, ctx, ADD32(GPR_U32(ctx, 4), 0), GPR_U32(ctx, 2));
    { uint32_t tmp; bool ov; ADD32_OV(GPR_U32(ctx, 3), (int32_t)4294967292, tmp, ov); if (ov) runtime->SignalException(ctx, EXCEPTION_INTEGER_OVERFLOW); else SET_GPR_S32(ctx, 2, (int32_t)tmp); }
    { int32_t divisor = GPR_S32(ctx, 5);    int32_t dividend = GPR_S32(ctx, 4);    if (divisor != 0) {        if (divisor == -1 && dividend == INT32_MIN) {            ctx->lo = (uint64_t)(int64_t)INT32_MIN; ctx->hi = 0;        } else {            ctx->lo = (uint64_t)(int64_t)(dividend / divisor);            ctx->hi = (uint64_t)(int64_t)(dividend % divisor);        }    } else {        ctx->lo = (dividend < 0) ? 1ull : 0xFFFFFFFFFFFFFFFFull; ctx->hi = (uint64_t)(int64_t)dividend;    } }
    { uint32_t addr = ADD32(GPR_U32(ctx, 4), 1); uint32_t aligned_addr = addr & ~3u; uint32_t offset = addr & 3u; uint32_t mem = READ32(aligned_addr); uint32_t shift = offset << 3; uint32_t keepMask = (offset == 0) ? 0u : (0xFFFFFFFFu << ((4u - offset) << 3)); uint32_t merged32 = (GPR_U32(ctx, 2) & keepMask) | (mem >> shift); uint64_t merged64 = (GPR_U64(ctx, 2) & 0xFFFFFFFF00000000ull) | (uint64_t)merged32; if (offset == 0) merged64 = (uint64_t)(int64_t)(int32_t)merged32; SET_GPR_U64(ctx, 2, merged64); }
    // The runtime quotes pc in its message for an unsupported call, so pc must be current before
    // the call is made.
    ctx->pc = 0x100004u;
    runtime->handleSyscall(rdram, ctx, 0x0u);
    // For a zero divisor the result is an infinity with the sign of the dividend: -3 * 0.0 is
    // -0.0, which gives -INFINITY.
    if (ctx->f[2] == 0.0f) { ctx->fcr31 |= 0x100000; /* DZ flag */ ctx->f[0] = copysignf(INFINITY, ctx->f[1] * 0.0f); } else ctx->f[0] = ctx->f[1] / ctx->f[2];
    // The compare result lives in a single bit of fcr31; the other bits are kept.
    ctx->fcr31 = (FPU_C_EQ_S(ctx->f[2], ctx->f[4])) ? (ctx->fcr31 | 0x800000) : (ctx->fcr31 & ~0x800000);
    { extern uint32_t ps2ReadCop0Count(R5900Context *); SET_GPR_S32(ctx, 2, (int32_t)ps2ReadCop0Count(ctx)); }
    { __m128 mul_res = PS2_VMUL(ctx->vu0_vf[2], _mm_shuffle_ps(ctx->vu0_vf[3], ctx->vu0_vf[3], _MM_SHUFFLE(1,1,1,1))); __m128 res = PS2_VADD(ctx->vu0_acc, mul_res); __m128i mask = _mm_set_epi32(0, -1, -1, -1); ctx->vu0_vf[1] = _mm_blendv_ps(ctx->vu0_vf[1], res, _mm_castsi128_ps(mask)); }
    SET_GPR_VEC(ctx, 4, PS2_PADDW(GPR_VEC(ctx, 5), GPR_VEC(ctx, 6)));
    SET_GPR_VEC(ctx, 4, PS2_PSLLVW(GPR_VEC(ctx, 5), GPR_VEC(ctx, 6)));
    { __m128i mask = _mm_setr_epi8(14,15, 12,13, 10,11, 8,9, 6,7, 4,5, 2,3, 0,1); SET_GPR_VEC(ctx, 3, PS2_SHUFFLE_EPI8(GPR_VEC(ctx, 4), mask)); }
    SET_GPR_VEC(ctx, 3, PS2_PMFHL_LW(ctx->hi, ctx->lo));
    runtime->kickGifDmaChainFromMMIO(rdram, ctx, 0x1u, 0x2u, 0x3u, 0x4u);
    ps2_syscalls::FlushCache(rdram, ctx, runtime);
    {
        ctx->pc = 0x100008u;
        ps2_stubs::sceSifLoadElfPart(rdram, ctx, runtime);
    }
    // The link register must be set before the dispatch, because the callee returns by copying it
    // into pc.
    SET_GPR_U32(ctx, 31, 0x100008u);
    ctx->pc = 0x200000u;
    // False means that pc now names some other place. Running on would execute the code after the
    // call too early, so the function returns and leaves pc to its caller.
    if (!runtime->dispatchGuestBranch(rdram, ctx, 0x200000u, 0x100000u, 0x100008u, PS2Runtime::GuestBranchKind::DirectCall, "JAL")) {
        return;
    }
// Reached both by falling through after a completed call and by the switch on re-entry.
label_100008:
    {
        const uint32_t jumpTarget = GPR_U32(ctx, 31);
        ctx->pc = jumpTarget;
#if defined(TAVX_STRICT_RETURN_DIAGNOSTICS) && TAVX_STRICT_RETURN_DIAGNOSTICS
        (void)runtime->dispatchGuestBranch(rdram, ctx, jumpTarget, 0x100010u, 0u, PS2Runtime::GuestBranchKind::Return, "JR $ra");
        return;
#else
        ctx->pc = jumpTarget;
        return;
#endif
    }
    if (runtime->eeCheckpointDue()) { return; }
    throw std::runtime_error("Unhandled opcode: 0x1D at 0x1000 raw=0x74000000");
}
