#pragma once

// Instruction records for code generator tests, built without the decoder: the bit fields of the
// word plus the few classification flags the emitter, the tracker and the kick search read.

#include "frontend/function.h"
#include "frontend/instruction.h"

#include <cstdint>
#include <string>
#include <utility>

namespace quomp::testing {

inline Instruction fields(uint32_t address, uint32_t raw) { return instructionFields(address, raw); }

// One translated word and the exact text expected for it.
struct GoldenRow {
    const char* name;
    uint32_t raw;
    const char* expected;
};

// A function the generator is to recompile, covering [start, end).
inline Function recompiled(std::string name, uint32_t start, uint32_t end) {
    Function f;
    f.name = std::move(name);
    f.start = start;
    f.end = end;
    f.isRecompiled = true;
    return f;
}

// The classification of the base set, as far as these tests use it.
inline Instruction classified(uint32_t address, uint32_t raw, std::string text = {}) {
    Instruction i = fields(address, raw);
    i.disassembly = std::move(text);
    const uint32_t op = i.opcode;
    if (op == 0) {
        switch (i.function) {
        case 8:
            i.isJump = i.hasDelaySlot = i.hasSideEffect = true;
            i.isReturn = i.rs == 31;
            break;
        case 9:
            i.isJump = i.isCall = i.hasDelaySlot = i.hasSideEffect = true;
            i.writesGpr = i.rd != 0;
            break;
        case 12: case 13: case 15: case 17: case 19: case 24: case 25: case 26: case 27:
            i.hasSideEffect = true;
            i.writesGpr = (i.function == 24 || i.function == 25) && i.rd != 0;
            break;
        default:
            i.writesGpr = i.rd != 0;
        }
    } else if (op == 2 || op == 3) {
        i.isJump = i.hasDelaySlot = i.hasSideEffect = true;
        i.isCall = i.writesGpr = op == 3;
    } else if ((op >= 4 && op <= 7) || (op >= 20 && op <= 23) || (op == 1 && (i.rt & 0xC) == 0)) {
        i.isBranch = i.hasDelaySlot = i.hasSideEffect = true;
        i.isCall = i.writesGpr = op == 1 && i.rt >= 16;
    } else if ((op >= 8 && op <= 15) || op == 24 || op == 25) {
        i.writesGpr = i.rt != 0;
    } else if ((op >= 32 && op <= 39) || op == 26 || op == 27 || op == 30 || op == 55 || op == 48) {
        i.isLoad = true;
        i.writesGpr = i.rt != 0;
        i.hasSideEffect = op == 48;
    } else if ((op >= 40 && op <= 46) || op == 31 || op == 63 || op == 56) {
        i.isStore = i.writesMemory = true;
        i.hasSideEffect = op == 56;
        i.writesGpr = op == 56 && i.rt != 0;
    }
    return i;
}

} // namespace quomp::testing
