#pragma once
// The kit's own row layout, shared by identification and text rendering.

#include "r5900/r5900.h"

namespace r5900::detail {

enum class OperandKind : uint8_t {
    None,
    Rs, Rt, Rd, Sa, Simm, Uimm, Memory, BranchTarget, JumpTarget, Code20, TrapCode, CacheOp,
    Ft, Fs, Fd, Fcr, Cop0Reg, PerfReg,
    VfRt, VfRd, ViRd,
    VFd, VFs, VFt, VFtBc, VFtW, VFsFsf, VFtFtf, VId, VIs, VIt, Imm5, CallAddress,
    Acc, I, Q, R, VIsPostInc, VItPostInc, VIsPreDec, VItPreDec, VIsAddress,
};

// Text options kept next to the descriptor flags in a row.
constexpr uint32_t kDescriptorFlags = (1u << 14) - 1;
constexpr uint32_t kDestSuffix = 1u << 16;     // the VU destination lanes follow the mnemonic
constexpr uint32_t kSingleLaneDest = 1u << 17;  // exactly one destination lane is well-formed

constexpr size_t kMaxOperands = 6;

struct Row {
    Table table;
    const char* mnemonic;
    uint32_t encoding;
    uint32_t fields;
    OperandKind operands[kMaxOperands];
    uint32_t flags;
};

const Row& row(Id id);

// The table a word falls into.
constexpr Table tableOf(uint32_t w) {
    constexpr uint64_t kOpcodesWithSubTables = 1ull << 0 | 1ull << 1 | 1ull << 16 | 1ull << 17 | 1ull << 18 | 1ull << 28;
    if (((kOpcodesWithSubTables >> (w >> 26)) & 1) == 0) return Table::Normal;
    const uint32_t rs = (w >> 21) & 0x1F;
    switch (w >> 26) {
    case 0: return Table::Special;
    case 1: return Table::Regimm;
    case 16:
        if (rs >= 16) return Table::Cop0Tlb;
        if (rs == 8) return Table::Cop0Bc0;
        if (rs == 0 || rs == 4) {
            const uint32_t rd = (w >> 11) & 0x1F;
            if (rd == 24) return Table::Cop0Debug;
            if (rd == 25) return Table::Cop0Perf;
        }
        return Table::Cop0;
    case 17:
        if (rs == 8) return Table::Cop1Bc1;
        if (rs == 16) return Table::Cop1S;
        if (rs == 20) return Table::Cop1W;
        return Table::Cop1;
    case 18:
        if (rs >= 16) return (w & 0x3F) < 0x3C ? Table::Cop2Special1 : Table::Cop2Special2;
        if (rs == 8) return Table::Cop2Bc2;
        return Table::Cop2;
    case 28:
        switch (w & 0x3F) {
        case 8: return Table::Mmi0;
        case 40: return Table::Mmi1;
        case 9: return Table::Mmi2;
        case 41: return Table::Mmi3;
        case 48: return Table::MmiPmfhl;
        default: return Table::Mmi;
        }
    default: return Table::Normal;
    }
}

// Where a table's selector sits in the word: slot = ((word >> shift) & mask) | (word & low).
struct SlotField {
    uint8_t shift;
    uint8_t mask;
    uint8_t low;
};

constexpr SlotField kSlotFields[static_cast<size_t>(Table::Count)] = {
    {26, 0x3F, 0},    // Normal: opcode
    {0, 0x3F, 0},     // Special: function (SYNC.P below)
    {16, 0x1F, 0},    // Regimm: rt
    {21, 0x1F, 0},    // Cop0: rs
    {16, 0x1F, 0},    // Cop0Bc0: rt
    {0, 0x3F, 0},     // Cop0Tlb: function
    {20, 0x08, 0x7},  // Cop0Debug: MF0 or MT0, and the register select
    {22, 0x02, 0x1},  // Cop0Perf: MF0 or MT0, and PS or PC
    {21, 0x1F, 0},    // Cop1: rs
    {16, 0x1F, 0},    // Cop1Bc1: rt
    {0, 0x3F, 0},     // Cop1S: function
    {0, 0x3F, 0},     // Cop1W: function
    {20, 0x3E, 0x1},  // Cop2: rs and the interlock bit
    {16, 0x1F, 0},    // Cop2Bc2: rt
    {0, 0x3F, 0},     // Cop2Special1: function
    {4, 0x7C, 0x3},   // Cop2Special2: bits 6..10 and 0..1
    {0, 0x3F, 0},     // Mmi: function
    {6, 0x1F, 0},     // Mmi0: sa
    {6, 0x1F, 0},     // Mmi1
    {6, 0x1F, 0},     // Mmi2
    {6, 0x1F, 0},     // Mmi3
    {6, 0x1F, 0},     // MmiPmfhl
};

// The word's slot in its table (below 128).
constexpr uint32_t tableSlot(Table t, uint32_t w) {
    // SYNC.P shares the function code of SYNC and is told apart by its stype.
    if (t == Table::Special && (w & 0x7FF) == 0x40F) return 64;
    const SlotField f = kSlotFields[static_cast<size_t>(t)];
    return ((w >> f.shift) & f.mask) | (w & f.low);
}

}  // namespace r5900::detail
