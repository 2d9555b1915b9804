#pragma once
// The R5900 decoder kit: identifies one Emotion Engine word, answers its descriptor flags and
// renders its disassembly text. Pure and reentrant: every answer comes from constant tables and
// the arguments, so output workers may call it concurrently without locks.
//
// Text conventions (golden tests and generated comments depend on them; keep them stable):
// - Mnemonic left-justified and padded to 11 columns, one space, operands joined by ", ".
//   An instruction without operands is the mnemonic alone.
// - General registers by O32 name ("$zero", "$at", ..., "$ra"); COP1 registers "$f0".."$f31";
//   COP1 control registers (CFC1, CTC1) "$0".."$31"; VU0 registers "$vf0".."$vf31" and
//   "$vi0".."$vi31" (CFC2/CTC2 name the control registers by number as "$vi16".."$vi31").
// - COP0 registers by name: Index, Random, EntryLo0, EntryLo1, Context, PageMask, Wired,
//   BadVAddr, Count, EntryHi, Compare, Status, Cause, EPC, PRId, Config, BadPAddr, Debug,
//   Perf, TagLo, TagHi, ErrorEPC; the reserved numbers as "$7", "$17", ....
// - Immediates "0x%X", negative ones "-0x%X"; signed unless the instruction's immediate is
//   unsigned (ANDI, ORI, XORI, LUI). Shift amounts in decimal.
// - Memory operands "imm($base)". Branch targets ". + 4 + (imm << 2)". J/JAL targets
//   "func_%06X" of the absolute target.
// - SYSCALL and BREAK show their 20-bit code (bits 6..25) and the traps their 10-bit code
//   (bits 6..15) as one hex immediate, only when the code is not zero.
// - SYNC is "sync" (stype 0) or "sync.p" (stype 0x10); other stypes are invalid.
// - CACHE shows its operation and PREF its hint (the rt field) as a hex immediate before the
//   memory operand. MFPS/MFPC/MTPS/MTPC show the counter number as a hex immediate.
// - COP2 transfers show the interlock bit in the mnemonic ("qmfc2.i"); without it the plain
//   name ("qmfc2").
// - VU0 macro operations: the destination lanes follow the mnemonic (".xyzw"; no suffix when
//   the mask is 0); registers carry no lane, except a single selected lane, which is appended
//   to the register: the broadcast operand ("$vf1x"), the fsf/ftf selectors of VDIV, VSQRT,
//   VRSQRT, VMTIR, VRINIT, VRXOR, and the w of VCLIPw. ACC, I, Q and R are "$ACC", "$I", "$Q"
//   and "$R". Addressing forms: "($vi2)", "($vi2++)", "(--$vi2)". VIADDI shows its 5-bit
//   signed immediate; VCALLMS the byte address (immediate << 3); VCALLMSR its register.
// - Pseudo-instructions: nop (the zero word), move (ADDU, OR or DADDU with rt $zero), not
//   (NOR with rt $zero), negu (SUBU with rs $zero), b (BEQ $zero, $zero), beqz, bnez (BEQ, BNE
//   with rt $zero) and bal (BGEZAL $zero).
// - A word that cannot be identified, or that has bits set outside its instruction's fields:
//   ".word" padded to 11, " 0x%08X", spaces to column 40, " # ", the identified text
//   ("INVALID" when unidentified), " # %08X" of the bits outside the fields (the whole word
//   when unidentified) and " <InstrIdType: NAME>" with the table the word fell into.
// The text never holds a line break or a backslash.

#include <cstddef>
#include <cstdint>
#include <string>

namespace r5900 {

#define R5900_INSTRUCTION(id, ...) id,
enum class Id : uint16_t {
    Invalid = 0,
#include "r5900_instructions.def"
    Count
};
#undef R5900_INSTRUCTION

// The instruction table a word falls into; its name is the ".word" form's "<InstrIdType: ...>".
enum class Table : uint8_t {
    Normal, Special, Regimm, Cop0, Cop0Bc0, Cop0Tlb, Cop0Debug, Cop0Perf,
    Cop1, Cop1Bc1, Cop1S, Cop1W, Cop2, Cop2Bc2, Cop2Special1, Cop2Special2,
    Mmi, Mmi0, Mmi1, Mmi2, Mmi3, MmiPmfhl,
    Count
};

// Descriptor flags of one instruction.
enum Flag : uint32_t {
    kIsBranch = 1u << 0,
    kIsJump = 1u << 1,
    kIsTrap = 1u << 2,
    kModifiesRs = 1u << 3,
    kModifiesRt = 1u << 4,
    kModifiesRd = 1u << 5,
    kModifiesHi = 1u << 6,
    kModifiesLo = 1u << 7,
    kModifiesFs = 1u << 8,
    kModifiesFt = 1u << 9,
    kModifiesFd = 1u << 10,
    kDoesLink = 1u << 11,
    kDoesLoad = 1u << 12,
    kDoesStore = 1u << 13,
};

// One identified word. Cheap to copy; holds no pointers.
struct Decoded {
    uint32_t word = 0;
    uint32_t address = 0;
    Id id = Id::Invalid;
    Table table = Table::Normal;
    uint32_t descriptor = 0;  // the Flag bits of the identified instruction
};

Decoded decode(uint32_t word, uint32_t address);

inline bool isIdentified(const Decoded& d) { return d.id != Id::Invalid; }
inline uint32_t flags(const Decoded& d) { return d.descriptor; }  // 0 for an unidentified word
inline bool has(const Decoded& d, Flag f) { return (flags(d) & f) != 0; }
// Bits set outside the identified instruction's fields (the whole word when unidentified).
uint32_t bitsOutsideFields(const Decoded& d);
// Identified and no stray bits: the word is a well-formed instruction.
inline bool isValid(const Decoded& d) { return isIdentified(d) && bitsOutsideFields(d) == 0; }

// The linking instructions; J is no call.
inline bool isFunctionCall(const Decoded& d) { return has(d, kDoesLink); }
// JR $ra.
inline bool isReturn(const Decoded& d) { return d.id == Id::Jr && ((d.word >> 21) & 0x1F) == 31; }
// Branches and jumps.
inline bool hasDelaySlot(const Decoded& d) { return (flags(d) & (kIsBranch | kIsJump)) != 0; }

const char* mnemonic(Id id);  // "addiu", "vaddx", ...; "INVALID" for Id::Invalid
const char* tableName(Table table);  // "R5900_SPECIAL", ...

// Upper bound of the text length for this word (excluding the NUL).
constexpr size_t kMaxTextSize = 256;
inline size_t textSize(const Decoded&) { return kMaxTextSize; }
// Writes the NUL-terminated text into buffer (capacity bytes, at least 1) and returns its
// length; the text is cut to fit a smaller buffer.
size_t disassemble(const Decoded& d, char* buffer, size_t capacity);
std::string disassemble(const Decoded& d);

}  // namespace r5900
