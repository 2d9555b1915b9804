// Statement texts for the base instruction set: primary opcodes, loads and stores, SPECIAL and
// REGIMM. Each translator returns one statement without indentation or line end.

#include "code_generator.h"
#include "frontend/diagnostics.h"
#include "guest_memory_map.h"
#include "register_constant_tracker.h"

#include <fmt/compile.h>
#include <fmt/format.h>

namespace quomp {

namespace {

// The sign-extended immediate as the unsigned 32-bit number of its bits; the generated text
// narrows it with (int32_t) casts where it needs the signed value.
uint32_t simm(const Instruction& i) { return static_cast<uint32_t>(i.simmediate); }

// The generated expression for base register plus offset. An offset of -4 is printed as
// 4294967292, so the result depends on ADD32 adding modulo 2^32.
std::string addressText(const Instruction& i) { return fmt::format(FMT_COMPILE("ADD32(GPR_U32(ctx, {}), {})"), i.rs, simm(i)); }

// Any width other than 8, 16 or 32 gives the 64-bit type, so the 128-bit case has to be dealt with
// before this is called.
const char* unsignedTypeName(int width) {
    switch (width) {
    case 8: return "uint8_t";
    case 16: return "uint16_t";
    case 32: return "uint32_t";
    default: return "uint64_t";
    }
}

// Builds the block for opcodes 34 (left) and 38 (right), which merge part of an aligned word into
// rt. The load text names aligned_addr, a local that the block declares before using it, and
// carries an empty hint because the aligned address is only known when the block runs. Left form
// at offset 1: shift is 16 and keepMask 0xFFFF, so memory 0x44332211 and register 0xAABBCCDD give
// 0x2211CCDD.
std::string unalignedWordLoad(const CodeGenerator& g, const Instruction& i, bool right) {
    std::string mem = g.emitLoad(i, MemoryAddressHint{}, 32, "aligned_addr");
    if (!right)
        return fmt::format(
            FMT_COMPILE("{{ uint32_t addr = ADD32(GPR_U32(ctx, {}), {}); uint32_t aligned_addr = addr & ~3u; uint32_t offset = "
            "addr & 3u; uint32_t mem = {}; uint32_t shift = (3u - offset) << 3; uint32_t keepMask = (shift == 0) ? 0u "
            ": ((1u << shift) - 1u); uint32_t merged = (GPR_U32(ctx, {}) & keepMask) | (mem << shift); "
            "SET_GPR_S32(ctx, {}, (int32_t)merged); }}"),
            i.rs, simm(i), mem, i.rt, i.rt);
    // Right form at offset 1: shift is 8 and keepMask 0xFF000000, so the same values give
    // 0xAA443322. The test for offset 0 is needed because the mask would otherwise be shifted by
    // 32, which is undefined for a 32-bit value. Only at offset 0 is the whole word loaded, and
    // only then is the result sign-extended to 64 bits; at other offsets the upper half of the
    // register stays as it was.
    return fmt::format(
        FMT_COMPILE("{{ uint32_t addr = ADD32(GPR_U32(ctx, {}), {}); uint32_t aligned_addr = addr & ~3u; uint32_t offset = addr "
        "& 3u; uint32_t mem = {}; uint32_t shift = offset << 3; uint32_t keepMask = (offset == 0) ? 0u : "
        "(0xFFFFFFFFu << ((4u - offset) << 3)); uint32_t merged32 = (GPR_U32(ctx, {}) & keepMask) | (mem >> shift); "
        "uint64_t merged64 = (GPR_U64(ctx, {}) & 0xFFFFFFFF00000000ull) | (uint64_t)merged32; if (offset == 0) "
        "merged64 = (uint64_t)(int64_t)(int32_t)merged32; SET_GPR_U64(ctx, {}, merged64); }}"),
        i.rs, simm(i), mem, i.rt, i.rt, i.rt);
}

// The 64-bit counterpart, for opcodes 26 (left) and 27 (right), on an address rounded down to 8
// bytes. Left form at offset 3: shift is 32, so the low four memory bytes become the upper half of
// the register and its lower half is kept. At offset 7 nothing is kept.
std::string unalignedDoubleLoad(const CodeGenerator& g, const Instruction& i, bool right) {
    std::string mem = g.emitLoad(i, MemoryAddressHint{}, 64, "aligned_addr");
    if (!right)
        return fmt::format(
            FMT_COMPILE("{{ uint32_t addr = ADD32(GPR_U32(ctx, {}), {}); uint32_t aligned_addr = addr & ~7u; uint32_t offset = "
            "addr & 7u; uint64_t mem = {}; uint32_t shift = (7u - offset) << 3; uint64_t keepMask = (shift == 0) ? "
            "0ull : ((1ull << shift) - 1ull); SET_GPR_U64(ctx, {}, (GPR_U64(ctx, {}) & keepMask) | (mem << shift)); }}"),
            i.rs, simm(i), mem, i.rt, i.rt);
    // Right form at offset 4: shift is 32 and the upper half of the register is kept, while the
    // upper four memory bytes land in its lower half. Offset 0 replaces the whole register and
    // must not reach the mask shift, which would be by 64.
    return fmt::format(
        FMT_COMPILE("{{ uint32_t addr = ADD32(GPR_U32(ctx, {}), {}); uint32_t aligned_addr = addr & ~7u; uint32_t offset = addr "
        "& 7u; uint64_t mem = {}; uint32_t shift = offset << 3; uint64_t keepMask = (offset == 0) ? 0ull : "
        "(0xFFFFFFFFFFFFFFFFull << ((8u - offset) << 3)); SET_GPR_U64(ctx, {}, (GPR_U64(ctx, {}) & keepMask) | (mem "
        ">> shift)); }}"),
        i.rs, simm(i), mem, i.rt, i.rt);
}

// Builds the block for opcodes 42 (left) and 46 (right) as a read, merge and write of the whole
// aligned word, so bytes outside the mask are written back with their old values. With register
// 0xAABBCCDD, old word 0x44332211 and offset 1, the left form has shift 16 and mask 0xFFFF and
// stores 0x4433AABB; the right form has shift 8 and mask 0xFFFFFF00 and stores 0xBBCCDD11. The
// shift is at most 24, so no special case is needed.
std::string unalignedWordStore(const CodeGenerator& g, const Instruction& i, bool right) {
    const MemoryAddressHint none{};
    std::string oldData = g.emitLoad(i, none, 32, "aligned_addr");
    std::string store = g.emitStore(i, none, 32, "aligned_addr", "new_data");
    return fmt::format(
        FMT_COMPILE("{{ uint32_t addr = ADD32(GPR_U32(ctx, {}), {}); uint32_t aligned_addr = addr & ~3u; uint32_t offset = addr "
        "& 3u; uint32_t shift = {}; uint32_t mask = 0xFFFFFFFFu {} shift; uint32_t old_data = {}; uint32_t val = "
        "GPR_U32(ctx, {}); uint32_t new_data = (old_data & ~mask) | ((val {} shift) & mask); {}; }}"),
        i.rs, simm(i), right ? "offset << 3" : "(3u - offset) << 3", right ? "<<" : ">>", oldData, i.rt,
        right ? "<<" : ">>", store);
}

// The same merge on 8 bytes, for opcodes 44 (left) and 45 (right). The mask and the value must
// shift in the same direction, which is why the operator is filled in twice. The shift is at most
// 56 and so stays below the width of the type.
std::string unalignedDoubleStore(const CodeGenerator& g, const Instruction& i, bool right) {
    const MemoryAddressHint none{};
    std::string oldData = g.emitLoad(i, none, 64, "aligned_addr");
    std::string store = g.emitStore(i, none, 64, "aligned_addr", "new_data");
    return fmt::format(
        FMT_COMPILE("{{ uint32_t addr = ADD32(GPR_U32(ctx, {}), {}); uint32_t aligned_addr = addr & ~7u; uint32_t offset = addr "
        "& 7u; uint32_t shift = {}; uint64_t mask = 0xFFFFFFFFFFFFFFFFull {} shift; uint64_t old_data = {}; uint64_t "
        "val = GPR_U64(ctx, {}); uint64_t new_data = (old_data & ~mask) | ((val {} shift) & mask); {}; }}"),
        i.rs, simm(i), right ? "offset << 3" : "(7u - offset) << 3", right ? "<<" : ">>", oldData, i.rt,
        right ? "<<" : ">>", store);
}

// "if (<condition>) {{ runtime->handleTrap(rdram, ctx); }}" for the register trap forms.
std::string registerTrap(const Instruction& i, const char* type, const char* op) {
    // The accessor type is used for both operands, so it alone decides whether the comparison is
    // signed.
    return fmt::format(FMT_COMPILE("if (GPR_{}(ctx, {}) {} GPR_{}(ctx, {})) {{ runtime->handleTrap(rdram, ctx); }}"), type, i.rs, op,
                       type, i.rt);
}

// The immediate is first narrowed to int32_t and then widened by `cast`, which must match `type`.
// For the unsigned forms the cast goes through int64_t, so an immediate of -1 is compared as
// 0xFFFFFFFFFFFFFFFF and not as 0x00000000FFFFFFFF.
std::string immediateTrap(const Instruction& i, const char* type, const char* op, const char* cast) {
    return fmt::format(FMT_COMPILE("if (GPR_{}(ctx, {}) {} {}(int32_t){}) {{ runtime->handleTrap(rdram, ctx); }}"), type, i.rs, op,
                       cast, simm(i));
}

} // namespace

// An instruction without a translation does not stop the generation: it is reported when
// diagnostics are attached, and the generated program throws if it ever gets there. `what` is
// pasted into a C++ string literal unescaped, so it must hold no quotes, backslashes or line
// breaks.
std::string CodeGenerator::emitUnhandledInstruction(const Instruction& instruction, const std::string& what) const {
    if (diagnostics) diagnostics->reportUnhandledInstruction(currentFunctionName, instruction.address, instruction.raw, what);
    return fmt::format(FMT_COMPILE("throw std::runtime_error(\"{} at 0x{:X} raw=0x{:08X}\");"), what, instruction.address,
                       instruction.raw);
}

// A store to a constant address that reports itself to the trace before it writes. The value text
// is put into `_value` first, so that it is evaluated once although it is used twice. The do-while
// makes the whole a single statement that still needs the caller's semicolon. The 128-bit form
// stands apart because the trace takes the value as two 64-bit halves.
std::string CodeGenerator::emitTracedFastStore(int width, uint32_t address, const std::string& valueText) const {
    if (width == 128)
        return fmt::format(
            FMT_COMPILE("do {{ __m128i _value = ({}); const uint64_t _lo = static_cast<uint64_t>(PS2_EXTRACT_EPI64_0(_value)); "
            "const uint64_t _hi = static_cast<uint64_t>(PS2_EXTRACT_EPI64_1(_value)); ps2TraceGuestWrite(rdram, "
            "0x{:X}u, 16u, _lo, _hi, \"WRITE128\", ctx); FAST_WRITE128(0x{:X}u, _value); }} while (0)"),
            valueText, address, address);
    // The cast comes before the trace, so the trace gets the value at the stored width. For width
    // 32 the trace is told 4 bytes.
    const char* type = unsignedTypeName(width);
    return fmt::format(FMT_COMPILE("do {{ {} _value = static_cast<{}>({}); ps2TraceGuestWrite(rdram, 0x{:X}u, {}u, _value, 0u, "
                       "\"WRITE{}\", ctx); FAST_WRITE{}(0x{:X}u, _value); }} while (0)"),
                       type, type, valueText, address, width / 8, width, width, address);
}

// Returns an expression, not a statement. With a known address the `address` text is ignored and
// the constant is printed instead: directly read when it lies in main RAM, through the runtime
// otherwise. An instruction marked as MMIO goes through the runtime whether or not its address is
// known, so the mark has to be tested before the fast path is taken.
std::string CodeGenerator::emitLoad(const Instruction& instruction, const MemoryAddressHint& hint, int width,
                                    const std::string& address) const {
    if (hint.known) {
        if (!instruction.isMmio && isMainRamAccess(hint.value, width / 8))
            return fmt::format(FMT_COMPILE("FAST_READ{}(0x{:X}u)"), width, hint.value);
        return fmt::format(FMT_COMPILE("runtime->Load{}(rdram, ctx, 0x{:X}u)"), width, hint.value);
    }
    if (instruction.isMmio) return fmt::format(FMT_COMPILE("runtime->Load{}(rdram, ctx, {})"), width, address);
    return fmt::format(FMT_COMPILE("READ{}({})"), width, address);
}

// Chooses its path by the same rules as emitLoad, so that a load and a store at one address take
// matching routes. The text has no closing semicolon; the caller adds it, or places the text in a
// larger block that does.
std::string CodeGenerator::emitStore(const Instruction& instruction, const MemoryAddressHint& hint, int width,
                                     const std::string& address, const std::string& value) const {
    if (hint.known) {
        if (!instruction.isMmio && isMainRamAccess(hint.value, width / 8)) return emitTracedFastStore(width, hint.value, value);
        return fmt::format(FMT_COMPILE("runtime->Store{}(rdram, ctx, 0x{:X}u, {})"), width, hint.value, value);
    }
    if (instruction.isMmio) return fmt::format(FMT_COMPILE("runtime->Store{}(rdram, ctx, {}, {})"), width, address, value);
    return fmt::format(FMT_COMPILE("WRITE{}({}, {})"), width, address, value);
}

// Without a hint, loads and stores compute their address when the generated code runs.
std::string CodeGenerator::translateInstruction(const Instruction& instruction) const {
    return translateInstruction(instruction, MemoryAddressHint{});
}

std::string CodeGenerator::translateInstruction(const Instruction& i, const MemoryAddressHint& givenHint) const {
    // The multimedia class is recognised by its flag, whatever the opcode.
    if (i.isMMI) return translateMmi(i);

    // A hint on an instruction the tracker does not serve is meaningless; dropping it keeps the
    // unaligned, linked and coprocessor forms off the fast path whatever the caller passes.
    const MemoryAddressHint hint =
        RegisterConstantTracker::servesMemoryHint(i.opcode) ? givenHint : MemoryAddressHint{};
    // Shared by the plain loads and stores below. `load` gives an expression to be wrapped in a
    // register write, while `store` gives a finished statement. Opcode 35 with rs 29, offset 16
    // and rt 4, without hint or MMIO mark, becomes SET_GPR_S32(ctx, 4,
    // (int32_t)READ32(ADD32(GPR_U32(ctx, 29), 16)));
    auto load = [&](int width) { return emitLoad(i, hint, width, addressText(i)); };
    auto store = [&](int width, const std::string& value) {
        std::string text = emitStore(i, hint, width, addressText(i), value);
        text.push_back(';');
        return text;
    };

    // Several cases return a // comment instead of code. Such a text swallows the rest of its
    // line, so whatever is emitted after it has to start on a new one.
    switch (i.opcode) {
    case 0: return translateSpecial(i);
    case 1: return translateRegimm(i);
    // The target field counts words and lacks the top four address bits, which come from the
    // address of the following instruction. At 0x00100000 a target field of 0x40010 gives
    // 0x00100040. The jump itself is not made here; the text only records it.
    case 2: return fmt::format(FMT_COMPILE("// J 0x{:X} - Handled by branch logic"), ((i.address + 4) & 0xF0000000u) | (i.target << 2));
    case 3:
        return fmt::format(FMT_COMPILE("// JAL 0x{:X} - Handled by branch logic"), ((i.address + 4) & 0xF0000000u) | (i.target << 2));
    case 4: case 5: case 6: case 7: case 20: case 21: case 22: case 23:
        return fmt::format(FMT_COMPILE("// Likely branch instruction at 0x{:X} - Handled by branch logic"), i.address);
    case 8:
        if (i.rt == 0) return "// NOP (addi to $zero)";
        // On overflow the exception is signalled and rt keeps its old value, since the register
        // write is in the else branch. Opcode 9 does the same addition without the check.
        return fmt::format(FMT_COMPILE("{{ uint32_t tmp; bool ov; ADD32_OV(GPR_U32(ctx, {}), (int32_t){}, tmp, ov); if (ov) "
                           "runtime->SignalException(ctx, EXCEPTION_INTEGER_OVERFLOW); else SET_GPR_S32(ctx, {}, "
                           "(int32_t)tmp); }}"),
                           i.rs, simm(i), i.rt);
    case 9:
        if (i.rt == 0) return "// NOP (addiu $zero, ...)";
        return fmt::format(FMT_COMPILE("SET_GPR_S32(ctx, {}, (int32_t)ADD32(GPR_U32(ctx, {}), {}));"), i.rt, i.rs, simm(i));
    case 10:
        return fmt::format(FMT_COMPILE("SET_GPR_U64(ctx, {}, ((int64_t)GPR_S64(ctx, {}) < (int64_t)(int32_t){}) ? 1 : 0);"), i.rt,
                           i.rs, simm(i));
    case 11:
        // The immediate is sign-extended before it is compared as unsigned. An immediate of -1
        // therefore stands for 0xFFFFFFFFFFFFFFFF, and every other register value is below it.
        return fmt::format(
            FMT_COMPILE("SET_GPR_U64(ctx, {}, ((uint64_t)GPR_U64(ctx, {}) < (uint64_t)(int64_t)(int32_t){}) ? 1 : 0);"), i.rt, i.rs,
            simm(i));
    // The three logical forms take the raw immediate, zero-extended, where the arithmetic ones use
    // simm. An AND with 0xFFFF therefore clears the upper 48 bits, and an OR or XOR leaves them
    // alone.
    case 12: return fmt::format(FMT_COMPILE("SET_GPR_U64(ctx, {}, GPR_U64(ctx, {}) & (uint64_t)(uint16_t){});"), i.rt, i.rs, i.immediate);
    case 13: return fmt::format(FMT_COMPILE("SET_GPR_U64(ctx, {}, GPR_U64(ctx, {}) | (uint64_t)(uint16_t){});"), i.rt, i.rs, i.immediate);
    case 14: return fmt::format(FMT_COMPILE("SET_GPR_U64(ctx, {}, GPR_U64(ctx, {}) ^ (uint64_t)(uint16_t){});"), i.rt, i.rs, i.immediate);
    // The shift is done on uint32_t because an immediate such as 0x8001 would overflow a signed
    // int; it gives 0x80010000, which is then handed on as a negative 32-bit number.
    case 15: return fmt::format(FMT_COMPILE("SET_GPR_S32(ctx, {}, (int32_t)((uint32_t){} << 16));"), i.rt, i.immediate);
    case 16: return translateCop0(i);
    case 17: return translateCop1(i);
    case 18: return translateCop2(i);
    case 24:
        // The sum is formed in uint64_t: a signed 64-bit addition that overflows is undefined in C++.
        return fmt::format(FMT_COMPILE("{{ int64_t src = (int64_t)GPR_S64(ctx, {}); int64_t imm = (int64_t)(int32_t){}; int64_t res "
                           "= (int64_t)((uint64_t)src + (uint64_t)imm); if (((src ^ imm) >= 0) && ((src ^ res) < 0))    "
                           " runtime->SignalException(ctx, EXCEPTION_INTEGER_OVERFLOW); else SET_GPR_S64(ctx, {}, res); }}"),
                           i.rs, simm(i), i.rt);
    case 25:
        // The addition of opcode 24 without its overflow check. The operands are added as
        // uint64_t, so a sum past the signed range wraps.
        return fmt::format(FMT_COMPILE("SET_GPR_S64(ctx, {}, (int64_t)((uint64_t)GPR_S64(ctx, {}) + (uint64_t)(int64_t)(int32_t){}));"),
                           i.rt, i.rs, simm(i));
    case 26: return unalignedDoubleLoad(*this, i, false);
    case 27: return unalignedDoubleLoad(*this, i, true);
    case 30: return fmt::format(FMT_COMPILE("SET_GPR_VEC(ctx, {}, {});"), i.rt, load(128));
    case 31: return store(128, fmt::format(FMT_COMPILE("GPR_VEC(ctx, {})"), i.rt));
    // Opcodes 32, 33 and 35 cast the loaded value to a signed type and use the signed setter; 36,
    // 37 and 39 are their zero-extending partners. A byte 0x80 is thus -128 under opcode 32 and
    // 128 under opcode 36.
    case 32: return fmt::format(FMT_COMPILE("SET_GPR_S32(ctx, {}, (int8_t){});"), i.rt, load(8));
    case 33: return fmt::format(FMT_COMPILE("SET_GPR_S32(ctx, {}, (int16_t){});"), i.rt, load(16));
    case 34: return unalignedWordLoad(*this, i, false);
    case 35: return fmt::format(FMT_COMPILE("SET_GPR_S32(ctx, {}, (int32_t){});"), i.rt, load(32));
    case 36: return fmt::format(FMT_COMPILE("SET_GPR_ZE32(ctx, {}, (uint8_t){});"), i.rt, load(8));
    case 37: return fmt::format(FMT_COMPILE("SET_GPR_ZE32(ctx, {}, (uint16_t){});"), i.rt, load(16));
    case 38: return unalignedWordLoad(*this, i, true);
    case 39: return fmt::format(FMT_COMPILE("SET_GPR_ZE32(ctx, {}, {});"), i.rt, load(32));
    // The narrow stores cut the register down to the stored width, so its upper bits never reach
    // memory or the trace.
    case 40: return store(8, fmt::format(FMT_COMPILE("(uint8_t)GPR_U32(ctx, {})"), i.rt));
    case 41: return store(16, fmt::format(FMT_COMPILE("(uint16_t)GPR_U32(ctx, {})"), i.rt));
    case 42: return unalignedWordStore(*this, i, false);
    case 43: return store(32, fmt::format(FMT_COMPILE("GPR_U32(ctx, {})"), i.rt));
    case 44: return unalignedDoubleStore(*this, i, false);
    case 45: return unalignedDoubleStore(*this, i, true);
    case 46: return unalignedWordStore(*this, i, true);
    case 47: return "// CACHE instruction (ignored)";
    case 48:
        // Loads a word and records its address as the link for opcode 56. The address is computed
        // before the register is written, because rs and rt may be the same register and the link
        // needs the old base.
        return fmt::format(FMT_COMPILE("{{ uint32_t addr = ADD32(GPR_U32(ctx, {}), {}); SET_GPR_S32(ctx, {}, (int32_t)READ32(addr)); "
                           "ctx->llbit = 1; ctx->lladdr = addr; }}"),
                           i.rs, simm(i), i.rt);
    case 49:
        // The bits are copied, not converted: a word of 0x3F800000 becomes 1.0f. Here rt is the
        // number of a floating-point register.
        return fmt::format(FMT_COMPILE("{{ uint32_t bits = {}; float f; std::memcpy(&f, &bits, sizeof(f)); ctx->f[{}] = f; }}"), load(32),
                           i.rt);
    case 51: return "// PREF instruction (ignored)";
    // Here rt numbers a vector register, and the cast only reinterprets the 128 bits.
    case 54: return fmt::format(FMT_COMPILE("ctx->vu0_vf[{}] = _mm_castsi128_ps({});"), i.rt, load(128));
    case 55: return fmt::format(FMT_COMPILE("SET_GPR_U64(ctx, {}, {});"), i.rt, load(64));
    case 56:
        // Stores only when the link set by opcode 48 is still there and names the same address,
        // and leaves 1 or 0 in rt as the answer. The memory write has to come first, since rt
        // holds the value to store until the answer replaces it. The link is cleared on both
        // paths, so a second attempt needs a new linked load.
        return fmt::format(FMT_COMPILE("{{ uint32_t addr = ADD32(GPR_U32(ctx, {}), {}); if (ctx->llbit && ctx->lladdr == addr) {{ "
                           "WRITE32(addr, GPR_U32(ctx, {})); SET_GPR_S32(ctx, {}, 1); }} else {{ SET_GPR_S32(ctx, {}, 0); "
                           "}} ctx->llbit = 0; ctx->lladdr = 0; }}"),
                           i.rs, simm(i), i.rt, i.rt, i.rt);
    case 57:
        // Calls emitStore itself instead of `store`, because the surrounding block already
        // supplies the semicolon. The float goes through memcpy so that its bits are stored
        // unchanged.
        return fmt::format(FMT_COMPILE("{{ float f = ctx->f[{}]; uint32_t bits; std::memcpy(&bits, &f, sizeof(bits)); {}; }}"), i.rt,
                           emitStore(i, hint, 32, addressText(i), "bits"));
    case 62: return store(128, fmt::format(FMT_COMPILE("_mm_castps_si128(ctx->vu0_vf[{}])"), i.rt));
    case 63: return store(64, fmt::format(FMT_COMPILE("GPR_U64(ctx, {})"), i.rt));
    default: return emitUnhandledInstruction(i, fmt::format(FMT_COMPILE("Unhandled opcode: 0x{:X}"), i.opcode));
    }
}

std::string CodeGenerator::translateSpecial(const Instruction& i) const {
    switch (i.function) {
    case 0:
        if (i.rd != 0) return fmt::format(FMT_COMPILE("SET_GPR_S32(ctx, {}, (int32_t)SLL32(GPR_U32(ctx, {}), {}));"), i.rd, i.rt, i.sa);
        // With rd 0 there is nothing to write. Only the all-zero form is shown as a NOP; any other
        // shift into register 0 yields an empty text, which callers have to accept.
        return i.rt == 0 && i.sa == 0 ? "// NOP" : "";
    case 2: return fmt::format(FMT_COMPILE("SET_GPR_S32(ctx, {}, (int32_t)SRL32(GPR_U32(ctx, {}), {}));"), i.rd, i.rt, i.sa);
    case 3: return fmt::format(FMT_COMPILE("SET_GPR_S32(ctx, {}, SRA32(GPR_S32(ctx, {}), {}));"), i.rd, i.rt, i.sa);
    case 4:
        // The variable shifts use only the low five bits of rs, so a count of 33 shifts by 1. It
        // also keeps the count below the 32-bit width. The 64-bit forms, functions 20, 22 and 23,
        // mask with 0x3F for the same reason.
        return fmt::format(FMT_COMPILE("SET_GPR_S32(ctx, {}, (int32_t)SLL32(GPR_U32(ctx, {}), GPR_U32(ctx, {}) & 0x1F));"), i.rd, i.rt,
                           i.rs);
    case 6:
        return fmt::format(FMT_COMPILE("SET_GPR_S32(ctx, {}, (int32_t)SRL32(GPR_U32(ctx, {}), GPR_U32(ctx, {}) & 0x1F));"), i.rd, i.rt,
                           i.rs);
    case 7:
        return fmt::format(FMT_COMPILE("SET_GPR_S32(ctx, {}, SRA32(GPR_S32(ctx, {}), GPR_U32(ctx, {}) & 0x1F));"), i.rd, i.rt, i.rs);
    case 8: return fmt::format(FMT_COMPILE("// JR ${} - Handled by branch logic"), i.rs);
    case 9: return fmt::format(FMT_COMPILE("// JALR ${}, ${} - Handled by branch logic"), i.rd, i.rs);
    case 10: return fmt::format(FMT_COMPILE("if (GPR_U64(ctx, {}) == 0) SET_GPR_VEC(ctx, {}, GPR_VEC(ctx, {}));"), i.rt, i.rd, i.rs);
    case 11: return fmt::format(FMT_COMPILE("if (GPR_U64(ctx, {}) != 0) SET_GPR_VEC(ctx, {}, GPR_VEC(ctx, {}));"), i.rt, i.rd, i.rs);
    case 12:
        // Two statements on two lines. The pc is moved to the next instruction first, so the
        // handler already finds it there. The second argument is the 20-bit code field held in
        // bits 6 to 25 of the raw instruction.
        return fmt::format(FMT_COMPILE("ctx->pc = 0x{:X}u;\nruntime->handleSyscall(rdram, ctx, 0x{:X}u);"), i.address + 4,
                           (i.raw >> 6) & 0xFFFFFu);
    case 13: return "runtime->handleBreak(rdram, ctx);";
    case 15: return "// SYNC instruction - memory barrier\n// In recompiled code, we don't need explicit memory barriers";
    case 16: return fmt::format(FMT_COMPILE("SET_GPR_U64(ctx, {}, ctx->hi);"), i.rd);
    case 17: return fmt::format(FMT_COMPILE("ctx->hi = GPR_U64(ctx, {});"), i.rs);
    case 18: return fmt::format(FMT_COMPILE("SET_GPR_U64(ctx, {}, ctx->lo);"), i.rd);
    case 19: return fmt::format(FMT_COMPILE("ctx->lo = GPR_U64(ctx, {});"), i.rs);
    case 20: return fmt::format(FMT_COMPILE("SET_GPR_U64(ctx, {}, GPR_U64(ctx, {}) << (GPR_U32(ctx, {}) & 0x3F));"), i.rd, i.rt, i.rs);
    case 22: return fmt::format(FMT_COMPILE("SET_GPR_U64(ctx, {}, GPR_U64(ctx, {}) >> (GPR_U32(ctx, {}) & 0x3F));"), i.rd, i.rt, i.rs);
    case 23: return fmt::format(FMT_COMPILE("SET_GPR_S64(ctx, {}, GPR_S64(ctx, {}) >> (GPR_U32(ctx, {}) & 0x3F));"), i.rd, i.rt, i.rs);
    case 24:
        // The 64-bit product is split into two halves, each sign-extended into its 64-bit
        // register. Multiplying 0x10000 by 0x10000 gives 0x100000000, hence lo 0 and hi 1. When rd
        // is not 0 it also receives the low half.
        if (i.rd != 0)
            return fmt::format(FMT_COMPILE("{{ int64_t result = (int64_t)GPR_S32(ctx, {}) * (int64_t)GPR_S32(ctx, {}); ctx->lo = "
                               "(uint64_t)(int64_t)(int32_t)result; ctx->hi = (uint64_t)(int64_t)(int32_t)(result >> 32); "
                               "SET_GPR_S32(ctx, {}, (int32_t)result); }}"),
                               i.rs, i.rt, i.rd);
        return fmt::format(FMT_COMPILE("{{ int64_t result = (int64_t)GPR_S32(ctx, {}) * (int64_t)GPR_S32(ctx, {}); ctx->lo = "
                           "(uint64_t)(int64_t)(int32_t)result; ctx->hi = (uint64_t)(int64_t)(int32_t)(result >> 32); }}"),
                           i.rs, i.rt);
    case 25:
        // The multiplication is unsigned, yet both halves are still sign-extended. 0xFFFFFFFF
        // times 2 is 0x1FFFFFFFE, so lo becomes 0xFFFFFFFFFFFFFFFE and hi becomes 1.
        if (i.rd != 0)
            return fmt::format(FMT_COMPILE("{{ uint64_t result = (uint64_t)GPR_U32(ctx, {}) * (uint64_t)GPR_U32(ctx, {}); ctx->lo = "
                               "(uint64_t)(int64_t)(int32_t)result; ctx->hi = (uint64_t)(int64_t)(int32_t)(result >> 32); "
                               "SET_GPR_S32(ctx, {}, (int32_t)result); }}"),
                               i.rs, i.rt, i.rd);
        return fmt::format(FMT_COMPILE("{{ uint64_t result = (uint64_t)GPR_U32(ctx, {}) * (uint64_t)GPR_U32(ctx, {}); ctx->lo = "
                           "(uint64_t)(int64_t)(int32_t)result; ctx->hi = (uint64_t)(int64_t)(int32_t)(result >> 32); }}"),
                           i.rs, i.rt);
    case 26:
        // The divisor is rt and the dividend rs, hence the swapped arguments. Two inputs must be
        // kept away from the C++ division, where they are undefined: INT32_MIN by -1 gives lo
        // INT32_MIN and hi 0, and a zero divisor gives lo 1 for a negative dividend or all ones
        // otherwise, with the dividend in hi. Ordinary division truncates: -7 by 2 leaves -3 in lo
        // and -1 in hi.
        return fmt::format(
            FMT_COMPILE("{{ int32_t divisor = GPR_S32(ctx, {});    int32_t dividend = GPR_S32(ctx, {});    if (divisor != 0) {{    "
            "    if (divisor == -1 && dividend == INT32_MIN) {{            ctx->lo = (uint64_t)(int64_t)INT32_MIN; ctx->hi "
            "= 0;        }} else {{            ctx->lo = (uint64_t)(int64_t)(dividend / divisor);            ctx->hi = "
            "(uint64_t)(int64_t)(dividend % divisor);        }}    }} else {{        ctx->lo = (dividend < 0) ? 1ull : "
            "0xFFFFFFFFFFFFFFFFull; ctx->hi = (uint64_t)(int64_t)dividend;    }} }}"),
            i.rt, i.rs);
    case 27:
        // Unsigned division cannot overflow, so only a zero divisor needs a branch: lo is then all
        // ones and hi the dividend. Quotient and remainder are sign-extended from 32 bits although
        // the division is unsigned.
        return fmt::format(FMT_COMPILE("{{ uint32_t divisor = GPR_U32(ctx, {}); if (divisor != 0) {{ ctx->lo = "
                           "(uint64_t)(int64_t)(int32_t)(GPR_U32(ctx, {}) / divisor); ctx->hi = "
                           "(uint64_t)(int64_t)(int32_t)(GPR_U32(ctx, {}) % divisor); }} else {{ ctx->lo = "
                           "0xFFFFFFFFFFFFFFFFull; ctx->hi = (uint64_t)(int64_t)(int32_t)GPR_U32(ctx,{}); }} }}"),
                           i.rt, i.rs, i.rs, i.rs);
    case 32:
        // The sum is formed in 64 bits, where two 32-bit values cannot overflow, and then compared
        // with the 32-bit limits. 0x7FFFFFFF plus 1 gives 2147483648, which raises the exception
        // and leaves rd unchanged.
        return fmt::format(FMT_COMPILE("{{     int32_t rs_val = GPR_S32(ctx, {});     int32_t rt_val = GPR_S32(ctx, {});     int64_t "
                           "result = (int64_t)rs_val + (int64_t)rt_val;     if (result > INT32_MAX || result < INT32_MIN) "
                           "{{         runtime->SignalException(ctx, EXCEPTION_INTEGER_OVERFLOW);     }} else {{         "
                           "SET_GPR_S32(ctx, {}, (int32_t)result);     }} }}"),
                           i.rs, i.rt, i.rd);
    case 33:
        return fmt::format(FMT_COMPILE("SET_GPR_S32(ctx, {}, (int32_t)ADD32(GPR_U32(ctx, {}), GPR_U32(ctx, {})));"), i.rd, i.rs, i.rt);
    case 34:
        return fmt::format(FMT_COMPILE("{{ uint32_t tmp; bool ov; SUB32_OV(GPR_U32(ctx, {}), GPR_U32(ctx, {}), tmp, ov); if (ov) "
                           "runtime->SignalException(ctx, EXCEPTION_INTEGER_OVERFLOW); else SET_GPR_S32(ctx, {}, "
                           "(int32_t)tmp); }}"),
                           i.rs, i.rt, i.rd);
    case 35:
        return fmt::format(FMT_COMPILE("SET_GPR_S32(ctx, {}, (int32_t)SUB32(GPR_U32(ctx, {}), GPR_U32(ctx, {})));"), i.rd, i.rs, i.rt);
    case 36: return fmt::format(FMT_COMPILE("SET_GPR_U64(ctx, {}, GPR_U64(ctx, {}) & GPR_U64(ctx, {}));"), i.rd, i.rs, i.rt);
    case 37: return fmt::format(FMT_COMPILE("SET_GPR_U64(ctx, {}, GPR_U64(ctx, {}) | GPR_U64(ctx, {}));"), i.rd, i.rs, i.rt);
    case 38: return fmt::format(FMT_COMPILE("SET_GPR_U64(ctx, {}, GPR_U64(ctx, {}) ^ GPR_U64(ctx, {}));"), i.rd, i.rs, i.rt);
    case 39: return fmt::format(FMT_COMPILE("SET_GPR_U64(ctx, {}, ~(GPR_U64(ctx, {}) | GPR_U64(ctx, {})));"), i.rd, i.rs, i.rt);
    case 40: return fmt::format(FMT_COMPILE("SET_GPR_U32(ctx, {}, ctx->sa);"), i.rd);
    // The mask limits ctx->sa to 0 to 127. REGIMM forms 24 and 25 set the same field from a byte
    // or halfword count.
    case 41: return fmt::format(FMT_COMPILE("ctx->sa = GPR_U32(ctx, {}) & 0x7F;"), i.rs);
    case 42:
        return fmt::format(FMT_COMPILE("SET_GPR_U64(ctx, {}, ((int64_t)GPR_S64(ctx, {}) < (int64_t)GPR_S64(ctx, {})) ? 1 : 0);"), i.rd,
                           i.rs, i.rt);
    case 43:
        return fmt::format(FMT_COMPILE("SET_GPR_U64(ctx, {}, ((uint64_t)GPR_U64(ctx, {}) < (uint64_t)GPR_U64(ctx, {})) ? 1 : 0);"),
                           i.rd, i.rs, i.rt);
    case 44:
        // Sums and differences are formed in uint64_t: signed 64-bit overflow is undefined in C++.
        return fmt::format(FMT_COMPILE("{{ int64_t a = (int64_t)GPR_S64(ctx, {}); int64_t b = (int64_t)GPR_S64(ctx, {}); int64_t r = "
                           "(int64_t)((uint64_t)a + (uint64_t)b); if (((a ^ b) >= 0) && ((a ^ r) < 0)) "
                           "runtime->SignalException(ctx, EXCEPTION_INTEGER_OVERFLOW); else SET_GPR_S64(ctx, {}, r); }}"),
                           i.rs, i.rt, i.rd);
    case 45:
        return fmt::format(FMT_COMPILE("SET_GPR_U64(ctx, {}, (uint64_t)GPR_U64(ctx, {}) + (uint64_t)GPR_U64(ctx, {}));"), i.rd, i.rs,
                           i.rt);
    case 46:
        // A difference can overflow only when the operands have different signs, and it did if the
        // result's sign then differs from that of `a`. The smallest int64_t minus 1 wraps to the
        // largest, which meets both conditions. Addition in function 44 tests for equal signs
        // instead.
        return fmt::format(FMT_COMPILE("{{ int64_t a = (int64_t)GPR_S64(ctx, {}); int64_t b = (int64_t)GPR_S64(ctx, {}); int64_t r = "
                           "(int64_t)((uint64_t)a - (uint64_t)b); if (((a ^ b) < 0) && ((a ^ r) < 0)) "
                           "runtime->SignalException(ctx, EXCEPTION_INTEGER_OVERFLOW); else SET_GPR_S64(ctx, {}, r); }}"),
                           i.rs, i.rt, i.rd);
    case 47: return fmt::format(FMT_COMPILE("SET_GPR_U64(ctx, {}, GPR_U64(ctx, {}) - GPR_U64(ctx, {}));"), i.rd, i.rs, i.rt);
    // Ordering traps need both a signed and an unsigned form. The equality traps, functions 52 and
    // 54, compare the same bits either way and so have just one.
    case 48: return registerTrap(i, "S64", ">=");
    case 49: return registerTrap(i, "U64", ">=");
    case 50: return registerTrap(i, "S64", "<");
    case 51: return registerTrap(i, "U64", "<");
    case 52: return registerTrap(i, "U64", "==");
    case 54: return registerTrap(i, "U64", "!=");
    case 56: return fmt::format(FMT_COMPILE("SET_GPR_U64(ctx, {}, GPR_U64(ctx, {}) << {});"), i.rd, i.rt, i.sa);
    case 58: return fmt::format(FMT_COMPILE("SET_GPR_U64(ctx, {}, GPR_U64(ctx, {}) >> {});"), i.rd, i.rt, i.sa);
    case 59: return fmt::format(FMT_COMPILE("SET_GPR_S64(ctx, {}, GPR_S64(ctx, {}) >> {});"), i.rd, i.rt, i.sa);
    // The 5-bit shift field cannot express counts above 31, so functions 60, 62 and 63 add 32 to
    // it. The count then runs from 32 to 63, still below the 64-bit width.
    case 60: return fmt::format(FMT_COMPILE("SET_GPR_U64(ctx, {}, GPR_U64(ctx, {}) << (32 + {}));"), i.rd, i.rt, i.sa);
    case 62: return fmt::format(FMT_COMPILE("SET_GPR_U64(ctx, {}, GPR_U64(ctx, {}) >> (32 + {}));"), i.rd, i.rt, i.sa);
    case 63: return fmt::format(FMT_COMPILE("SET_GPR_S64(ctx, {}, GPR_S64(ctx, {}) >> (32 + {}));"), i.rd, i.rt, i.sa);
    default: return emitUnhandledInstruction(i, fmt::format(FMT_COMPILE("Unhandled SPECIAL instruction: 0x{:X}"), i.function));
    }
}

std::string CodeGenerator::translateRegimm(const Instruction& i) const {
    switch (i.rt) {
    case 0: case 1: case 2: case 3: case 16: case 17: case 18: case 19:
        // The offset counts words from the instruction after the branch. At 0x1000 an immediate of
        // 3 gives 0x1000 + 4 + 12 = 0x1010.
        return fmt::format(FMT_COMPILE("// REGIMM branch instruction to 0x{:X} - Handled by branch logic"),
                           i.address + 4 + (simm(i) << 2));
    // In the immediate traps the accessor type and the cast go together: a signed comparison takes
    // the first cast, an unsigned one the double cast.
    case 8: return immediateTrap(i, "S64", ">=", "(int64_t)");
    case 9: return immediateTrap(i, "U64", ">=", "(uint64_t)(int64_t)");
    case 10: return immediateTrap(i, "S64", "<", "(int64_t)");
    case 11: return immediateTrap(i, "U64", "<", "(uint64_t)(int64_t)");
    case 12: return immediateTrap(i, "S64", "==", "(int64_t)");
    case 14: return immediateTrap(i, "S64", "!=", "(int64_t)");
    // The count is in bytes and is stored in bits, hence the shift by 3. Register value 5 and
    // immediate 1 combine to 4, so ctx->sa becomes 32; the largest result is 15 * 8 = 120.
    case 24: return fmt::format(FMT_COMPILE("ctx->sa = ((GPR_U32(ctx, {}) ^ (uint32_t){}) & 0xF) << 3;"), i.rs, simm(i));
    // The same with halfwords: three bits of count times 16, so 112 at most.
    case 25: return fmt::format(FMT_COMPILE("ctx->sa = ((GPR_U32(ctx, {}) ^ (uint32_t){}) & 0x7) << 4;"), i.rs, simm(i));
    default: return emitUnhandledInstruction(i, fmt::format(FMT_COMPILE("Unhandled REGIMM instruction: 0x{:X}"), i.rt));
    }
}

} // namespace quomp
