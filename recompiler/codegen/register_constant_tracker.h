#pragma once

#include "frontend/instruction.h"
#include "memory_hint.h"

#include <array>
#include <cstdint>

namespace quomp {

// The general registers whose low 32 bits are known at one point of straight-line code, from
// constants built with LUI, ORI, ADDIU and the like. Only register 0 is known after a reset.
// The emitter resets it wherever control may arrive from elsewhere (labels, after branches).
struct RegisterConstantTracker {
    std::array<bool, 32> known{};
    std::array<uint32_t, 32> value{};

    RegisterConstantTracker() { reset(); }

    void reset();
    void update(const Instruction& instruction);
    // The effective address of a load or store whose base register is known; unknown for
    // everything else (the unaligned and linked forms included).
    MemoryAddressHint memoryHint(const Instruction& instruction) const;

    // True for the loads and stores that memoryHint serves.
    static bool servesMemoryHint(uint32_t opcode);
};

} // namespace quomp
