// Disassembly text: rendering of one identified word into a caller's buffer, without
// allocation. The conventions are listed in r5900.h.
#include "r5900/r5900_table.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace r5900 {
namespace {

using detail::OperandKind;

constexpr const char* kGprNames[32] = {
    "$zero", "$at", "$v0", "$v1", "$a0", "$a1", "$a2", "$a3", "$t0", "$t1", "$t2",
    "$t3",   "$t4", "$t5", "$t6", "$t7", "$s0", "$s1", "$s2", "$s3", "$s4", "$s5",
    "$s6",   "$s7", "$t8", "$t9", "$k0", "$k1", "$gp", "$sp", "$fp", "$ra",
};

constexpr const char* kCop0Names[32] = {
    "Index", "Random", "EntryLo0", "EntryLo1", "Context", "PageMask", "Wired", "$7",
    "BadVAddr", "Count", "EntryHi", "Compare", "Status", "Cause", "EPC", "PRId",
    "Config", "$17", "$18", "$19", "$20", "$21", "$22", "BadPAddr",
    "Debug", "Perf", "$26", "$27", "TagLo", "TagHi", "ErrorEPC", "$31",
};

// Indexed by lane number, with x as 0, for the suffix and for the two-bit lane selectors alike.
constexpr char kLanes[] = "xyzw";

// Appends to a buffer of kMaxTextSize + 1 bytes; no text comes near that bound (the tests
// check it over every table), so the hot path carries no bounds checks.
struct Writer {
    // Borrowed from the caller. The Writer adds no NUL; disassemble does that once the length is
    // final.
    char* out;
    size_t length = 0;

