// The test runtime's side of the generated-code contract: the guest processor state, the runtime
// object and the few free functions generated text calls. Generated code may name only what is
// public here and in the sibling headers; everything the test harness needs beyond that lives
// in test_runtime.h, which generated code never includes.
#pragma once

#include <smmintrin.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>

class PS2Runtime;
struct R5900Context;

namespace bkw_runtime_detail {
struct GprAccess;
struct RuntimeAccess;
struct RuntimeState;
} // namespace bkw_runtime_detail

// Guest general registers are 128 bits wide; the low 64 bits carry every non-vector value.
struct R5900Context {
    uint32_t pc = 0;
    uint32_t branch_pc = 0;
    bool in_delay_slot = false;

    uint64_t hi = 0;
    uint64_t lo = 0;
    uint64_t hi1 = 0;
    uint64_t lo1 = 0;
    uint32_t sa = 0;
    uint32_t llbit = 0;
    uint32_t lladdr = 0;

    float f[32] = {};
    float f_acc = 0.0f;
    uint32_t fcr31 = 0;

    uint32_t cop0_index = 0;
    uint32_t cop0_random = 47;
    uint32_t cop0_entrylo0 = 0;
    uint32_t cop0_entrylo1 = 0;
    uint32_t cop0_context = 0;
    uint32_t cop0_pagemask = 0;
    uint32_t cop0_wired = 0;
    uint32_t cop0_badvaddr = 0;
    uint32_t cop0_entryhi = 0;
    uint32_t cop0_compare = 0;
    uint32_t cop0_status = 0;
    uint32_t cop0_cause = 0;
    uint32_t cop0_epc = 0;
    uint32_t cop0_prid = 0x2E20;
    uint32_t cop0_config = 0;
    uint32_t cop0_badpaddr = 0;
    uint32_t cop0_debug = 0;
    uint32_t cop0_perf = 0;
    uint32_t cop0_taglo = 0;
    uint32_t cop0_taghi = 0;
    uint32_t cop0_errorepc = 0;

    __m128 vu0_vf[32] = {};
    uint16_t vi[16] = {};
    __m128 vu0_acc = {};
    float vu0_i = 0.0f;
    float vu0_q = 0.0f;
    __m128 vu0_r = {};
    uint32_t vu0_status = 0;
    uint32_t vu0_mac_flags = 0;
    uint32_t vu0_clip_flags = 0;
    uint32_t vu0_tpc = 0;
    uint32_t vu0_pc = 0;
    uint32_t vu0_cmsar0 = 0;
    uint32_t vu0_cmsar1 = 0;
    uint32_t vu0_fbrst = 0;
    uint32_t vu0_vpu_stat = 0;

private:
    // Reached only through the register macros, so generated text cannot bypass their rules.
    struct Gpr {
        uint64_t low = 0;
        uint64_t high = 0;
    };
    Gpr gprs[32];
    friend struct bkw_runtime_detail::GprAccess;
};

constexpr int EXCEPTION_INTEGER_OVERFLOW = 12;

class PS2Runtime {
public:
    using RecompiledFunction = void (*)(uint8_t* rdram, R5900Context* ctx, PS2Runtime* runtime);
    enum class GuestBranchKind { Return, IndirectJump, IndirectCall, DirectCall, DirectJump };

    PS2Runtime();
    ~PS2Runtime();
    PS2Runtime(const PS2Runtime&) = delete;
    PS2Runtime& operator=(const PS2Runtime&) = delete;

    uint8_t Load8(uint8_t* rdram, R5900Context* ctx, uint32_t address);
    uint16_t Load16(uint8_t* rdram, R5900Context* ctx, uint32_t address);
    uint32_t Load32(uint8_t* rdram, R5900Context* ctx, uint32_t address);
    uint64_t Load64(uint8_t* rdram, R5900Context* ctx, uint32_t address);
    __m128i Load128(uint8_t* rdram, R5900Context* ctx, uint32_t address);
    void Store8(uint8_t* rdram, R5900Context* ctx, uint32_t address, uint8_t value);
    void Store16(uint8_t* rdram, R5900Context* ctx, uint32_t address, uint16_t value);
    void Store32(uint8_t* rdram, R5900Context* ctx, uint32_t address, uint32_t value);
    void Store64(uint8_t* rdram, R5900Context* ctx, uint32_t address, uint64_t value);
    void Store128(uint8_t* rdram, R5900Context* ctx, uint32_t address, __m128i value);

