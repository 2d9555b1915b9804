// Exact statement texts of the base translators: one row per form, raw word + known address +
// MMIO flag in, text out. Multi-line forms carry their line breaks in the expected text.

#include "codegen/code_generator.h"
#include "codegen/guest_memory_map.h"
#include "frontend/diagnostics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quomp {
namespace {

// Only the bit fields the translators read; the flags a test needs are set by the row.
Instruction fields(uint32_t address, uint32_t raw) {
    // Cuts a raw MIPS word into fields by bit position. For 0x2485FFF0, the ADDIU row, this gives
    // opcode 9, rs 4, rt 5 and immediate 0xFFF0. The fields overlap, so the same word also yields
    // rd 31, sa 31 and function 0x30; these carry no meaning for an immediate form. Everything is
    // filled in regardless of the format, and the expected texts show which fields count for which
    // opcode.
    Instruction i;
    // The address matters for texts that depend on position. SYSCALL at 0x100000 stores 0x100004
    // as the next pc, the REGIMM branch rows count their target from the instruction after the
    // branch, and the throwing statements print the address itself.
    i.address = address;
    // The undivided word is kept too, because unhandled encodings print it. The SYSCALL code also
    // spans several of the fields below: 0x02AF378C shifted right by 6 and cut to 20 bits is the
    // 0xABCDE in that row's text.
    i.raw = raw;
    // Shifting an unsigned 32-bit word by 26 leaves exactly six bits, so no mask is needed.
    // 0x8C85FFF0 >> 26 is 0x23, decimal 35, which is the number in the row name load35.
    i.opcode = raw >> 26;
    // First source register, and the base register of loads and stores. In 0x8FA80010, the stack
    // slot row, these five bits hold 29, so the address text starts from GPR_U32(ctx, 29).
    i.rs = (raw >> 21) & 0x1F;
    // The role of rt depends on the opcode: it is the destination of loads and immediate
    // arithmetic, the value register of stores and the second source of register forms. Under
    // opcode 1 it names no register but selects the operation: 0x0498FFF0 has rt 24, which is the
    // MTSAB row.
    i.rt = (raw >> 16) & 0x1F;
    // Destination of register forms. The rd0 rows clear these bits to show what a write to
    // register 0 turns into: 0x008500D8 still multiplies and sets lo and hi, but its text has no
    // SET_GPR_S32, whereas 0x008530D8 with rd 6 ends in one.
    i.rd = (raw >> 11) & 0x1F;
    // Five bits give shift amounts from 0 to 31. The 64-bit forms that need more add 32 in the
    // generated text: function 60 with sa 3 becomes << (32 + 3), a shift by 35.
    i.sa = (raw >> 6) & 0x1F;
    // Selects the operation when the opcode is 0, and for words flagged as MMI. The low six bits
    // of 0x008530FC are 0x3C, decimal 60, matching the row name dshift60.
    i.function = raw & 0x3F;
    // Zero-extended form, printed by the logical operations and LUI. 0xFFF0 comes out as 65520 in
    // the ANDI, ORI and XORI rows, so the upper 48 bits of the 64-bit operand are zero.
    i.immediate = raw & 0xFFFF;
    // The cast to int16_t makes bit 15 the sign, so 0xFFF0 becomes -16. The expected texts print
    // it as the unsigned 32-bit pattern 4294967280, which is 2^32 - 16; 64-bit forms therefore
    // wrap it in (int64_t)(int32_t) to get the negative value back before widening.
    i.simmediate = static_cast<int16_t>(raw & 0xFFFF);
    // The 26-bit jump field counts words, not bytes. For the J row it is 0x123456, and times four
    // that is the printed 0x48D158. The JAL row shows where the top four bits come from: 0x3FFFFFF
    // times four is 0x0FFFFFFC, and the 9 is taken from the address of the following instruction,
    // giving 0x9FFFFFFC.
    i.target = raw & 0x3FFFFFF;
    return i;
}

// One translation with its complete expected text. Rows are built by position, so the order of the
// fields below is fixed by the table. The same raw word may appear in several rows with another
// hint or flag: 0x8C85FFF0 alone occurs as a plain load, as a fast, mirror, MMIO and ROM access,
// and with the MMI flag set. A new path through a translator is covered by adding a row, with no
// change to the tests that walk the table.
struct GoldenRow {
    // Printed when a row fails, since the raw word alone says little. Where a name ends in a
    // number, that is mostly the decimal opcode, SPECIAL function or REGIMM rt value, so
    // unhandled19 is the opcode that the message prints as 0x13.
    const char* name;
    // The instruction word as fetched from guest memory. Bits a translator does not look at may
    // hold anything: JR is given as 0x008530C8, with rt, rd and sa filled in, and its text still
    // mentions register 4 and no other.
    uint32_t raw;
    // Guest address of the instruction, not of the data it accesses. The regimm wrap row uses 0x10
    // to force 32-bit wraparound: 0x14 plus an offset of -32768 * 4 is 0x14 - 0x20000, which must
    // print as 0xFFFE0014.
    uint32_t address;
    // An empty hint means the data address is not known at translation time, and the text computes
    // it from the base register. A known address replaces that computation: 0x123450 gives a FAST_
    // macro, while 0x1000E020 and 0xBFC00000 give a runtime call. The unaligned forms LWL to SDR
    // and the LL/SC pair get a known address in their rows as well, yet their texts still compute
    // addr at run time, because alignment and the link address depend on it.
    MemoryAddressHint hint;
    // Routes an access through the runtime even when the hint lies in main RAM: load35 mmio known
    // has the hint 0x100000 and still expects runtime->Load32. With an empty hint the runtime call
    // receives the computed address instead. LL and SC are the exceptions, as their mmio rows
    // expect the same READ32 and WRITE32 texts as without the flag.
    bool mmio;
    // The flag decides before the opcode does. With it, 0x8C85FFF0 is not a load, although its
    // opcode is 35; function 0x30 and sa 0x1F lead to the unhandled PMFHL text. Without it, a word
    // with opcode 28 is an unhandled opcode, as the unhandled28 row shows.
    bool mmi;
    // Compared in full, including runs of spaces and line breaks, so reformatting a template fails
    // its row even if the generated code means the same. An empty string is a valid result: SLL
    // rd0 produces no statement. The texts also pin edge cases. In LWL, offset 1 gives shift 16
    // and keepMask 0xFFFF, keeping the low half of the register, while offset 3 gives shift 0 and
    // replaces the whole word. In DIV, INT32_MIN / -1 has its own branch because that division
    // overflows in C++.
    const char* expected;
};

// Registers rs 4, rt 5, rd 6, shift 3 and the immediate 0xFFF0 (-16) unless a row says otherwise.
const GoldenRow kRows[] = {
    {"J", 0x08123456u, 0x100000u, {}, false, false,
     "// J 0x48D158 - Handled by branch logic"},
    {"JAL", 0x0FFFFFFFu, 0x9FFFFFF8u, {}, false, false,
     "// JAL 0x9FFFFFFC - Handled by branch logic"},
    {"branch4", 0x1085FFF0u, 0x100000u, {}, false, false,
     "// Likely branch instruction at 0x100000 - Handled by branch logic"},
    {"branch5", 0x1485FFF0u, 0x100000u, {}, false, false,
     "// Likely branch instruction at 0x100000 - Handled by branch logic"},
    {"branch6", 0x1885FFF0u, 0x100000u, {}, false, false,
     "// Likely branch instruction at 0x100000 - Handled by branch logic"},
    {"branch7", 0x1C85FFF0u, 0x100000u, {}, false, false,
     "// Likely branch instruction at 0x100000 - Handled by branch logic"},
    {"branch20", 0x5085FFF0u, 0x100000u, {}, false, false,
     "// Likely branch instruction at 0x100000 - Handled by branch logic"},
    {"branch21", 0x5485FFF0u, 0x100000u, {}, false, false,
     "// Likely branch instruction at 0x100000 - Handled by branch logic"},
    {"branch22", 0x5885FFF0u, 0x100000u, {}, false, false,
     "// Likely branch instruction at 0x100000 - Handled by branch logic"},
    {"branch23", 0x5C85FFF0u, 0x100000u, {}, false, false,
     "// Likely branch instruction at 0x100000 - Handled by branch logic"},
    {"ADDI zero", 0x2080FFF0u, 0x100000u, {}, false, false,
     "// NOP (addi to $zero)"},
    {"ADDI", 0x2085FFF0u, 0x100000u, {}, false, false,
     "{ uint32_t tmp; bool ov; ADD32_OV(GPR_U32(ctx, 4), (int32_t)4294967280, tmp, ov); if (ov) runtime->SignalException(ctx, EXCEPTION_INTEGER_OVERFLOW); else SET_GPR_S32(ctx, 5, (int32_t)tmp); }"},
    {"ADDIU zero", 0x2480FFF0u, 0x100000u, {}, false, false,
     "// NOP (addiu $zero, ...)"},
    {"ADDIU", 0x2485FFF0u, 0x100000u, {}, false, false,
     "SET_GPR_S32(ctx, 5, (int32_t)ADD32(GPR_U32(ctx, 4), 4294967280));"},
    {"SLTI", 0x2885FFF0u, 0x100000u, {}, false, false,
     "SET_GPR_U64(ctx, 5, ((int64_t)GPR_S64(ctx, 4) < (int64_t)(int32_t)4294967280) ? 1 : 0);"},
    {"SLTI zero", 0x2880FFF0u, 0x100000u, {}, false, false,
     "SET_GPR_U64(ctx, 0, ((int64_t)GPR_S64(ctx, 4) < (int64_t)(int32_t)4294967280) ? 1 : 0);"},
    {"SLTIU", 0x2C85FFF0u, 0x100000u, {}, false, false,
     "SET_GPR_U64(ctx, 5, ((uint64_t)GPR_U64(ctx, 4) < (uint64_t)(int64_t)(int32_t)4294967280) ? 1 : 0);"},
    {"ANDI", 0x3085FFF0u, 0x100000u, {}, false, false,
     "SET_GPR_U64(ctx, 5, GPR_U64(ctx, 4) & (uint64_t)(uint16_t)65520);"},
    {"ORI", 0x3485FFF0u, 0x100000u, {}, false, false,
     "SET_GPR_U64(ctx, 5, GPR_U64(ctx, 4) | (uint64_t)(uint16_t)65520);"},
    {"XORI", 0x3885FFF0u, 0x100000u, {}, false, false,
     "SET_GPR_U64(ctx, 5, GPR_U64(ctx, 4) ^ (uint64_t)(uint16_t)65520);"},
    {"LUI", 0x3C85FFF0u, 0x100000u, {}, false, false,
     "SET_GPR_S32(ctx, 5, (int32_t)((uint32_t)65520 << 16));"},
    {"DADDI", 0x6085FFF0u, 0x100000u, {}, false, false,
     "{ int64_t src = (int64_t)GPR_S64(ctx, 4); int64_t imm = (int64_t)(int32_t)4294967280; int64_t res = (int64_t)((uint64_t)src + (uint64_t)imm); if (((src ^ imm) >= 0) && ((src ^ res) < 0))     runtime->SignalException(ctx, EXCEPTION_INTEGER_OVERFLOW); else SET_GPR_S64(ctx, 5, res); }"},
    {"DADDIU", 0x6485FFF0u, 0x100000u, {}, false, false,
     "SET_GPR_S64(ctx, 5, (int64_t)((uint64_t)GPR_S64(ctx, 4) + (uint64_t)(int64_t)(int32_t)4294967280));"},
    {"load32", 0x8085FFF0u, 0x100000u, {}, false, false,
     "SET_GPR_S32(ctx, 5, (int8_t)READ8(ADD32(GPR_U32(ctx, 4), 4294967280)));"},
    {"load33", 0x8485FFF0u, 0x100000u, {}, false, false,
     "SET_GPR_S32(ctx, 5, (int16_t)READ16(ADD32(GPR_U32(ctx, 4), 4294967280)));"},
    {"load35", 0x8C85FFF0u, 0x100000u, {}, false, false,
     "SET_GPR_S32(ctx, 5, (int32_t)READ32(ADD32(GPR_U32(ctx, 4), 4294967280)));"},
    {"load36", 0x9085FFF0u, 0x100000u, {}, false, false,
     "SET_GPR_ZE32(ctx, 5, (uint8_t)READ8(ADD32(GPR_U32(ctx, 4), 4294967280)));"},
    {"load37", 0x9485FFF0u, 0x100000u, {}, false, false,
     "SET_GPR_ZE32(ctx, 5, (uint16_t)READ16(ADD32(GPR_U32(ctx, 4), 4294967280)));"},
    {"load39", 0x9C85FFF0u, 0x100000u, {}, false, false,
     "SET_GPR_ZE32(ctx, 5, READ32(ADD32(GPR_U32(ctx, 4), 4294967280)));"},
    {"load55", 0xDC85FFF0u, 0x100000u, {}, false, false,
     "SET_GPR_U64(ctx, 5, READ64(ADD32(GPR_U32(ctx, 4), 4294967280)));"},
    {"load30", 0x7885FFF0u, 0x100000u, {}, false, false,
     "SET_GPR_VEC(ctx, 5, READ128(ADD32(GPR_U32(ctx, 4), 4294967280)));"},
    {"LWC1", 0xC485FFF0u, 0x100000u, {}, false, false,
     "{ uint32_t bits = READ32(ADD32(GPR_U32(ctx, 4), 4294967280)); float f; std::memcpy(&f, &bits, sizeof(f)); ctx->f[5] = f; }"},
    {"LQC2", 0xD885FFF0u, 0x100000u, {}, false, false,
     "ctx->vu0_vf[5] = _mm_castsi128_ps(READ128(ADD32(GPR_U32(ctx, 4), 4294967280)));"},
    {"store40", 0xA085FFF0u, 0x100000u, {}, false, false,
     "WRITE8(ADD32(GPR_U32(ctx, 4), 4294967280), (uint8_t)GPR_U32(ctx, 5));"},
    {"store41", 0xA485FFF0u, 0x100000u, {}, false, false,
     "WRITE16(ADD32(GPR_U32(ctx, 4), 4294967280), (uint16_t)GPR_U32(ctx, 5));"},
    {"store43", 0xAC85FFF0u, 0x100000u, {}, false, false,
     "WRITE32(ADD32(GPR_U32(ctx, 4), 4294967280), GPR_U32(ctx, 5));"},
    {"store63", 0xFC85FFF0u, 0x100000u, {}, false, false,
     "WRITE64(ADD32(GPR_U32(ctx, 4), 4294967280), GPR_U64(ctx, 5));"},
    {"store31", 0x7C85FFF0u, 0x100000u, {}, false, false,
     "WRITE128(ADD32(GPR_U32(ctx, 4), 4294967280), GPR_VEC(ctx, 5));"},
    {"store62", 0xF885FFF0u, 0x100000u, {}, false, false,
     "WRITE128(ADD32(GPR_U32(ctx, 4), 4294967280), _mm_castps_si128(ctx->vu0_vf[5]));"},
    {"SWC1", 0xE485FFF0u, 0x100000u, {}, false, false,
     "{ float f = ctx->f[5]; uint32_t bits; std::memcpy(&bits, &f, sizeof(bits)); WRITE32(ADD32(GPR_U32(ctx, 4), 4294967280), bits); }"},
    {"load32 fast", 0x8085FFF0u, 0x100000u, {true, 0x123450u}, false, false,
     "SET_GPR_S32(ctx, 5, (int8_t)FAST_READ8(0x123450u));"},
    {"load33 fast", 0x8485FFF0u, 0x100000u, {true, 0x123450u}, false, false,
     "SET_GPR_S32(ctx, 5, (int16_t)FAST_READ16(0x123450u));"},
    {"load35 fast", 0x8C85FFF0u, 0x100000u, {true, 0x123450u}, false, false,
     "SET_GPR_S32(ctx, 5, (int32_t)FAST_READ32(0x123450u));"},
    {"load36 fast", 0x9085FFF0u, 0x100000u, {true, 0x123450u}, false, false,
     "SET_GPR_ZE32(ctx, 5, (uint8_t)FAST_READ8(0x123450u));"},
    {"load37 fast", 0x9485FFF0u, 0x100000u, {true, 0x123450u}, false, false,
     "SET_GPR_ZE32(ctx, 5, (uint16_t)FAST_READ16(0x123450u));"},
    {"load39 fast", 0x9C85FFF0u, 0x100000u, {true, 0x123450u}, false, false,
     "SET_GPR_ZE32(ctx, 5, FAST_READ32(0x123450u));"},
    {"load55 fast", 0xDC85FFF0u, 0x100000u, {true, 0x123450u}, false, false,
     "SET_GPR_U64(ctx, 5, FAST_READ64(0x123450u));"},
    {"load30 fast", 0x7885FFF0u, 0x100000u, {true, 0x123450u}, false, false,
     "SET_GPR_VEC(ctx, 5, FAST_READ128(0x123450u));"},
    {"LWC1 fast", 0xC485FFF0u, 0x100000u, {true, 0x123450u}, false, false,
     "{ uint32_t bits = FAST_READ32(0x123450u); float f; std::memcpy(&f, &bits, sizeof(f)); ctx->f[5] = f; }"},
    {"LQC2 fast", 0xD885FFF0u, 0x100000u, {true, 0x123450u}, false, false,
     "ctx->vu0_vf[5] = _mm_castsi128_ps(FAST_READ128(0x123450u));"},
    {"store40 fast", 0xA085FFF0u, 0x100000u, {true, 0x123450u}, false, false,
     "do { uint8_t _value = static_cast<uint8_t>((uint8_t)GPR_U32(ctx, 5)); ps2TraceGuestWrite(rdram, 0x123450u, 1u, _value, 0u, \"WRITE8\", ctx); FAST_WRITE8(0x123450u, _value); } while (0);"},
    {"store41 fast", 0xA485FFF0u, 0x100000u, {true, 0x123450u}, false, false,
     "do { uint16_t _value = static_cast<uint16_t>((uint16_t)GPR_U32(ctx, 5)); ps2TraceGuestWrite(rdram, 0x123450u, 2u, _value, 0u, \"WRITE16\", ctx); FAST_WRITE16(0x123450u, _value); } while (0);"},
    {"store43 fast", 0xAC85FFF0u, 0x100000u, {true, 0x123450u}, false, false,
     "do { uint32_t _value = static_cast<uint32_t>(GPR_U32(ctx, 5)); ps2TraceGuestWrite(rdram, 0x123450u, 4u, _value, 0u, \"WRITE32\", ctx); FAST_WRITE32(0x123450u, _value); } while (0);"},
    {"store63 fast", 0xFC85FFF0u, 0x100000u, {true, 0x123450u}, false, false,
     "do { uint64_t _value = static_cast<uint64_t>(GPR_U64(ctx, 5)); ps2TraceGuestWrite(rdram, 0x123450u, 8u, _value, 0u, \"WRITE64\", ctx); FAST_WRITE64(0x123450u, _value); } while (0);"},
    {"store31 fast", 0x7C85FFF0u, 0x100000u, {true, 0x123450u}, false, false,
     "do { __m128i _value = (GPR_VEC(ctx, 5)); const uint64_t _lo = static_cast<uint64_t>(PS2_EXTRACT_EPI64_0(_value)); const uint64_t _hi = static_cast<uint64_t>(PS2_EXTRACT_EPI64_1(_value)); ps2TraceGuestWrite(rdram, 0x123450u, 16u, _lo, _hi, \"WRITE128\", ctx); FAST_WRITE128(0x123450u, _value); } while (0);"},
    {"store62 fast", 0xF885FFF0u, 0x100000u, {true, 0x123450u}, false, false,
     "do { __m128i _value = (_mm_castps_si128(ctx->vu0_vf[5])); const uint64_t _lo = static_cast<uint64_t>(PS2_EXTRACT_EPI64_0(_value)); const uint64_t _hi = static_cast<uint64_t>(PS2_EXTRACT_EPI64_1(_value)); ps2TraceGuestWrite(rdram, 0x123450u, 16u, _lo, _hi, \"WRITE128\", ctx); FAST_WRITE128(0x123450u, _value); } while (0);"},
    {"SWC1 fast", 0xE485FFF0u, 0x100000u, {true, 0x123450u}, false, false,
     "{ float f = ctx->f[5]; uint32_t bits; std::memcpy(&bits, &f, sizeof(bits)); do { uint32_t _value = static_cast<uint32_t>(bits); ps2TraceGuestWrite(rdram, 0x123450u, 4u, _value, 0u, \"WRITE32\", ctx); FAST_WRITE32(0x123450u, _value); } while (0); }"},
    {"load32 mirror", 0x8085FFF0u, 0x100000u, {true, 0xA0123450u}, false, false,
     "SET_GPR_S32(ctx, 5, (int8_t)FAST_READ8(0xA0123450u));"},
    {"load33 mirror", 0x8485FFF0u, 0x100000u, {true, 0xA0123450u}, false, false,
     "SET_GPR_S32(ctx, 5, (int16_t)FAST_READ16(0xA0123450u));"},
    {"load35 mirror", 0x8C85FFF0u, 0x100000u, {true, 0xA0123450u}, false, false,
     "SET_GPR_S32(ctx, 5, (int32_t)FAST_READ32(0xA0123450u));"},
    {"load36 mirror", 0x9085FFF0u, 0x100000u, {true, 0xA0123450u}, false, false,
     "SET_GPR_ZE32(ctx, 5, (uint8_t)FAST_READ8(0xA0123450u));"},
    {"load37 mirror", 0x9485FFF0u, 0x100000u, {true, 0xA0123450u}, false, false,
     "SET_GPR_ZE32(ctx, 5, (uint16_t)FAST_READ16(0xA0123450u));"},
    {"load39 mirror", 0x9C85FFF0u, 0x100000u, {true, 0xA0123450u}, false, false,
     "SET_GPR_ZE32(ctx, 5, FAST_READ32(0xA0123450u));"},
    {"load55 mirror", 0xDC85FFF0u, 0x100000u, {true, 0xA0123450u}, false, false,
     "SET_GPR_U64(ctx, 5, FAST_READ64(0xA0123450u));"},
    {"load30 mirror", 0x7885FFF0u, 0x100000u, {true, 0xA0123450u}, false, false,
     "SET_GPR_VEC(ctx, 5, FAST_READ128(0xA0123450u));"},
    {"LWC1 mirror", 0xC485FFF0u, 0x100000u, {true, 0xA0123450u}, false, false,
     "{ uint32_t bits = FAST_READ32(0xA0123450u); float f; std::memcpy(&f, &bits, sizeof(f)); ctx->f[5] = f; }"},
    {"LQC2 mirror", 0xD885FFF0u, 0x100000u, {true, 0xA0123450u}, false, false,
     "ctx->vu0_vf[5] = _mm_castsi128_ps(FAST_READ128(0xA0123450u));"},
    {"store40 mmio", 0xA085FFF0u, 0x100000u, {}, true, false,
     "runtime->Store8(rdram, ctx, ADD32(GPR_U32(ctx, 4), 4294967280), (uint8_t)GPR_U32(ctx, 5));"},
    {"store41 mmio", 0xA485FFF0u, 0x100000u, {}, true, false,
     "runtime->Store16(rdram, ctx, ADD32(GPR_U32(ctx, 4), 4294967280), (uint16_t)GPR_U32(ctx, 5));"},
    {"store43 mmio", 0xAC85FFF0u, 0x100000u, {}, true, false,
     "runtime->Store32(rdram, ctx, ADD32(GPR_U32(ctx, 4), 4294967280), GPR_U32(ctx, 5));"},
    {"store63 mmio", 0xFC85FFF0u, 0x100000u, {}, true, false,
     "runtime->Store64(rdram, ctx, ADD32(GPR_U32(ctx, 4), 4294967280), GPR_U64(ctx, 5));"},
    {"store31 mmio", 0x7C85FFF0u, 0x100000u, {}, true, false,
     "runtime->Store128(rdram, ctx, ADD32(GPR_U32(ctx, 4), 4294967280), GPR_VEC(ctx, 5));"},
    {"store62 mmio", 0xF885FFF0u, 0x100000u, {}, true, false,
     "runtime->Store128(rdram, ctx, ADD32(GPR_U32(ctx, 4), 4294967280), _mm_castps_si128(ctx->vu0_vf[5]));"},
    {"SWC1 mmio", 0xE485FFF0u, 0x100000u, {}, true, false,
     "{ float f = ctx->f[5]; uint32_t bits; std::memcpy(&bits, &f, sizeof(bits)); runtime->Store32(rdram, ctx, ADD32(GPR_U32(ctx, 4), 4294967280), bits); }"},
    {"load32 mmio known", 0x8085FFF0u, 0x100000u, {true, 0x100000u}, true, false,
     "SET_GPR_S32(ctx, 5, (int8_t)runtime->Load8(rdram, ctx, 0x100000u));"},
    {"load33 mmio known", 0x8485FFF0u, 0x100000u, {true, 0x100000u}, true, false,
     "SET_GPR_S32(ctx, 5, (int16_t)runtime->Load16(rdram, ctx, 0x100000u));"},
    {"load35 mmio known", 0x8C85FFF0u, 0x100000u, {true, 0x100000u}, true, false,
     "SET_GPR_S32(ctx, 5, (int32_t)runtime->Load32(rdram, ctx, 0x100000u));"},
    {"load36 mmio known", 0x9085FFF0u, 0x100000u, {true, 0x100000u}, true, false,
     "SET_GPR_ZE32(ctx, 5, (uint8_t)runtime->Load8(rdram, ctx, 0x100000u));"},
    {"load37 mmio known", 0x9485FFF0u, 0x100000u, {true, 0x100000u}, true, false,
     "SET_GPR_ZE32(ctx, 5, (uint16_t)runtime->Load16(rdram, ctx, 0x100000u));"},
    {"load39 mmio known", 0x9C85FFF0u, 0x100000u, {true, 0x100000u}, true, false,
     "SET_GPR_ZE32(ctx, 5, runtime->Load32(rdram, ctx, 0x100000u));"},
    {"load55 mmio known", 0xDC85FFF0u, 0x100000u, {true, 0x100000u}, true, false,
     "SET_GPR_U64(ctx, 5, runtime->Load64(rdram, ctx, 0x100000u));"},
    {"load30 mmio known", 0x7885FFF0u, 0x100000u, {true, 0x100000u}, true, false,
     "SET_GPR_VEC(ctx, 5, runtime->Load128(rdram, ctx, 0x100000u));"},
    {"LWC1 mmio known", 0xC485FFF0u, 0x100000u, {true, 0x100000u}, true, false,
     "{ uint32_t bits = runtime->Load32(rdram, ctx, 0x100000u); float f; std::memcpy(&f, &bits, sizeof(f)); ctx->f[5] = f; }"},
    {"LQC2 mmio known", 0xD885FFF0u, 0x100000u, {true, 0x100000u}, true, false,
     "ctx->vu0_vf[5] = _mm_castsi128_ps(runtime->Load128(rdram, ctx, 0x100000u));"},
    {"store40 hardware", 0xA085FFF0u, 0x100000u, {true, 0x1000E020u}, false, false,
     "runtime->Store8(rdram, ctx, 0x1000E020u, (uint8_t)GPR_U32(ctx, 5));"},
    {"store41 hardware", 0xA485FFF0u, 0x100000u, {true, 0x1000E020u}, false, false,
     "runtime->Store16(rdram, ctx, 0x1000E020u, (uint16_t)GPR_U32(ctx, 5));"},
    {"store43 hardware", 0xAC85FFF0u, 0x100000u, {true, 0x1000E020u}, false, false,
     "runtime->Store32(rdram, ctx, 0x1000E020u, GPR_U32(ctx, 5));"},
    {"store63 hardware", 0xFC85FFF0u, 0x100000u, {true, 0x1000E020u}, false, false,
     "runtime->Store64(rdram, ctx, 0x1000E020u, GPR_U64(ctx, 5));"},
    {"store31 hardware", 0x7C85FFF0u, 0x100000u, {true, 0x1000E020u}, false, false,
     "runtime->Store128(rdram, ctx, 0x1000E020u, GPR_VEC(ctx, 5));"},
    {"store62 hardware", 0xF885FFF0u, 0x100000u, {true, 0x1000E020u}, false, false,
     "runtime->Store128(rdram, ctx, 0x1000E020u, _mm_castps_si128(ctx->vu0_vf[5]));"},
    {"SWC1 hardware", 0xE485FFF0u, 0x100000u, {true, 0x1000E020u}, false, false,
     "{ float f = ctx->f[5]; uint32_t bits; std::memcpy(&bits, &f, sizeof(bits)); runtime->Store32(rdram, ctx, 0x1000E020u, bits); }"},
    {"load32 rom", 0x8085FFF0u, 0x100000u, {true, 0xBFC00000u}, false, false,
     "SET_GPR_S32(ctx, 5, (int8_t)runtime->Load8(rdram, ctx, 0xBFC00000u));"},
    {"load33 rom", 0x8485FFF0u, 0x100000u, {true, 0xBFC00000u}, false, false,
     "SET_GPR_S32(ctx, 5, (int16_t)runtime->Load16(rdram, ctx, 0xBFC00000u));"},
    {"load35 rom", 0x8C85FFF0u, 0x100000u, {true, 0xBFC00000u}, false, false,
     "SET_GPR_S32(ctx, 5, (int32_t)runtime->Load32(rdram, ctx, 0xBFC00000u));"},
    {"load36 rom", 0x9085FFF0u, 0x100000u, {true, 0xBFC00000u}, false, false,
     "SET_GPR_ZE32(ctx, 5, (uint8_t)runtime->Load8(rdram, ctx, 0xBFC00000u));"},
    {"load37 rom", 0x9485FFF0u, 0x100000u, {true, 0xBFC00000u}, false, false,
     "SET_GPR_ZE32(ctx, 5, (uint16_t)runtime->Load16(rdram, ctx, 0xBFC00000u));"},
    {"load39 rom", 0x9C85FFF0u, 0x100000u, {true, 0xBFC00000u}, false, false,
     "SET_GPR_ZE32(ctx, 5, runtime->Load32(rdram, ctx, 0xBFC00000u));"},
    {"load55 rom", 0xDC85FFF0u, 0x100000u, {true, 0xBFC00000u}, false, false,
     "SET_GPR_U64(ctx, 5, runtime->Load64(rdram, ctx, 0xBFC00000u));"},
    {"load30 rom", 0x7885FFF0u, 0x100000u, {true, 0xBFC00000u}, false, false,
     "SET_GPR_VEC(ctx, 5, runtime->Load128(rdram, ctx, 0xBFC00000u));"},
    {"LWC1 rom", 0xC485FFF0u, 0x100000u, {true, 0xBFC00000u}, false, false,
     "{ uint32_t bits = runtime->Load32(rdram, ctx, 0xBFC00000u); float f; std::memcpy(&f, &bits, sizeof(f)); ctx->f[5] = f; }"},
    {"LQC2 rom", 0xD885FFF0u, 0x100000u, {true, 0xBFC00000u}, false, false,
     "ctx->vu0_vf[5] = _mm_castsi128_ps(runtime->Load128(rdram, ctx, 0xBFC00000u));"},
    {"LW stack slot", 0x8FA80010u, 0x100000u, {}, false, false,
     "SET_GPR_S32(ctx, 8, (int32_t)READ32(ADD32(GPR_U32(ctx, 29), 16)));"},
    {"LWL", 0x8885FFF0u, 0x100000u, {true, 0x123450u}, false, false,
     "{ uint32_t addr = ADD32(GPR_U32(ctx, 4), 4294967280); uint32_t aligned_addr = addr & ~3u; uint32_t offset = addr & 3u; uint32_t mem = READ32(aligned_addr); uint32_t shift = (3u - offset) << 3; uint32_t keepMask = (shift == 0) ? 0u : ((1u << shift) - 1u); uint32_t merged = (GPR_U32(ctx, 5) & keepMask) | (mem << shift); SET_GPR_S32(ctx, 5, (int32_t)merged); }"},
    {"LWR", 0x9885FFF0u, 0x100000u, {true, 0x123450u}, false, false,
     "{ uint32_t addr = ADD32(GPR_U32(ctx, 4), 4294967280); uint32_t aligned_addr = addr & ~3u; uint32_t offset = addr & 3u; uint32_t mem = READ32(aligned_addr); uint32_t shift = offset << 3; uint32_t keepMask = (offset == 0) ? 0u : (0xFFFFFFFFu << ((4u - offset) << 3)); uint32_t merged32 = (GPR_U32(ctx, 5) & keepMask) | (mem >> shift); uint64_t merged64 = (GPR_U64(ctx, 5) & 0xFFFFFFFF00000000ull) | (uint64_t)merged32; if (offset == 0) merged64 = (uint64_t)(int64_t)(int32_t)merged32; SET_GPR_U64(ctx, 5, merged64); }"},
    {"LDL", 0x6885FFF0u, 0x100000u, {true, 0x123450u}, false, false,
     "{ uint32_t addr = ADD32(GPR_U32(ctx, 4), 4294967280); uint32_t aligned_addr = addr & ~7u; uint32_t offset = addr & 7u; uint64_t mem = READ64(aligned_addr); uint32_t shift = (7u - offset) << 3; uint64_t keepMask = (shift == 0) ? 0ull : ((1ull << shift) - 1ull); SET_GPR_U64(ctx, 5, (GPR_U64(ctx, 5) & keepMask) | (mem << shift)); }"},
    {"LDR", 0x6C85FFF0u, 0x100000u, {true, 0x123450u}, false, false,
     "{ uint32_t addr = ADD32(GPR_U32(ctx, 4), 4294967280); uint32_t aligned_addr = addr & ~7u; uint32_t offset = addr & 7u; uint64_t mem = READ64(aligned_addr); uint32_t shift = offset << 3; uint64_t keepMask = (offset == 0) ? 0ull : (0xFFFFFFFFFFFFFFFFull << ((8u - offset) << 3)); SET_GPR_U64(ctx, 5, (GPR_U64(ctx, 5) & keepMask) | (mem >> shift)); }"},
    {"SWL", 0xA885FFF0u, 0x100000u, {true, 0x123450u}, false, false,
     "{ uint32_t addr = ADD32(GPR_U32(ctx, 4), 4294967280); uint32_t aligned_addr = addr & ~3u; uint32_t offset = addr & 3u; uint32_t shift = (3u - offset) << 3; uint32_t mask = 0xFFFFFFFFu >> shift; uint32_t old_data = READ32(aligned_addr); uint32_t val = GPR_U32(ctx, 5); uint32_t new_data = (old_data & ~mask) | ((val >> shift) & mask); WRITE32(aligned_addr, new_data); }"},
    {"SWR", 0xB885FFF0u, 0x100000u, {true, 0x123450u}, false, false,
     "{ uint32_t addr = ADD32(GPR_U32(ctx, 4), 4294967280); uint32_t aligned_addr = addr & ~3u; uint32_t offset = addr & 3u; uint32_t shift = offset << 3; uint32_t mask = 0xFFFFFFFFu << shift; uint32_t old_data = READ32(aligned_addr); uint32_t val = GPR_U32(ctx, 5); uint32_t new_data = (old_data & ~mask) | ((val << shift) & mask); WRITE32(aligned_addr, new_data); }"},
    {"SDL", 0xB085FFF0u, 0x100000u, {true, 0x123450u}, false, false,
     "{ uint32_t addr = ADD32(GPR_U32(ctx, 4), 4294967280); uint32_t aligned_addr = addr & ~7u; uint32_t offset = addr & 7u; uint32_t shift = (7u - offset) << 3; uint64_t mask = 0xFFFFFFFFFFFFFFFFull >> shift; uint64_t old_data = READ64(aligned_addr); uint64_t val = GPR_U64(ctx, 5); uint64_t new_data = (old_data & ~mask) | ((val >> shift) & mask); WRITE64(aligned_addr, new_data); }"},
    {"SDR", 0xB485FFF0u, 0x100000u, {true, 0x123450u}, false, false,
     "{ uint32_t addr = ADD32(GPR_U32(ctx, 4), 4294967280); uint32_t aligned_addr = addr & ~7u; uint32_t offset = addr & 7u; uint32_t shift = offset << 3; uint64_t mask = 0xFFFFFFFFFFFFFFFFull << shift; uint64_t old_data = READ64(aligned_addr); uint64_t val = GPR_U64(ctx, 5); uint64_t new_data = (old_data & ~mask) | ((val << shift) & mask); WRITE64(aligned_addr, new_data); }"},
    {"LL", 0xC085FFF0u, 0x100000u, {true, 0x123450u}, false, false,
     "{ uint32_t addr = ADD32(GPR_U32(ctx, 4), 4294967280); SET_GPR_S32(ctx, 5, (int32_t)READ32(addr)); ctx->llbit = 1; ctx->lladdr = addr; }"},
    {"SC", 0xE085FFF0u, 0x100000u, {true, 0x123450u}, false, false,
     "{ uint32_t addr = ADD32(GPR_U32(ctx, 4), 4294967280); if (ctx->llbit && ctx->lladdr == addr) { WRITE32(addr, GPR_U32(ctx, 5)); SET_GPR_S32(ctx, 5, 1); } else { SET_GPR_S32(ctx, 5, 0); } ctx->llbit = 0; ctx->lladdr = 0; }"},
    {"LWL mmio", 0x8885FFF0u, 0x100000u, {true, 0x123450u}, true, false,
     "{ uint32_t addr = ADD32(GPR_U32(ctx, 4), 4294967280); uint32_t aligned_addr = addr & ~3u; uint32_t offset = addr & 3u; uint32_t mem = runtime->Load32(rdram, ctx, aligned_addr); uint32_t shift = (3u - offset) << 3; uint32_t keepMask = (shift == 0) ? 0u : ((1u << shift) - 1u); uint32_t merged = (GPR_U32(ctx, 5) & keepMask) | (mem << shift); SET_GPR_S32(ctx, 5, (int32_t)merged); }"},
    {"LWR mmio", 0x9885FFF0u, 0x100000u, {true, 0x123450u}, true, false,
     "{ uint32_t addr = ADD32(GPR_U32(ctx, 4), 4294967280); uint32_t aligned_addr = addr & ~3u; uint32_t offset = addr & 3u; uint32_t mem = runtime->Load32(rdram, ctx, aligned_addr); uint32_t shift = offset << 3; uint32_t keepMask = (offset == 0) ? 0u : (0xFFFFFFFFu << ((4u - offset) << 3)); uint32_t merged32 = (GPR_U32(ctx, 5) & keepMask) | (mem >> shift); uint64_t merged64 = (GPR_U64(ctx, 5) & 0xFFFFFFFF00000000ull) | (uint64_t)merged32; if (offset == 0) merged64 = (uint64_t)(int64_t)(int32_t)merged32; SET_GPR_U64(ctx, 5, merged64); }"},
    {"LDL mmio", 0x6885FFF0u, 0x100000u, {true, 0x123450u}, true, false,
     "{ uint32_t addr = ADD32(GPR_U32(ctx, 4), 4294967280); uint32_t aligned_addr = addr & ~7u; uint32_t offset = addr & 7u; uint64_t mem = runtime->Load64(rdram, ctx, aligned_addr); uint32_t shift = (7u - offset) << 3; uint64_t keepMask = (shift == 0) ? 0ull : ((1ull << shift) - 1ull); SET_GPR_U64(ctx, 5, (GPR_U64(ctx, 5) & keepMask) | (mem << shift)); }"},
    {"LDR mmio", 0x6C85FFF0u, 0x100000u, {true, 0x123450u}, true, false,
     "{ uint32_t addr = ADD32(GPR_U32(ctx, 4), 4294967280); uint32_t aligned_addr = addr & ~7u; uint32_t offset = addr & 7u; uint64_t mem = runtime->Load64(rdram, ctx, aligned_addr); uint32_t shift = offset << 3; uint64_t keepMask = (offset == 0) ? 0ull : (0xFFFFFFFFFFFFFFFFull << ((8u - offset) << 3)); SET_GPR_U64(ctx, 5, (GPR_U64(ctx, 5) & keepMask) | (mem >> shift)); }"},
    {"SWL mmio", 0xA885FFF0u, 0x100000u, {true, 0x123450u}, true, false,
     "{ uint32_t addr = ADD32(GPR_U32(ctx, 4), 4294967280); uint32_t aligned_addr = addr & ~3u; uint32_t offset = addr & 3u; uint32_t shift = (3u - offset) << 3; uint32_t mask = 0xFFFFFFFFu >> shift; uint32_t old_data = runtime->Load32(rdram, ctx, aligned_addr); uint32_t val = GPR_U32(ctx, 5); uint32_t new_data = (old_data & ~mask) | ((val >> shift) & mask); runtime->Store32(rdram, ctx, aligned_addr, new_data); }"},
    {"SWR mmio", 0xB885FFF0u, 0x100000u, {true, 0x123450u}, true, false,
     "{ uint32_t addr = ADD32(GPR_U32(ctx, 4), 4294967280); uint32_t aligned_addr = addr & ~3u; uint32_t offset = addr & 3u; uint32_t shift = offset << 3; uint32_t mask = 0xFFFFFFFFu << shift; uint32_t old_data = runtime->Load32(rdram, ctx, aligned_addr); uint32_t val = GPR_U32(ctx, 5); uint32_t new_data = (old_data & ~mask) | ((val << shift) & mask); runtime->Store32(rdram, ctx, aligned_addr, new_data); }"},
    {"SDL mmio", 0xB085FFF0u, 0x100000u, {true, 0x123450u}, true, false,
     "{ uint32_t addr = ADD32(GPR_U32(ctx, 4), 4294967280); uint32_t aligned_addr = addr & ~7u; uint32_t offset = addr & 7u; uint32_t shift = (7u - offset) << 3; uint64_t mask = 0xFFFFFFFFFFFFFFFFull >> shift; uint64_t old_data = runtime->Load64(rdram, ctx, aligned_addr); uint64_t val = GPR_U64(ctx, 5); uint64_t new_data = (old_data & ~mask) | ((val >> shift) & mask); runtime->Store64(rdram, ctx, aligned_addr, new_data); }"},
    {"SDR mmio", 0xB485FFF0u, 0x100000u, {true, 0x123450u}, true, false,
     "{ uint32_t addr = ADD32(GPR_U32(ctx, 4), 4294967280); uint32_t aligned_addr = addr & ~7u; uint32_t offset = addr & 7u; uint32_t shift = offset << 3; uint64_t mask = 0xFFFFFFFFFFFFFFFFull << shift; uint64_t old_data = runtime->Load64(rdram, ctx, aligned_addr); uint64_t val = GPR_U64(ctx, 5); uint64_t new_data = (old_data & ~mask) | ((val << shift) & mask); runtime->Store64(rdram, ctx, aligned_addr, new_data); }"},
    {"LL mmio", 0xC085FFF0u, 0x100000u, {true, 0x123450u}, true, false,
     "{ uint32_t addr = ADD32(GPR_U32(ctx, 4), 4294967280); SET_GPR_S32(ctx, 5, (int32_t)READ32(addr)); ctx->llbit = 1; ctx->lladdr = addr; }"},
    {"SC mmio", 0xE085FFF0u, 0x100000u, {true, 0x123450u}, true, false,
     "{ uint32_t addr = ADD32(GPR_U32(ctx, 4), 4294967280); if (ctx->llbit && ctx->lladdr == addr) { WRITE32(addr, GPR_U32(ctx, 5)); SET_GPR_S32(ctx, 5, 1); } else { SET_GPR_S32(ctx, 5, 0); } ctx->llbit = 0; ctx->lladdr = 0; }"},
    {"CACHE", 0xBC85FFF0u, 0x100000u, {}, false, false,
     "// CACHE instruction (ignored)"},
    {"PREF", 0xCC85FFF0u, 0x100000u, {}, false, false,
     "// PREF instruction (ignored)"},
    {"unhandled19", 0x4C85FFF0u, 0x100000u, {}, false, false,
     "throw std::runtime_error(\"Unhandled opcode: 0x13 at 0x100000 raw=0x4C85FFF0\");"},
    {"unhandled28", 0x7085FFF0u, 0x100000u, {}, false, false,
     "throw std::runtime_error(\"Unhandled opcode: 0x1C at 0x100000 raw=0x7085FFF0\");"},
    {"unhandled29", 0x7485FFF0u, 0x100000u, {}, false, false,
     "throw std::runtime_error(\"Unhandled opcode: 0x1D at 0x100000 raw=0x7485FFF0\");"},
    {"unhandled50", 0xC885FFF0u, 0x100000u, {}, false, false,
     "throw std::runtime_error(\"Unhandled opcode: 0x32 at 0x100000 raw=0xC885FFF0\");"},
    {"unhandled52", 0xD085FFF0u, 0x100000u, {}, false, false,
     "throw std::runtime_error(\"Unhandled opcode: 0x34 at 0x100000 raw=0xD085FFF0\");"},
    {"unhandled53", 0xD485FFF0u, 0x100000u, {}, false, false,
     "throw std::runtime_error(\"Unhandled opcode: 0x35 at 0x100000 raw=0xD485FFF0\");"},
    {"unhandled58", 0xE885FFF0u, 0x100000u, {}, false, false,
     "throw std::runtime_error(\"Unhandled opcode: 0x3A at 0x100000 raw=0xE885FFF0\");"},
    {"unhandled59", 0xEC85FFF0u, 0x100000u, {}, false, false,
     "throw std::runtime_error(\"Unhandled opcode: 0x3B at 0x100000 raw=0xEC85FFF0\");"},
    {"unhandled60", 0xF085FFF0u, 0x100000u, {}, false, false,
     "throw std::runtime_error(\"Unhandled opcode: 0x3C at 0x100000 raw=0xF085FFF0\");"},
    {"unhandled61", 0xF485FFF0u, 0x100000u, {}, false, false,
     "throw std::runtime_error(\"Unhandled opcode: 0x3D at 0x100000 raw=0xF485FFF0\");"},
    {"opcode 29 low address", 0x74000000u, 0x1000u, {}, false, false,
     "throw std::runtime_error(\"Unhandled opcode: 0x1D at 0x1000 raw=0x74000000\");"},
    {"SLL", 0x008530C0u, 0x100000u, {}, false, false,
     "SET_GPR_S32(ctx, 6, (int32_t)SLL32(GPR_U32(ctx, 5), 3));"},
    {"NOP", 0x00000000u, 0x100000u, {}, false, false,
     "// NOP"},
    {"SLL rd0", 0x00880080u, 0x100000u, {}, false, false,
     ""},
    {"SRL", 0x008530C2u, 0x100000u, {}, false, false,
     "SET_GPR_S32(ctx, 6, (int32_t)SRL32(GPR_U32(ctx, 5), 3));"},
    {"SRA", 0x008530C3u, 0x100000u, {}, false, false,
     "SET_GPR_S32(ctx, 6, SRA32(GPR_S32(ctx, 5), 3));"},
    {"SLLV", 0x008530C4u, 0x100000u, {}, false, false,
     "SET_GPR_S32(ctx, 6, (int32_t)SLL32(GPR_U32(ctx, 5), GPR_U32(ctx, 4) & 0x1F));"},
    {"SRLV", 0x008530C6u, 0x100000u, {}, false, false,
     "SET_GPR_S32(ctx, 6, (int32_t)SRL32(GPR_U32(ctx, 5), GPR_U32(ctx, 4) & 0x1F));"},
    {"SRAV", 0x008530C7u, 0x100000u, {}, false, false,
     "SET_GPR_S32(ctx, 6, SRA32(GPR_S32(ctx, 5), GPR_U32(ctx, 4) & 0x1F));"},
    {"JR", 0x008530C8u, 0x100000u, {}, false, false,
     "// JR $4 - Handled by branch logic"},
    {"JALR", 0x008530C9u, 0x100000u, {}, false, false,
     "// JALR $6, $4 - Handled by branch logic"},
    {"MOVZ", 0x008530CAu, 0x100000u, {}, false, false,
     "if (GPR_U64(ctx, 5) == 0) SET_GPR_VEC(ctx, 6, GPR_VEC(ctx, 4));"},
    {"MOVN", 0x008530CBu, 0x100000u, {}, false, false,
     "if (GPR_U64(ctx, 5) != 0) SET_GPR_VEC(ctx, 6, GPR_VEC(ctx, 4));"},
    {"SYSCALL", 0x02AF378Cu, 0x100000u, {}, false, false,
     "ctx->pc = 0x100004u;\nruntime->handleSyscall(rdram, ctx, 0xABCDEu);"},
    {"SYSCALL code 0", 0x0000000Cu, 0x200000u, {}, false, false,
     "ctx->pc = 0x200004u;\nruntime->handleSyscall(rdram, ctx, 0x0u);"},
    {"BREAK", 0x008530CDu, 0x100000u, {}, false, false,
     "runtime->handleBreak(rdram, ctx);"},
    {"SYNC", 0x008530CFu, 0x100000u, {}, false, false,
     "// SYNC instruction - memory barrier\n// In recompiled code, we don't need explicit memory barriers"},
    {"MFHI", 0x008530D0u, 0x100000u, {}, false, false,
     "SET_GPR_U64(ctx, 6, ctx->hi);"},
    {"MTHI", 0x008530D1u, 0x100000u, {}, false, false,
     "ctx->hi = GPR_U64(ctx, 4);"},
    {"MFLO", 0x008530D2u, 0x100000u, {}, false, false,
     "SET_GPR_U64(ctx, 6, ctx->lo);"},
    {"MTLO", 0x008530D3u, 0x100000u, {}, false, false,
     "ctx->lo = GPR_U64(ctx, 4);"},
    {"DSLLV", 0x008530D4u, 0x100000u, {}, false, false,
     "SET_GPR_U64(ctx, 6, GPR_U64(ctx, 5) << (GPR_U32(ctx, 4) & 0x3F));"},
    {"DSRLV", 0x008530D6u, 0x100000u, {}, false, false,
     "SET_GPR_U64(ctx, 6, GPR_U64(ctx, 5) >> (GPR_U32(ctx, 4) & 0x3F));"},
    {"DSRAV", 0x008530D7u, 0x100000u, {}, false, false,
     "SET_GPR_S64(ctx, 6, GPR_S64(ctx, 5) >> (GPR_U32(ctx, 4) & 0x3F));"},
    {"MULT", 0x008530D8u, 0x100000u, {}, false, false,
     "{ int64_t result = (int64_t)GPR_S32(ctx, 4) * (int64_t)GPR_S32(ctx, 5); ctx->lo = (uint64_t)(int64_t)(int32_t)result; ctx->hi = (uint64_t)(int64_t)(int32_t)(result >> 32); SET_GPR_S32(ctx, 6, (int32_t)result); }"},
    {"MULT rd0", 0x008500D8u, 0x100000u, {}, false, false,
     "{ int64_t result = (int64_t)GPR_S32(ctx, 4) * (int64_t)GPR_S32(ctx, 5); ctx->lo = (uint64_t)(int64_t)(int32_t)result; ctx->hi = (uint64_t)(int64_t)(int32_t)(result >> 32); }"},
    {"MULTU", 0x008530D9u, 0x100000u, {}, false, false,
     "{ uint64_t result = (uint64_t)GPR_U32(ctx, 4) * (uint64_t)GPR_U32(ctx, 5); ctx->lo = (uint64_t)(int64_t)(int32_t)result; ctx->hi = (uint64_t)(int64_t)(int32_t)(result >> 32); SET_GPR_S32(ctx, 6, (int32_t)result); }"},
    {"MULTU rd0", 0x008500D9u, 0x100000u, {}, false, false,
     "{ uint64_t result = (uint64_t)GPR_U32(ctx, 4) * (uint64_t)GPR_U32(ctx, 5); ctx->lo = (uint64_t)(int64_t)(int32_t)result; ctx->hi = (uint64_t)(int64_t)(int32_t)(result >> 32); }"},
    {"DIV", 0x008530DAu, 0x100000u, {}, false, false,
     "{ int32_t divisor = GPR_S32(ctx, 5);    int32_t dividend = GPR_S32(ctx, 4);    if (divisor != 0) {        if (divisor == -1 && dividend == INT32_MIN) {            ctx->lo = (uint64_t)(int64_t)INT32_MIN; ctx->hi = 0;        } else {            ctx->lo = (uint64_t)(int64_t)(dividend / divisor);            ctx->hi = (uint64_t)(int64_t)(dividend % divisor);        }    } else {        ctx->lo = (dividend < 0) ? 1ull : 0xFFFFFFFFFFFFFFFFull; ctx->hi = (uint64_t)(int64_t)dividend;    } }"},
    {"DIVU", 0x008530DBu, 0x100000u, {}, false, false,
     "{ uint32_t divisor = GPR_U32(ctx, 5); if (divisor != 0) { ctx->lo = (uint64_t)(int64_t)(int32_t)(GPR_U32(ctx, 4) / divisor); ctx->hi = (uint64_t)(int64_t)(int32_t)(GPR_U32(ctx, 4) % divisor); } else { ctx->lo = 0xFFFFFFFFFFFFFFFFull; ctx->hi = (uint64_t)(int64_t)(int32_t)GPR_U32(ctx,4); } }"},
    {"ADD", 0x008530E0u, 0x100000u, {}, false, false,
     "{     int32_t rs_val = GPR_S32(ctx, 4);     int32_t rt_val = GPR_S32(ctx, 5);     int64_t result = (int64_t)rs_val + (int64_t)rt_val;     if (result > INT32_MAX || result < INT32_MIN) {         runtime->SignalException(ctx, EXCEPTION_INTEGER_OVERFLOW);     } else {         SET_GPR_S32(ctx, 6, (int32_t)result);     } }"},
    {"ADDU", 0x008530E1u, 0x100000u, {}, false, false,
     "SET_GPR_S32(ctx, 6, (int32_t)ADD32(GPR_U32(ctx, 4), GPR_U32(ctx, 5)));"},
    {"SUB", 0x008530E2u, 0x100000u, {}, false, false,
     "{ uint32_t tmp; bool ov; SUB32_OV(GPR_U32(ctx, 4), GPR_U32(ctx, 5), tmp, ov); if (ov) runtime->SignalException(ctx, EXCEPTION_INTEGER_OVERFLOW); else SET_GPR_S32(ctx, 6, (int32_t)tmp); }"},
    {"SUBU", 0x008530E3u, 0x100000u, {}, false, false,
     "SET_GPR_S32(ctx, 6, (int32_t)SUB32(GPR_U32(ctx, 4), GPR_U32(ctx, 5)));"},
    {"logic36", 0x008530E4u, 0x100000u, {}, false, false,
     "SET_GPR_U64(ctx, 6, GPR_U64(ctx, 4) & GPR_U64(ctx, 5));"},
    {"logic37", 0x008530E5u, 0x100000u, {}, false, false,
     "SET_GPR_U64(ctx, 6, GPR_U64(ctx, 4) | GPR_U64(ctx, 5));"},
    {"logic38", 0x008530E6u, 0x100000u, {}, false, false,
     "SET_GPR_U64(ctx, 6, GPR_U64(ctx, 4) ^ GPR_U64(ctx, 5));"},
    {"logic39", 0x008530E7u, 0x100000u, {}, false, false,
     "SET_GPR_U64(ctx, 6, ~(GPR_U64(ctx, 4) | GPR_U64(ctx, 5)));"},
    {"MFSA", 0x008530E8u, 0x100000u, {}, false, false,
     "SET_GPR_U32(ctx, 6, ctx->sa);"},
    {"MTSA", 0x008530E9u, 0x100000u, {}, false, false,
     "ctx->sa = GPR_U32(ctx, 4) & 0x7F;"},
    {"SLT", 0x008530EAu, 0x100000u, {}, false, false,
     "SET_GPR_U64(ctx, 6, ((int64_t)GPR_S64(ctx, 4) < (int64_t)GPR_S64(ctx, 5)) ? 1 : 0);"},
    {"SLTU", 0x008530EBu, 0x100000u, {}, false, false,
     "SET_GPR_U64(ctx, 6, ((uint64_t)GPR_U64(ctx, 4) < (uint64_t)GPR_U64(ctx, 5)) ? 1 : 0);"},
    {"DADD", 0x008530ECu, 0x100000u, {}, false, false,
     "{ int64_t a = (int64_t)GPR_S64(ctx, 4); int64_t b = (int64_t)GPR_S64(ctx, 5); int64_t r = (int64_t)((uint64_t)a + (uint64_t)b); if (((a ^ b) >= 0) && ((a ^ r) < 0)) runtime->SignalException(ctx, EXCEPTION_INTEGER_OVERFLOW); else SET_GPR_S64(ctx, 6, r); }"},
    {"DADDU", 0x008530EDu, 0x100000u, {}, false, false,
     "SET_GPR_U64(ctx, 6, (uint64_t)GPR_U64(ctx, 4) + (uint64_t)GPR_U64(ctx, 5));"},
    {"DSUB", 0x008530EEu, 0x100000u, {}, false, false,
     "{ int64_t a = (int64_t)GPR_S64(ctx, 4); int64_t b = (int64_t)GPR_S64(ctx, 5); int64_t r = (int64_t)((uint64_t)a - (uint64_t)b); if (((a ^ b) < 0) && ((a ^ r) < 0)) runtime->SignalException(ctx, EXCEPTION_INTEGER_OVERFLOW); else SET_GPR_S64(ctx, 6, r); }"},
    {"DSUBU", 0x008530EFu, 0x100000u, {}, false, false,
     "SET_GPR_U64(ctx, 6, GPR_U64(ctx, 4) - GPR_U64(ctx, 5));"},
    {"trap48", 0x008530F0u, 0x100000u, {}, false, false,
     "if (GPR_S64(ctx, 4) >= GPR_S64(ctx, 5)) { runtime->handleTrap(rdram, ctx); }"},
    {"trap49", 0x008530F1u, 0x100000u, {}, false, false,
     "if (GPR_U64(ctx, 4) >= GPR_U64(ctx, 5)) { runtime->handleTrap(rdram, ctx); }"},
    {"trap50", 0x008530F2u, 0x100000u, {}, false, false,
     "if (GPR_S64(ctx, 4) < GPR_S64(ctx, 5)) { runtime->handleTrap(rdram, ctx); }"},
    {"trap51", 0x008530F3u, 0x100000u, {}, false, false,
     "if (GPR_U64(ctx, 4) < GPR_U64(ctx, 5)) { runtime->handleTrap(rdram, ctx); }"},
    {"trap52", 0x008530F4u, 0x100000u, {}, false, false,
     "if (GPR_U64(ctx, 4) == GPR_U64(ctx, 5)) { runtime->handleTrap(rdram, ctx); }"},
    {"trap54", 0x008530F6u, 0x100000u, {}, false, false,
     "if (GPR_U64(ctx, 4) != GPR_U64(ctx, 5)) { runtime->handleTrap(rdram, ctx); }"},
    {"dshift56", 0x008530F8u, 0x100000u, {}, false, false,
     "SET_GPR_U64(ctx, 6, GPR_U64(ctx, 5) << 3);"},
    {"dshift58", 0x008530FAu, 0x100000u, {}, false, false,
     "SET_GPR_U64(ctx, 6, GPR_U64(ctx, 5) >> 3);"},
    {"dshift59", 0x008530FBu, 0x100000u, {}, false, false,
     "SET_GPR_S64(ctx, 6, GPR_S64(ctx, 5) >> 3);"},
    {"dshift60", 0x008530FCu, 0x100000u, {}, false, false,
     "SET_GPR_U64(ctx, 6, GPR_U64(ctx, 5) << (32 + 3));"},
    {"dshift62", 0x008530FEu, 0x100000u, {}, false, false,
     "SET_GPR_U64(ctx, 6, GPR_U64(ctx, 5) >> (32 + 3));"},
    {"dshift63", 0x008530FFu, 0x100000u, {}, false, false,
     "SET_GPR_S64(ctx, 6, GPR_S64(ctx, 5) >> (32 + 3));"},
    {"special1", 0x008530C1u, 0x100000u, {}, false, false,
     "throw std::runtime_error(\"Unhandled SPECIAL instruction: 0x1 at 0x100000 raw=0x008530C1\");"},
    {"special5", 0x008530C5u, 0x100000u, {}, false, false,
     "throw std::runtime_error(\"Unhandled SPECIAL instruction: 0x5 at 0x100000 raw=0x008530C5\");"},
    {"special14", 0x008530CEu, 0x100000u, {}, false, false,
     "throw std::runtime_error(\"Unhandled SPECIAL instruction: 0xE at 0x100000 raw=0x008530CE\");"},
    {"special21", 0x008530D5u, 0x100000u, {}, false, false,
     "throw std::runtime_error(\"Unhandled SPECIAL instruction: 0x15 at 0x100000 raw=0x008530D5\");"},
    {"special28", 0x008530DCu, 0x100000u, {}, false, false,
     "throw std::runtime_error(\"Unhandled SPECIAL instruction: 0x1C at 0x100000 raw=0x008530DC\");"},
    {"special29", 0x008530DDu, 0x100000u, {}, false, false,
     "throw std::runtime_error(\"Unhandled SPECIAL instruction: 0x1D at 0x100000 raw=0x008530DD\");"},
    {"special30", 0x008530DEu, 0x100000u, {}, false, false,
     "throw std::runtime_error(\"Unhandled SPECIAL instruction: 0x1E at 0x100000 raw=0x008530DE\");"},
    {"special31", 0x008530DFu, 0x100000u, {}, false, false,
     "throw std::runtime_error(\"Unhandled SPECIAL instruction: 0x1F at 0x100000 raw=0x008530DF\");"},
    {"special53", 0x008530F5u, 0x100000u, {}, false, false,
     "throw std::runtime_error(\"Unhandled SPECIAL instruction: 0x35 at 0x100000 raw=0x008530F5\");"},
    {"special55", 0x008530F7u, 0x100000u, {}, false, false,
     "throw std::runtime_error(\"Unhandled SPECIAL instruction: 0x37 at 0x100000 raw=0x008530F7\");"},
    {"special57", 0x008530F9u, 0x100000u, {}, false, false,
     "throw std::runtime_error(\"Unhandled SPECIAL instruction: 0x39 at 0x100000 raw=0x008530F9\");"},
    {"special61", 0x008530FDu, 0x100000u, {}, false, false,
     "throw std::runtime_error(\"Unhandled SPECIAL instruction: 0x3D at 0x100000 raw=0x008530FD\");"},
    {"regimm branch0", 0x0480FFF0u, 0x100000u, {}, false, false,
     "// REGIMM branch instruction to 0xFFFC4 - Handled by branch logic"},
    {"regimm branch1", 0x0481FFF0u, 0x100000u, {}, false, false,
     "// REGIMM branch instruction to 0xFFFC4 - Handled by branch logic"},
    {"regimm branch2", 0x0482FFF0u, 0x100000u, {}, false, false,
     "// REGIMM branch instruction to 0xFFFC4 - Handled by branch logic"},
    {"regimm branch3", 0x0483FFF0u, 0x100000u, {}, false, false,
     "// REGIMM branch instruction to 0xFFFC4 - Handled by branch logic"},
    {"regimm branch16", 0x0490FFF0u, 0x100000u, {}, false, false,
     "// REGIMM branch instruction to 0xFFFC4 - Handled by branch logic"},
    {"regimm branch17", 0x0491FFF0u, 0x100000u, {}, false, false,
     "// REGIMM branch instruction to 0xFFFC4 - Handled by branch logic"},
    {"regimm branch18", 0x0492FFF0u, 0x100000u, {}, false, false,
     "// REGIMM branch instruction to 0xFFFC4 - Handled by branch logic"},
    {"regimm branch19", 0x0493FFF0u, 0x100000u, {}, false, false,
     "// REGIMM branch instruction to 0xFFFC4 - Handled by branch logic"},
    {"regimm wrap", 0x04818000u, 0x10u, {}, false, false,
     "// REGIMM branch instruction to 0xFFFE0014 - Handled by branch logic"},
    {"regimm trap8", 0x0488FFF0u, 0x100000u, {}, false, false,
     "if (GPR_S64(ctx, 4) >= (int64_t)(int32_t)4294967280) { runtime->handleTrap(rdram, ctx); }"},
    {"regimm trap9", 0x0489FFF0u, 0x100000u, {}, false, false,
     "if (GPR_U64(ctx, 4) >= (uint64_t)(int64_t)(int32_t)4294967280) { runtime->handleTrap(rdram, ctx); }"},
    {"regimm trap10", 0x048AFFF0u, 0x100000u, {}, false, false,
     "if (GPR_S64(ctx, 4) < (int64_t)(int32_t)4294967280) { runtime->handleTrap(rdram, ctx); }"},
    {"regimm trap11", 0x048BFFF0u, 0x100000u, {}, false, false,
     "if (GPR_U64(ctx, 4) < (uint64_t)(int64_t)(int32_t)4294967280) { runtime->handleTrap(rdram, ctx); }"},
    {"regimm trap12", 0x048CFFF0u, 0x100000u, {}, false, false,
     "if (GPR_S64(ctx, 4) == (int64_t)(int32_t)4294967280) { runtime->handleTrap(rdram, ctx); }"},
    {"regimm trap14", 0x048EFFF0u, 0x100000u, {}, false, false,
     "if (GPR_S64(ctx, 4) != (int64_t)(int32_t)4294967280) { runtime->handleTrap(rdram, ctx); }"},
    {"MTSAB", 0x0498FFF0u, 0x100000u, {}, false, false,
     "ctx->sa = ((GPR_U32(ctx, 4) ^ (uint32_t)4294967280) & 0xF) << 3;"},
    {"MTSAH", 0x0499FFF0u, 0x100000u, {}, false, false,
     "ctx->sa = ((GPR_U32(ctx, 4) ^ (uint32_t)4294967280) & 0x7) << 4;"},
    {"regimm4", 0x0484FFF0u, 0x100000u, {}, false, false,
     "throw std::runtime_error(\"Unhandled REGIMM instruction: 0x4 at 0x100000 raw=0x0484FFF0\");"},
    {"regimm5", 0x0485FFF0u, 0x100000u, {}, false, false,
     "throw std::runtime_error(\"Unhandled REGIMM instruction: 0x5 at 0x100000 raw=0x0485FFF0\");"},
    {"regimm6", 0x0486FFF0u, 0x100000u, {}, false, false,
     "throw std::runtime_error(\"Unhandled REGIMM instruction: 0x6 at 0x100000 raw=0x0486FFF0\");"},
    {"regimm7", 0x0487FFF0u, 0x100000u, {}, false, false,
     "throw std::runtime_error(\"Unhandled REGIMM instruction: 0x7 at 0x100000 raw=0x0487FFF0\");"},
    {"regimm13", 0x048DFFF0u, 0x100000u, {}, false, false,
     "throw std::runtime_error(\"Unhandled REGIMM instruction: 0xD at 0x100000 raw=0x048DFFF0\");"},
    {"regimm15", 0x048FFFF0u, 0x100000u, {}, false, false,
     "throw std::runtime_error(\"Unhandled REGIMM instruction: 0xF at 0x100000 raw=0x048FFFF0\");"},
    {"regimm20", 0x0494FFF0u, 0x100000u, {}, false, false,
     "throw std::runtime_error(\"Unhandled REGIMM instruction: 0x14 at 0x100000 raw=0x0494FFF0\");"},
    {"regimm21", 0x0495FFF0u, 0x100000u, {}, false, false,
     "throw std::runtime_error(\"Unhandled REGIMM instruction: 0x15 at 0x100000 raw=0x0495FFF0\");"},
    {"regimm22", 0x0496FFF0u, 0x100000u, {}, false, false,
     "throw std::runtime_error(\"Unhandled REGIMM instruction: 0x16 at 0x100000 raw=0x0496FFF0\");"},
    {"regimm23", 0x0497FFF0u, 0x100000u, {}, false, false,
     "throw std::runtime_error(\"Unhandled REGIMM instruction: 0x17 at 0x100000 raw=0x0497FFF0\");"},
    {"regimm26", 0x049AFFF0u, 0x100000u, {}, false, false,
     "throw std::runtime_error(\"Unhandled REGIMM instruction: 0x1A at 0x100000 raw=0x049AFFF0\");"},
    {"regimm27", 0x049BFFF0u, 0x100000u, {}, false, false,
     "throw std::runtime_error(\"Unhandled REGIMM instruction: 0x1B at 0x100000 raw=0x049BFFF0\");"},
    {"regimm28", 0x049CFFF0u, 0x100000u, {}, false, false,
     "throw std::runtime_error(\"Unhandled REGIMM instruction: 0x1C at 0x100000 raw=0x049CFFF0\");"},
    {"regimm29", 0x049DFFF0u, 0x100000u, {}, false, false,
     "throw std::runtime_error(\"Unhandled REGIMM instruction: 0x1D at 0x100000 raw=0x049DFFF0\");"},
    {"regimm30", 0x049EFFF0u, 0x100000u, {}, false, false,
     "throw std::runtime_error(\"Unhandled REGIMM instruction: 0x1E at 0x100000 raw=0x049EFFF0\");"},
    {"regimm31", 0x049FFFF0u, 0x100000u, {}, false, false,
     "throw std::runtime_error(\"Unhandled REGIMM instruction: 0x1F at 0x100000 raw=0x049FFFF0\");"},
    {"MMI", 0x708530C8u, 0x100000u, {}, false, true,
     "SET_GPR_VEC(ctx, 6, PS2_PMAXW(GPR_VEC(ctx, 4), GPR_VEC(ctx, 5)));"},
    {"MMI flag wins", 0x8C85FFF0u, 0x100000u, {}, false, true,
     "throw std::runtime_error(\"Unhandled PMFHL instruction: function 0x1F at 0x100000 raw=0x8C85FFF0\");"},
};

// Each test makes its own generator, so diagnostics attached in one test cannot reach another. As
// returned here it has no diagnostics; a test that wants events has to call setDiagnostics itself.
CodeGenerator makeGenerator() { return CodeGenerator({}, nullptr); }

// Walks the whole table through the two-argument entry point, the one that takes an address hint.
// It covers plain, fast, MMIO, hardware and ROM accesses as well as the statements for encodings
// without a translator, which come back as text here and do not throw inside the generator.
TEST(BaseTranslators, GoldenTexts) {
    // A single generator serves the whole table, so the expected texts hold only if translating
    // one row leaves nothing behind that alters a later one. LL followed by SC is such a pair: the
    // link state lives in ctx of the generated code, not in the generator.
    CodeGenerator generator = makeGenerator();
    for (const GoldenRow& row : kRows) {
        // Built anew for each row, so a flag set for one row cannot carry over into the next.
        Instruction i = fields(row.address, row.raw);
        i.isMmio = row.mmio;
        // No expected text contains 0x1000F000. The load35 mmio known row prints its hint,
        // 0x100000, and store43 mmio prints the base register sum. The recorded MMIO address
        // therefore must not leak into the statement, and a value found nowhere in the table makes
        // such a leak visible.
        i.mmioAddress = row.mmio ? 0x1000F000u : 0u;
        // Set from the row and not derived from opcode 28, which lets the table pair the flag with
        // any word.
        i.isMMI = row.mmi;
        // The result is a std::string, so this compares characters, not pointers. EXPECT lets the
        // loop go on after a mismatch, and one run lists each row that changed.
        EXPECT_EQ(generator.translateInstruction(i, row.hint), row.expected) << row.name;
    }
}

// The overload without a hint has to act as if the data address were unknown. Reusing the table
// keeps the two entry points from drifting apart: the text expected for an empty hint is also the
// text expected here.
TEST(BaseTranslators, HintlessEntryMatchesUnknownHint) {
    CodeGenerator generator = makeGenerator();
    for (const GoldenRow& row : kRows) {
        // A row with a known address has no counterpart here. The load35 fast row expects
        // FAST_READ32(0x123450u), but its word passed without the hint yields the
        // READ32(ADD32(...)) text of the load35 row, so comparing it would fail.
        if (row.hint.known) continue;
        Instruction i = fields(row.address, row.raw);
        // Some rows without a known address do set this flag, for instance store43 mmio. They show
        // that the runtime call with a computed address is reached through this overload too.
        // Unlike the test above, mmioAddress is left as fields() returned it, and the same text is
        // still expected.
        i.isMmio = row.mmio;
        // Needed for the two MMI rows, whose hints are empty and which are therefore not skipped;
        // without the flag, 0x708530C8 would be reported as unhandled opcode 0x1C.
        i.isMMI = row.mmi;
        EXPECT_EQ(generator.translateInstruction(i), row.expected) << row.name;
    }
}

// Checks the side channel of the unhandled paths: next to the throwing statement, an attached
// Diagnostics object receives one event per call. Repeats are not merged, so the number of events
// equals the number of unhandled instructions met and not the number of distinct encodings.
TEST(BaseTranslators, UnhandledEncodingsAreReportedOncePerOccurrence) {
    // Declared before the generator, which is given a pointer to it. Locals are destroyed in
    // reverse order, so the object outlives the generator that reports into it.
    Diagnostics diagnostics;
    CodeGenerator generator = makeGenerator();
    // Has to come before the first translation, since an event can be recorded only while an
    // object is attached.
    generator.setDiagnostics(&diagnostics);
    // Opcode 29 twice, SPECIAL function 1, REGIMM rt 4, and an unflagged opcode 28.
    const uint32_t words[] = {0x74000000u, 0x74000000u, 0x00000001u, 0x04040000u, 0x70000000u};
    // The returned texts are ignored because the table already pins them; here the interest is in
    // the events. The words take three different routes: opcodes 0x1D and 0x1C fail at the opcode
    // level, 0x00000001 has opcode 0 and fails on its function, and 0x04040000 has opcode 1 and
    // fails on rt 4.
    for (uint32_t raw : words) generator.translateInstruction(fields(0x1000, raw));
    // Opcodes with a translator of their own report nothing.
    generator.translateInstruction(fields(0x1000, 0x8FA80010u));
    // Calls the SPECIAL translator directly instead of going through the opcode dispatch. The
    // all-zero word is a NOP with a text of its own, so this entry must add no event either.
    generator.translateSpecial(fields(0x1000, 0x00000000u));

    // Five words, one of them repeated, give five. Counting distinct encodings would give 4, and
    // counting the two handled instructions above would give 7.
    EXPECT_EQ(diagnostics.counters().unhandledInstructions, 5u);
    // The counter and the event list are checked separately, because a total alone would not show
    // the order or the content of what was recorded.
    std::vector<DiagnosticEvent> events = diagnostics.events();
    // An ASSERT, as the lines below index up to events[4] and would read past the end of a shorter
    // list.
    ASSERT_EQ(events.size(), 5u);
    // The category is a fixed string that groups the opcode, SPECIAL and REGIMM failures; the kind
    // of failure is told apart by the message.
    EXPECT_EQ(events[0].category, "unhandled-instruction");
    // Recorded as an error even though translation carries on and returns a statement: the failure
    // itself surfaces when the generated code reaches that statement.
    EXPECT_EQ(events[0].severity, DiagnosticSeverity::Error);
    EXPECT_EQ(events[0].address, 0x1000u);
    // A separate flag tells an event at address 0 from one that has no address, which the number
    // alone could not do.
    EXPECT_TRUE(events[0].hasAddress);
    // The message differs from the generated statement for the same word. The table row for opcode
    // 29 at 0x1000 reads "0x1D at 0x1000 raw=0x74000000", while here the address part is absent
    // because the event carries it in its own field.
    EXPECT_EQ(events[0].message, "Unhandled opcode: 0x1D raw=0x74000000");
    // Index 2 is the third word, after the two equal ones, so this also checks that events keep
    // the order of the calls. The raw word is printed without leading zeros, as 0x1, whereas the
    // throwing statement pads it to eight digits.
    EXPECT_EQ(events[2].message, "Unhandled SPECIAL instruction: 0x1 raw=0x1");
    // The number in the text is the rt field, 4, since REGIMM uses it as the operation code. The
    // raw word 0x04040000 again loses its leading zero.
    EXPECT_EQ(events[3].message, "Unhandled REGIMM instruction: 0x4 raw=0x4040000");
    // Opcode 28 without the MMI flag ends at the opcode level. Had the word been treated as MMI,
    // the message would name an MMI operation and not opcode 0x1C.
    EXPECT_EQ(events[4].message, "Unhandled opcode: 0x1C raw=0x70000000");
}

// Reporting is optional. With no object attached, the emitter has to skip the event and still
// return its statement, because the caller places that text into the generated function.
TEST(BaseTranslators, WithoutDiagnosticsTheThrowingStatementStillComesBack) {
    CodeGenerator generator = makeGenerator();
    // Calls the emitter directly with a message of its own to isolate the framing around it: " at
    // ", the address and " raw=". The address keeps its natural length, 0xABCDEF0 with seven
    // digits, and the raw word 0x1 is padded to 0x00000001.
    EXPECT_EQ(generator.emitUnhandledInstruction(fields(0xABCDEF0u, 0x1u), "what"),
              "throw std::runtime_error(\"what at 0xABCDEF0 raw=0x00000001\");");
}

// Main RAM is 32 MiB. Only its physical range and the two kernel-segment mirrors may be reached
// through the unchecked fast macros; every other constant address becomes a runtime call.
TEST(GuestMemoryMap, FastOnlyInsideMainRam) {
    // Pairs an address with the expected route of a four-byte access: true for the fast macro,
    // false for the runtime call.
    struct Case { uint32_t address; bool fast; };
    // The values sit on both sides of each border. 32 MiB is 0x02000000 bytes, so 0x01FFFFFC is
    // the last whole word in RAM and 0x02000000 the first address outside. The same pair is
    // repeated in the mirrors, as 0x81FFFFFC and 0x82000000, then 0xA1FFFFFC and 0xA2000000.
    // 0x20000000 and 0xC0000000 show that clearing the upper bits alone would be too generous:
    // both would reduce to address 0 that way and still must not be fast.
    const Case cases[] = {
        {0x00000000u, true},  {0x00123450u, true},  {0x01FFFFFCu, true},  {0x02000000u, false},
        {0x0FFFFFFFu, false}, {0x10000000u, false}, {0x10010000u, false}, {0x11010000u, false},
        {0x12002000u, false}, {0x1FC00000u, false}, {0x1FFFFFFFu, false}, {0x20000000u, false},
        {0x70000000u, false}, {0x70004000u, false}, {0x7FFFFFFFu, false}, {0x80000000u, true},
        {0x80100000u, true},  {0x81FFFFFCu, true},  {0x82000000u, false}, {0x9FC00000u, false},
        {0xA0000000u, true},  {0xA1FFFFFCu, true},  {0xA2000000u, false}, {0xBFC00000u, false},
        {0xBFFFFFFFu, false}, {0xC0000000u, false}, {0xC0000010u, false}, {0xFFFFFFFFu, false},
    };
    CodeGenerator generator = makeGenerator();
    for (const Case& c : cases) {
        // The predicate is checked by itself first, with the size of the load translated below. If
        // both this and the text checks fail, the range test is at fault; if the text checks alone
        // fail, the generator is not following it. std::hex makes the failing address readable.
        EXPECT_EQ(isMainRamAccess(c.address, 4), c.fast) << std::hex << c.address;
        // Opcode 35 with rs 4, rt 5 and offset 0. The word is the same for every address, so
        // whatever changes in the text comes from the hint.
        Instruction lw = fields(0x100000, 0x8C850000u); // LW $5, 0($4)
        // The hint states the final data address as a known constant. The value of register 4
        // plays no part in the choice, since the translator cannot know it.
        std::string text = generator.translateInstruction(lw, {true, c.address});
        // Searching for the macro name with its opening bracket is enough here, as the complete
        // texts are pinned by the table. The check works in both directions: a fast address has to
        // use the macro, and any other address must not contain it.
        EXPECT_EQ(text.find("FAST_READ32(") != std::string::npos, c.fast) << text;
        // Together with the check above this rules out a third outcome. If the translator ignored
        // the hint and fell back to READ32 with a computed address, neither text would be found: a
        // RAM address would fail the check above and any other address would fail this one.
        EXPECT_EQ(text.find("runtime->Load32(rdram, ctx, ") != std::string::npos, !c.fast) << text;
    }
}

// An access that starts in RAM but runs past its end would read or write beyond the host buffer.
TEST(GuestMemoryMap, WholeAccessMustLieInMainRam) {
    // Adds the size of the access, since whether an address qualifies depends on how many bytes
    // follow it: 0x01FFFFFC passes with 4 bytes and fails with 8.
    struct Case { uint32_t address; uint32_t bytes; bool fast; };
    // An access passes when it ends at or before 0x02000000: 0x01FFFFFE with 2 bytes ends exactly
    // there, with 4 it would reach 0x02000002. The mirrors have the same limit, so 0xA1FFFFF8 with
    // 8 bytes passes. The 16-byte rows at 0x01FFFFF8 and 0x01FFFFFF pass because a quadword access
    // ignores the low four address bits and starts at 0x01FFFFF0. For 0xFFFFFFF0, adding 16 wraps
    // to 0 in 32 bits, and that must not count as being in RAM.
    const Case cases[] = {
        {0x01FFFFFFu, 1, true},  {0x01FFFFFEu, 2, true},  {0x01FFFFFFu, 2, false}, {0x01FFFFFCu, 4, true},
        {0x01FFFFFEu, 4, false}, {0x01FFFFF8u, 8, true},  {0x01FFFFFCu, 8, false}, {0x81FFFFFCu, 8, false},
        {0xA1FFFFF8u, 8, true},  {0x01FFFFF0u, 16, true}, {0x01FFFFF8u, 16, true}, {0x01FFFFFFu, 16, true},
        {0x02000000u, 16, false}, {0xFFFFFFF0u, 16, false},
    };
    // Covers the predicate alone. The three translations below then confirm that the translators
    // pass the real size of their access, which a four-byte load could not reveal.
    for (const Case& c : cases) EXPECT_EQ(isMainRamAccess(c.address, c.bytes), c.fast) << std::hex << c.address;

    // One load and one store that cross the end are expected to become runtime calls, followed by
    // a quadword load near the end that may stay fast.
    CodeGenerator generator = makeGenerator();
    // Eight bytes from 0x01FFFFFC would end at 0x02000004. The start is inside RAM, so a
    // translator that checked four bytes, or just the first one, would wrongly choose FAST_READ64.
    // The known address is kept as a constant in the runtime call, printed without its leading
    // zero.
    EXPECT_EQ(generator.translateInstruction(fields(0x100000, 0xDC850000u), {true, 0x01FFFFFCu}), // ld
              "SET_GPR_U64(ctx, 5, runtime->Load64(rdram, ctx, 0x1FFFFFCu));");
    // The same rule on the store side: four bytes from 0x01FFFFFE end two bytes past RAM. The
    // fallback also drops the tracing block that fast stores carry, leaving a plain Store32 call.
    EXPECT_EQ(generator.translateInstruction(fields(0x100000, 0xAC850000u), {true, 0x01FFFFFEu}), // sw
              "runtime->Store32(rdram, ctx, 0x1FFFFFEu, GPR_U32(ctx, 5));");
    // Counted from the unrounded address, 16 bytes would run 8 past the end, but the quadword
    // starts at 0x01FFFFF0 and fits exactly. The text still prints the address as it was hinted,
    // so the translator does not do the rounding in the constant it emits.
    EXPECT_EQ(generator.translateInstruction(fields(0x100000, 0x78850000u), {true, 0x01FFFFF8u}), // lq
              "SET_GPR_VEC(ctx, 5, FAST_READ128(0x1FFFFF8u));");
}

} // namespace
} // namespace quomp
