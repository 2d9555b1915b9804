#pragma once
// Function starts found by reading the guest's own code and data: the entry point, JAL targets,
// addresses built by LUI pairs or loaded through them, code pointers in data, and runs of
// two-word return stubs. A candidate that is not a call target must look like a prologue or a
// short leaf, and, where the rules say so, be used like a code pointer.

#include "elf_types.h"
#include "function.h"

#include <cstdint>
#include <string>
#include <vector>

namespace quomp {

// Bit n of a register mask stands for general register n.
constexpr uint32_t kArgumentRegisters = 0xFF0;       // $a0-$a3, $t0-$t3
constexpr uint32_t kPreservedRegisters = 0x70FF0000; // $s0-$s7, $gp, $sp, $fp

// What one instruction does to a tracked value, whatever registers hold it: the register bits
// it keeps (a write drops the written one) and, for a copy, where from and where to.
struct RegisterMove {
    uint32_t kept = ~0u;
    bool copies = false;
    uint32_t source = 0, destination = 0;
};

RegisterMove registerMoveOf(uint32_t word);

inline uint32_t applyMove(const RegisterMove& move, uint32_t mask) {
    return (mask & move.kept) | (move.copies && ((mask >> move.source) & 1) ? 1u << move.destination : 0);
}

// The registers whose value reaches one of `wanted` through the move.
inline uint32_t registersBefore(const RegisterMove& move, uint32_t wanted) {
    return (wanted & move.kept) | (move.copies && ((wanted >> move.destination) & 1) ? 1u << move.source : 0);
}

// The registers that hold a tracked value after one instruction: copies carry it along, any
// other write to a register drops it.
inline uint32_t trackRegisterMove(uint32_t word, uint32_t mask) { return applyMove(registerMoveOf(word), mask); }

// Whether the words at `address` look like the start of a function: a stack allocation or a
// save of $ra near the top, or (when allowed) an early return or jump, or a path to a return.
bool isLikelyFunctionStart(const std::vector<Section>& sections, uint32_t address, bool allowReturnOrJump,
                           bool allowReachesReturn, bool shortJumpWindow);

// A LW or LWU through a register of `mask` (whose upper half is `upper`) that loads a code
// address from initialised data: that address and the load's destination register.
bool resolvePointerLoad(const std::vector<Section>& sections, uint32_t word, uint32_t upper, uint32_t mask,
                        uint32_t& loaded, uint32_t& destination);

// A stretch of code between two known starts whose address walks stopped at their budget.
struct CutWindow {
    std::string section;
    uint32_t start = 0, end = 0; // addresses, end exclusive
};

// One function per accepted start, ascending, named "sub_%08X", end 0 (ends are worked out when
// the function list is merged). Windows whose walks stopped early are added to `cut`.
std::vector<Function> scanCodeForFunctions(const std::vector<Section>& sections, uint32_t entryPoint,
                                           std::vector<CutWindow>* cut = nullptr);

} // namespace quomp
