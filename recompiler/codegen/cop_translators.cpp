// Statement texts for the system-control coprocessor (COP0) and the single-precision FPU (COP1).
// COP0 state lives in the context's cop0_ fields with the R5900's write masks applied; the TLB is
// the runtime's business. FPU registers are the context's float array; FCR31 carries the compare
// condition and the divide-by-zero flag, and the accumulator is a context field.

#include "code_generator.h"

#include <fmt/compile.h>
#include <fmt/format.h>

#include <array>

namespace quomp {

namespace {

// COP0 register fields by register number; null where the R5900 has no register or where the
// register needs its own text (Count, 9, is kept by the runtime).
constexpr std::array<const char*, 32> kCop0Fields = {
    "index",    "random",  "entrylo0", "entrylo1", "context", "pagemask", "wired", nullptr,
    "badvaddr", nullptr,   "entryhi",  "compare",  "status",  "cause",    "epc",   "prid",
    "config",   nullptr,   nullptr,    nullptr,    nullptr,   nullptr,    nullptr, "badpaddr",
    "debug",    "perf",    nullptr,    nullptr,    "taglo",   "taghi",    "errorepc", nullptr,
};

// What a write to each COP0 register does, filled with the source general register; null for
// registers the R5900 does not have. Read-only registers leave a comment only.
constexpr std::array<const char*, 32> kCop0Writes = {
    "ctx->cop0_index = GPR_U32(ctx, {}) & 0x3F;",
    "// MTC0 to RANDOM register ignored (read-only)",
    "ctx->cop0_entrylo0 = GPR_U32(ctx, {}) & 0x3FFFFFFF;",
    "ctx->cop0_entrylo1 = GPR_U32(ctx, {}) & 0x3FFFFFFF;",
    "ctx->cop0_context = (ctx->cop0_context & 0xFF800000) | (GPR_U32(ctx, {}) & 0x7FFFFF);",
    "ctx->cop0_pagemask = GPR_U32(ctx, {}) & 0x01FFE000;",
    // A write to Wired restarts Random at the top of the TLB.
    "ctx->cop0_wired = GPR_U32(ctx, {}) & 0x3F; ctx->cop0_random = 47;",
    nullptr,
    "// MTC0 to BADVADDR register ignored (read-only)",
    "{{ extern void ps2WriteCop0Count(R5900Context *, uint32_t); ps2WriteCop0Count(ctx, GPR_U32(ctx, {})); }}",
    "ctx->cop0_entryhi = GPR_U32(ctx, {}) & 0xC00000FF;",
    // Writing Compare acknowledges the timer interrupt.
    "ctx->cop0_compare = GPR_U32(ctx, {}); ctx->cop0_cause &= ~0x8000;",
    "ctx->cop0_status = GPR_U32(ctx, {}) & 0xFF57FFFF;",
    // Only the two software interrupt bits of Cause are writable.
    "ctx->cop0_cause = (ctx->cop0_cause & ~0x00000300) | (GPR_U32(ctx, {}) & 0x00000300);",
    "ctx->cop0_epc = GPR_U32(ctx, {});",
    "// MTC0 to PRID register ignored (read-only)",
    "ctx->cop0_config = (ctx->cop0_config & ~0x7) | (GPR_U32(ctx, {}) & 0x7);",
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    "// MTC0 to BADPADDR register ignored (read-only)",
    "ctx->cop0_debug = GPR_U32(ctx, {});",
    "ctx->cop0_perf = GPR_U32(ctx, {});",
    nullptr, nullptr,
    "ctx->cop0_taglo = GPR_U32(ctx, {});",
    "ctx->cop0_taghi = GPR_U32(ctx, {});",
    "ctx->cop0_errorepc = GPR_U32(ctx, {});",
    nullptr,
};

// Returning from an exception: the error level (Status.ERL) takes precedence over the exception
// level (Status.EXL); the link bit is lost and the generated function gives control back.
constexpr const char* kEret = "if (ctx->cop0_status & 0x4) { \n"
                              "    ctx->pc = ctx->cop0_errorepc; \n"
                              "    ctx->cop0_status &= ~0x4; \n"
                              "} else { \n"
                              "    ctx->pc = ctx->cop0_epc; \n"
                              "    ctx->cop0_status &= ~0x2; \n"
                              "} \n"
                              "runtime->clearLLBit(ctx); \n"
                              "return;";

std::string cop0Operation(const CodeGenerator& g, const Instruction& i) {
    const uint32_t operation = i.raw & 0x3F;
    switch (operation) {
    case 1: return "runtime->handleTLBR(rdram, ctx);";
    case 2: return "runtime->handleTLBWI(rdram, ctx);";
    case 6: return "runtime->handleTLBWR(rdram, ctx);";
    case 8: return "runtime->handleTLBP(rdram, ctx);";
    case 24: return kEret;
    case 56: return "ctx->cop0_status |= 0x10000; // Enable interrupts";
    case 57: return "ctx->cop0_status &= ~0x10000; // Disable interrupts";
    default: return g.emitUnhandledInstruction(i, fmt::format(FMT_COMPILE("Unhandled COP0 CO-OP: 0x{:X}"), operation));
    }
}

// FPU compares by function field (49 to 63; 48 and 56 never hold and have no macro).
constexpr std::array<const char*, 16> kCompareMacros = {
    nullptr,       "FPU_C_UN_S",  "FPU_C_EQ_S", "FPU_C_UEQ_S", "FPU_C_OLT_S", "FPU_C_ULT_S",
    "FPU_C_OLE_S", "FPU_C_ULE_S", nullptr,      "FPU_C_NGLE_S", "FPU_C_SEQ_S", "FPU_C_NGL_S",
    "FPU_C_LT_S",  "FPU_C_NGE_S", "FPU_C_LE_S", "FPU_C_NGT_S",
};

// Float-to-word conversions; the word result is kept as raw bits in the float register.
const char* wordConversionMacro(uint32_t function) {
    switch (function) {
    case 12: return "FPU_ROUND_W_S";
    case 13: return "FPU_TRUNC_W_S";
    case 14: return "FPU_CEIL_W_S";
    case 15: return "FPU_FLOOR_W_S";
    case 36: return "FPU_CVT_W_S";
    default: return nullptr;
    }
}

std::string singlePrecision(const CodeGenerator& g, const Instruction& i) {
    const uint32_t ft = i.rt, fs = i.rd, fd = i.sa;
    switch (i.function) {
    case 0: return fmt::format(FMT_COMPILE("ctx->f[{}] = FPU_ADD_S(ctx->f[{}], ctx->f[{}]);"), fd, fs, ft);
    case 1: return fmt::format(FMT_COMPILE("ctx->f[{}] = FPU_SUB_S(ctx->f[{}], ctx->f[{}]);"), fd, fs, ft);
    case 2: return fmt::format(FMT_COMPILE("ctx->f[{}] = FPU_MUL_S(ctx->f[{}], ctx->f[{}]);"), fd, fs, ft);
    case 3:
        // The infinity is signed by dividend and divisor together, a negative zero divisor
        // included; each sign is read on its own because an infinite dividend times zero has none.
        return fmt::format(FMT_COMPILE("if (ctx->f[{}] == 0.0f) {{ ctx->fcr31 |= 0x100000; /* DZ flag */ ctx->f[{}] = "
                           "copysignf(INFINITY, copysignf(1.0f, ctx->f[{}]) * copysignf(1.0f, ctx->f[{}])); }} "
                           "else ctx->f[{}] = ctx->f[{}] / ctx->f[{}];"),
                           ft, fd, fs, ft, fd, fs, ft);
    case 4: return fmt::format(FMT_COMPILE("ctx->f[{}] = FPU_SQRT_S(ctx->f[{}]);"), fd, ft);
    case 5: return fmt::format(FMT_COMPILE("ctx->f[{}] = FPU_ABS_S(ctx->f[{}]);"), fd, fs);
    case 6: return fmt::format(FMT_COMPILE("ctx->f[{}] = FPU_MOV_S(ctx->f[{}]);"), fd, fs);
    case 7: return fmt::format(FMT_COMPILE("ctx->f[{}] = FPU_NEG_S(ctx->f[{}]);"), fd, fs);
    case 22: return fmt::format(FMT_COMPILE("ctx->f[{}] = FPU_RSQRT_S(ctx->f[{}], ctx->f[{}]);"), fd, fs, ft);
    case 24: return fmt::format(FMT_COMPILE("FPU_SET_ACC(ctx, FPU_ADD_S(ctx->f[{}], ctx->f[{}]));"), fs, ft);
    case 25: return fmt::format(FMT_COMPILE("FPU_SET_ACC(ctx, FPU_SUB_S(ctx->f[{}], ctx->f[{}]));"), fs, ft);
    case 26: return fmt::format(FMT_COMPILE("FPU_SET_ACC(ctx, FPU_MUL_S(ctx->f[{}], ctx->f[{}]));"), fs, ft);
    case 28: return fmt::format(FMT_COMPILE("ctx->f[{}] = FPU_ADD_S(ctx->f_acc, FPU_MUL_S(ctx->f[{}], ctx->f[{}]));"), fd, fs, ft);
    case 29: return fmt::format(FMT_COMPILE("ctx->f[{}] = FPU_SUB_S(ctx->f_acc, FPU_MUL_S(ctx->f[{}], ctx->f[{}]));"), fd, fs, ft);
    case 30: return fmt::format(FMT_COMPILE("FPU_SET_ACC(ctx, FPU_ADD_S(ctx->f_acc, FPU_MUL_S(ctx->f[{}], ctx->f[{}])));"), fs, ft);
    case 31: return fmt::format(FMT_COMPILE("FPU_SET_ACC(ctx, FPU_SUB_S(ctx->f_acc, FPU_MUL_S(ctx->f[{}], ctx->f[{}])));"), fs, ft);
    case 40: return fmt::format(FMT_COMPILE("ctx->f[{}] = std::max(ctx->f[{}], ctx->f[{}]);"), fd, fs, ft);
    case 41: return fmt::format(FMT_COMPILE("ctx->f[{}] = std::min(ctx->f[{}], ctx->f[{}]);"), fd, fs, ft);
    case 48: case 56: return "ctx->fcr31 &= ~0x800000;";
    default: break;
    }
    if (const char* macro = wordConversionMacro(i.function))
        return fmt::format(FMT_COMPILE("{{ int32_t tmp = {}(ctx->f[{}]); std::memcpy(&ctx->f[{}], &tmp, sizeof(tmp)); }}"), macro, fs,
                           fd);
    if (i.function > 48)
        return fmt::format(FMT_COMPILE("ctx->fcr31 = ({}(ctx->f[{}], ctx->f[{}])) ? (ctx->fcr31 | 0x800000) : (ctx->fcr31 & "
                           "~0x800000);"),
                           kCompareMacros[i.function - 48], fs, ft);
    return g.emitUnhandledInstruction(i, fmt::format(FMT_COMPILE("Unhandled FPU.S instruction: function 0x{:X}"), i.function));
}

} // namespace

std::string CodeGenerator::translateCop0(const Instruction& i) const {
    switch (i.rs) {
    case 0: // MFC0
        if (i.rd == 9)
            return fmt::format(FMT_COMPILE("{{ extern uint32_t ps2ReadCop0Count(R5900Context *); SET_GPR_S32(ctx, {}, "
                               "(int32_t)ps2ReadCop0Count(ctx)); }}"),
                               i.rt);
        if (const char* field = kCop0Fields[i.rd])
            return fmt::format(FMT_COMPILE("SET_GPR_S32(ctx, {}, (int32_t)ctx->cop0_{});"), i.rt, field);
        return fmt::format(FMT_COMPILE("SET_GPR_S32(ctx, {}, 0);  // Unimplemented COP0 register {}"), i.rt, i.rd);
    case 4: // MTC0
        if (const char* write = kCop0Writes[i.rd]) return fmt::format(fmt::runtime(write), i.rt);
        return fmt::format(FMT_COMPILE("// Unimplemented MTC0 to COP0 {}"), i.rd);
    case 8: return fmt::format(FMT_COMPILE("// BC0 (Condition: 0x{:X}) - Handled by branch logic"), i.rt);
    case 16: return cop0Operation(*this, i);
    default: return emitUnhandledInstruction(i, fmt::format(FMT_COMPILE("Unhandled COP0 instruction format: 0x{:X}"), i.rs));
    }
}

std::string CodeGenerator::translateCop1(const Instruction& i) const {
    const uint32_t format = i.rs & 0xFF;
    const uint32_t fs = i.rd, fd = i.sa;
    switch (format) {
    case 0: // MFC1: the 32 bits move unchanged
        return fmt::format(
            FMT_COMPILE("{{ uint32_t bits; std::memcpy(&bits, &ctx->f[{}], sizeof(bits)); SET_GPR_U32(ctx, {}, bits); }}"), fs,
            i.rt);
    case 2: // CFC1
        if (fs == 31) return fmt::format(FMT_COMPILE("SET_GPR_U32(ctx, {}, ctx->fcr31);"), i.rt);
        if (fs == 0) return fmt::format(FMT_COMPILE("SET_GPR_U32(ctx, {}, 0x00000000);"), i.rt);
        return fmt::format(FMT_COMPILE("SET_GPR_U32(ctx, {}, 0); // Unimplemented FCR{}"), i.rt, fs);
    case 4: // MTC1
        return fmt::format(
            FMT_COMPILE("{{ uint32_t bits = GPR_U32(ctx, {}); std::memcpy(&ctx->f[{}], &bits, sizeof(bits)); }}"), i.rt, fs);
    case 6: // CTC1
        if (fs == 31) return fmt::format(FMT_COMPILE("ctx->fcr31 = GPR_U32(ctx, {}) & 0x0183FFFF;"), i.rt);
        return fmt::format(FMT_COMPILE("// CTC1 to FCR{} ignored"), fs);
    case 8: return "// FPU branch instruction - handled elsewhere";
    case 16: return singlePrecision(*this, i);
    case 20: // W
        if (i.function == 32)
            return fmt::format(
                FMT_COMPILE("{{ int32_t tmp; std::memcpy(&tmp, &ctx->f[{}], sizeof(tmp)); ctx->f[{}] = FPU_CVT_S_W(tmp); }}"), fs,
                fd);
        return emitUnhandledInstruction(i, fmt::format(FMT_COMPILE("Unhandled FPU.W instruction: function 0x{:X}"), i.function));
    default:
        return emitUnhandledInstruction(
            i, fmt::format(FMT_COMPILE("Unhandled FPU instruction: format 0x{:X}, function 0x{:X}"), format, i.function));
    }
}

} // namespace quomp