    void put(char c) { out[length++] = c; }
    void put(const char* s) {
        while (*s) out[length++] = *s++;
    }
    // Digits come out lowest first and are then written in reverse. The do loop gives zero one
    // digit, and minDigits must not exceed the 8 places of the array: 0x1A with a minimum of 6
    // becomes "00001A".
    void hexDigits(uint32_t value, int minDigits) {
        char digits[8];
        int n = 0;
        do {
            digits[n++] = "0123456789ABCDEF"[value & 0xF];
            value >>= 4;
        } while (value != 0);
        while (n < minDigits) digits[n++] = '0';
        while (n > 0) put(digits[--n]);
    }
    void hex(uint32_t value) {
        put("0x");
        hexDigits(value, 1);
    }
    void signedHex(int32_t value) {
        if (value < 0) {
            put('-');
            // Negating as unsigned is defined even for the lowest int32_t, whose positive value
            // would not fit.
            hex(0u - static_cast<uint32_t>(value));
        } else {
            hex(static_cast<uint32_t>(value));
        }
    }
    void decimal(uint32_t value) {
        // Ten places hold the largest 32-bit value, 4294967295.
        char digits[10];
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (n > 0) put(digits[--n]);
    }
    // Does nothing when the text is already at or past the column, so callers that need a gap put
    // a space of their own.
    void padTo(size_t column) {
        while (length < column) out[length++] = ' ';
    }
    void reg(const char* prefix, uint32_t number) {
        put(prefix);
        decimal(number);
    }
};

uint32_t fieldRs(uint32_t w) { return (w >> 21) & 0x1F; }
uint32_t fieldRt(uint32_t w) { return (w >> 16) & 0x1F; }
uint32_t fieldRd(uint32_t w) { return (w >> 11) & 0x1F; }
uint32_t fieldSa(uint32_t w) { return (w >> 6) & 0x1F; }
// The int16_t cast extends the sign: 0xFFFC becomes -4 and prints as "-0x4".
int32_t simm(uint32_t w) { return static_cast<int16_t>(w & 0xFFFF); }

// Codes of zero are left out of the text.
bool isOmitted(OperandKind kind, uint32_t w) {
    switch (kind) {
    case OperandKind::Code20: return ((w >> 6) & 0xFFFFF) == 0;
    case OperandKind::TrapCode: return ((w >> 6) & 0x3FF) == 0;
    default: return false;
    }
}

// Takes everything from the word except for JumpTarget, which also needs the address. Several
// kinds read the same bits and differ only in the register prefix or the decoration.
void writeOperand(Writer& out, OperandKind kind, const Decoded& d) {
    const uint32_t w = d.word;
    switch (kind) {
    case OperandKind::None: break;
    case OperandKind::Rs: out.put(kGprNames[fieldRs(w)]); break;
    case OperandKind::Rt: out.put(kGprNames[fieldRt(w)]); break;
    case OperandKind::Rd: out.put(kGprNames[fieldRd(w)]); break;
    case OperandKind::Sa: out.decimal(fieldSa(w)); break;
    case OperandKind::Simm: out.signedHex(simm(w)); break;
    case OperandKind::Uimm: out.hex(w & 0xFFFF); break;
    case OperandKind::Memory:
        out.signedHex(simm(w));
        out.put('(');
        out.put(kGprNames[fieldRs(w)]);
        out.put(')');
        break;
    case OperandKind::BranchTarget:
        out.put(". + 4 + (");
        out.signedHex(simm(w));
        out.put(" << 2)");
        break;
    case OperandKind::JumpTarget:
        out.put("func_");
        // The top four bits come from the address of the delay slot, the rest from the 26-bit
        // field. At 0x00100000 the word 0x0C040400 gives 0x40400 << 2, so "func_101000".
        out.hexDigits(((d.address + 4) & 0xF0000000u) | ((w & 0x03FFFFFFu) << 2), 6);
        break;
    case OperandKind::Code20: out.hex((w >> 6) & 0xFFFFF); break;
    case OperandKind::TrapCode: out.hex((w >> 6) & 0x3FF); break;
    case OperandKind::CacheOp: out.hex(fieldRt(w)); break;
    case OperandKind::Ft: out.reg("$f", fieldRt(w)); break;
    case OperandKind::Fs: out.reg("$f", fieldRd(w)); break;
    case OperandKind::Fd: out.reg("$f", fieldSa(w)); break;
    case OperandKind::Fcr: out.reg("$", fieldRd(w)); break;
    case OperandKind::Cop0Reg: out.put(kCop0Names[fieldRd(w)]); break;
    case OperandKind::PerfReg: out.hex((w >> 1) & 0x1F); break;
    case OperandKind::VfRt: out.reg("$vf", fieldRt(w)); break;
    case OperandKind::VfRd: out.reg("$vf", fieldRd(w)); break;
    case OperandKind::ViRd: out.reg("$vi", fieldRd(w)); break;
    case OperandKind::VFd: out.reg("$vf", fieldSa(w)); break;
    case OperandKind::VFs: out.reg("$vf", fieldRd(w)); break;
    case OperandKind::VFt: out.reg("$vf", fieldRt(w)); break;
    case OperandKind::VFtBc:
        out.reg("$vf", fieldRt(w));
        // The low two bits of the function code select the broadcast lane.
        out.put(kLanes[w & 3]);
        break;
    case OperandKind::VFtW:
        out.reg("$vf", fieldRt(w));
        out.put('w');
        break;
    case OperandKind::VFsFsf:
        out.reg("$vf", fieldRd(w));
        out.put(kLanes[(w >> 21) & 3]);
        break;
    case OperandKind::VFtFtf:
        out.reg("$vf", fieldRt(w));
        out.put(kLanes[(w >> 23) & 3]);
        break;
    case OperandKind::VId: out.reg("$vi", fieldSa(w)); break;
    case OperandKind::VIs: out.reg("$vi", fieldRd(w)); break;
    case OperandKind::VIt: out.reg("$vi", fieldRt(w)); break;
    case OperandKind::Imm5: {
        const uint32_t raw = fieldSa(w);
        // Bit 4 is the sign of the 5-bit value: 0x1F gives 31 - 32 = -1, while 0x0F stays 15.
        out.signedHex((raw & 0x10) ? static_cast<int32_t>(raw) - 32 : static_cast<int32_t>(raw));
        break;
    }
    // The field counts units of 8 bytes, so 0x10 prints as "0x80".
    case OperandKind::CallAddress: out.hex(((w >> 6) & 0x7FFF) << 3); break;
    case OperandKind::Acc: out.put("$ACC"); break;
    case OperandKind::I: out.put("$I"); break;
    case OperandKind::Q: out.put("$Q"); break;
    case OperandKind::R: out.put("$R"); break;
    case OperandKind::VIsPostInc:
        out.reg("($vi", fieldRd(w));
        out.put("++)");
        break;
    case OperandKind::VItPostInc:
        out.reg("($vi", fieldRt(w));
        out.put("++)");
        break;
    case OperandKind::VIsPreDec:
        out.reg("(--$vi", fieldRd(w));
        out.put(')');
        break;
    case OperandKind::VItPreDec:
        out.reg("(--$vi", fieldRt(w));
        out.put(')');
        break;
    case OperandKind::VIsAddress:
        out.reg("($vi", fieldRd(w));
        out.put(')');
        break;
    }
}

// What to print for one instruction. It starts as a view of the table row and pseudoForm may
// replace it; both pointers refer to constant data, so nothing is owned.
struct Form {
    const char* mnemonic;
    const OperandKind* operands;  // kMaxOperands entries, None-terminated
    bool destSuffix;
};

// Entries not listed in these arrays are zero, which is OperandKind::None, and that ends the
// operand loop.
constexpr OperandKind kNoOperands[detail::kMaxOperands] = {};
constexpr OperandKind kRdRs[detail::kMaxOperands] = {OperandKind::Rd, OperandKind::Rs};
constexpr OperandKind kRdRt[detail::kMaxOperands] = {OperandKind::Rd, OperandKind::Rt};
constexpr OperandKind kTarget[detail::kMaxOperands] = {OperandKind::BranchTarget};
constexpr OperandKind kRsTarget[detail::kMaxOperands] = {OperandKind::Rs, OperandKind::BranchTarget};

// The instructions that can read as a pseudo-instruction; a flat table keeps the common case
// free of an indirect jump.
constexpr auto kMayBePseudo = [] {
    std::array<bool, static_cast<size_t>(Id::Count)> may{};
    // Must name every id that has a case in pseudoForm; writeInstruction never asks about an id
    // missing here, so its short form would not appear.
    for (Id id : {Id::Sll, Id::Addu, Id::Or, Id::Daddu, Id::Nor, Id::Subu, Id::Beq, Id::Bne, Id::Bgezal}) {
        may[static_cast<size_t>(id)] = true;
    }
    return may;
}();

// Replaces form and returns true when the operands allow a short form; otherwise form keeps the
// row's own mnemonic and operands.
bool pseudoForm(const Decoded& d, Form& form) {
    const uint32_t w = d.word;
    switch (d.id) {
    case Id::Sll:
        // Only the all-zero word is a nop; other SLL words keep their operands, even with $zero as
        // destination.
        if (w == 0) return form = {"nop", kNoOperands, false}, true;
        return false;
    case Id::Addu:
    case Id::Or:
    case Id::Daddu:
        if (fieldRt(w) == 0) return form = {"move", kRdRs, false}, true;
        return false;
    case Id::Nor:
        if (fieldRt(w) == 0) return form = {"not", kRdRs, false}, true;
        return false;
    case Id::Subu:
        if (fieldRs(w) == 0) return form = {"negu", kRdRt, false}, true;
        return false;
    case Id::Beq:
        // Must come before the beqz test, which a branch with both registers $zero would also
        // pass.
        if (fieldRs(w) == 0 && fieldRt(w) == 0) return form = {"b", kTarget, false}, true;
        if (fieldRt(w) == 0) return form = {"beqz", kRsTarget, false}, true;
        return false;
    case Id::Bne:
        if (fieldRt(w) == 0) return form = {"bnez", kRsTarget, false}, true;
        return false;
    case Id::Bgezal:
        if (fieldRs(w) == 0) return form = {"bal", kTarget, false}, true;
        return false;
    default: return false;
    }
}

void writeInstruction(Writer& out, const Decoded& d) {
    const detail::Row& r = detail::row(d.id);
    Form form{r.mnemonic, r.operands, (r.flags & detail::kDestSuffix) != 0};
    if (kMayBePseudo[static_cast<size_t>(d.id)]) pseudoForm(d, form);
    // Columns count from here and not from 0, because writeDataWord places this text after its own
    // prefix.
    const size_t start = out.length;
    out.put(form.mnemonic);
    const uint32_t dest = (d.word >> 21) & 0xF;
    if (form.destSuffix && dest != 0) {
        out.put('.');
        for (int lane = 0; lane < 4; ++lane) {
            // The highest of the four bits is x: a mask of 0xE writes "xyz" and 0x1 writes "w".
            if (dest & (8u >> lane)) out.put(kLanes[lane]);
        }
    }
    bool first = true;
    for (size_t i = 0; i < detail::kMaxOperands; ++i) {
        const OperandKind kind = form.operands[i];
        if (kind == OperandKind::None) break;
        // Skipped before any padding or separator is written, so a SYSCALL with code 0 ends right
        // after its mnemonic.
        if (isOmitted(kind, d.word)) continue;
        if (first) {
            // Padding waits for the first operand shown, which avoids trailing spaces. A mnemonic
            // of 11 or more characters, suffix included, still gets the one space below.
            out.padTo(start + 11);
            out.put(' ');
            first = false;
        } else {
            out.put(", ");
        }
        writeOperand(out, kind, d);
    }
}

// Also serves identified words with stray bits. The columns count from 0, so out must be empty on
// entry: the hex value ends at column 22 and the first '#' lands at 41.
void writeDataWord(Writer& out, const Decoded& d) {
    out.put(".word");
    out.padTo(11);
    out.put(" 0x");
    out.hexDigits(d.word, 8);
    out.padTo(40);
    out.put(" # ");
    if (isIdentified(d)) {
        writeInstruction(out, d);
    } else {
        out.put("INVALID");
    }
    out.put(" # ");
    // For an unidentified word this repeats the whole word.
    out.hexDigits(bitsOutsideFields(d), 8);
    out.put(" <InstrIdType: ");
    out.put(tableName(d.table));
    out.put('>');
}

}  // namespace

// Returns the length actually written, after any cut, and not the length the full text would have
// had. A capacity of 0 leaves the buffer untouched.
size_t disassemble(const Decoded& d, char* buffer, size_t capacity) {
    if (capacity == 0) return 0;
    char local[kMaxTextSize + 1];
    // The Writer checks no bounds, so it may write straight into the caller's buffer only if the
    // longest text and its NUL fit. Smaller buffers get a cut copy of local.
    const bool direct = capacity > kMaxTextSize;
    Writer out{direct ? buffer : local};
    if (isValid(d)) {
        writeInstruction(out, d);
    } else {
        writeDataWord(out, d);
    }
    size_t length = out.length;
    if (!direct) {
        // One byte is kept for the NUL: a capacity of 5 keeps at most 4 characters.
        length = std::min(length, capacity - 1);
        std::memcpy(buffer, local, length);
    }
    buffer[length] = '\0';
    return length;
}

std::string disassemble(const Decoded& d) {
    char buffer[kMaxTextSize + 1];
    // This size takes the direct path, so the text is never cut and is copied just once, into the
    // string.
    const size_t length = disassemble(d, buffer, sizeof(buffer));
    return std::string(buffer, length);
}

}  // namespace r5900