    void SignalException(R5900Context* ctx, int exception);
    void handleSyscall(uint8_t* rdram, R5900Context* ctx, uint32_t code);
    void handleBreak(uint8_t* rdram, R5900Context* ctx);
    void handleTrap(uint8_t* rdram, R5900Context* ctx);
    void handleTLBR(uint8_t* rdram, R5900Context* ctx);
    void handleTLBWI(uint8_t* rdram, R5900Context* ctx);
    void handleTLBWR(uint8_t* rdram, R5900Context* ctx);
    void handleTLBP(uint8_t* rdram, R5900Context* ctx);
    void clearLLBit(R5900Context* ctx);

    // Inline because every guest call and return passes here: returns and jumps only hand the
    // target to the top loop, and a call is one table look-up and one host call.
    bool dispatchGuestBranch(uint8_t* rdram, R5900Context* ctx, uint32_t target, uint32_t branchPc,
                             uint32_t returnAddress, GuestBranchKind kind, const char* mnemonic) {
        ctx->pc = target;
        if (kind != GuestBranchKind::DirectCall && kind != GuestBranchKind::IndirectCall) return false;
        if (callDepth >= maxCallDepth) return false;
        const uint32_t offset = target - tableBase;
        if (__builtin_expect((target & 3) != 0 || offset >= tableSlotCount * 4u || !tableSlots[offset / 4], 0)) {
            noGeneratedFunction(mnemonic, branchPc, target);
        }
        struct DepthGuard {
            uint32_t& depth;
            explicit DepthGuard(uint32_t& d) : depth(d) { ++depth; }
            ~DepthGuard() { --depth; }
        } guard(callDepth);
        tableSlots[offset / 4](rdram, ctx, this);
        return ctx->pc == returnAddress;
    }
    // Inline because generated loops ask on every backward branch; the answer never touches
    // guest state, which lets the compiler keep guest registers in host registers across it.
    bool eeCheckpointDue() {
        ++checkpointQueries;
        return checkpointPeriod != 0 && checkpointQueries % checkpointPeriod == 0;
    }

    void executeVU0Microprogram(uint8_t* rdram, R5900Context* ctx, uint32_t address);
    void vu0StartMicroProgram(uint8_t* rdram, R5900Context* ctx, uint32_t address);
    void kickGifDmaChainFromMMIO(uint8_t* rdram, R5900Context* ctx, uint32_t dmaMadr, uint32_t dmaQwc,
                                 uint32_t gifCtrl, uint32_t dmaChcr);

private:
    [[noreturn]] void noGeneratedFunction(const char* mnemonic, uint32_t branchPc, uint32_t target);

    bkw_runtime_detail::RuntimeState* state;
    // The generated function table, kept here rather than in the state so that the inline
    // dispatch reaches it directly.
    const RecompiledFunction* tableSlots = nullptr;
    uint32_t tableBase = 0;
    uint32_t tableSlotCount = 0;
    uint32_t callDepth = 0;
    uint32_t maxCallDepth = 256;
    uint32_t checkpointQueries = 0;
    uint32_t checkpointPeriod = 0; // 0: never, 1: always, N: every Nth query
    friend struct bkw_runtime_detail::RuntimeAccess;
};

// Stub bodies read the guest return address through this.
uint32_t getRegU32(const R5900Context* ctx, int reg);

// Reports a fast store before it happens (the traced-store form of the generated text).
void ps2TraceGuestWrite(uint8_t* rdram, uint32_t address, uint32_t bytes, uint64_t low, uint64_t high,
                        const char* macroName, R5900Context* ctx);
