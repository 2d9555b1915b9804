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

// The word's slot in its table (below 128).
constexpr uint32_t tableSlot(Table t, uint32_t w) {
    switch (t) {
    case Table::Normal: return w >> 26;
    case Table::Special:
        // SYNC.P shares the function code of SYNC and is told apart by its stype.
        return ((w & 0x3F) == 0x0F && ((w >> 6) & 0x1F) == 0x10) ? 64 : (w & 0x3F);
    case Table::Regimm:
    case Table::Cop0Bc0:
    case Table::Cop1Bc1:
    case Table::Cop2Bc2: return (w >> 16) & 0x1F;
    case Table::Cop0:
    case Table::Cop1: return (w >> 21) & 0x1F;
    case Table::Cop0Debug: return ((w >> 23) & 1) << 3 | (w & 7);
    case Table::Cop0Perf: return ((w >> 23) & 1) << 1 | (w & 1);
    case Table::Cop2: return ((w >> 21) & 0x1F) << 1 | (w & 1);
    case Table::Cop2Special2: return ((w >> 6) & 0x1F) << 2 | (w & 3);
    case Table::Mmi0:
    case Table::Mmi1:
    case Table::Mmi2:
    case Table::Mmi3:
    case Table::MmiPmfhl: return (w >> 6) & 0x1F;
    default: return w & 0x3F;  // Cop0Tlb, Cop1S, Cop1W, Cop2Special1, Mmi
    }
}

}  // namespace r5900::detail
