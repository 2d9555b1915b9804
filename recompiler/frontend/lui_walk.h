#pragma once
// How a walk that follows a LUI's value moves through one word. The value is held in a set of
// registers (a mask); what the word does with it depends on the mask only through two things:
// whether one given register holds the value (a use of it), and how the registers that hold it
// change (copies and writes, the same for every register). So each word has one description
// that serves any mask, forwards for a walk and backwards for the registers a walk can still
// use at that word.

#include "code_scan.h"
#include "scan_words.h"

#include <cstdint>
#include <vector>

namespace quomp::scan {

// A walk state: an offset and the registers that hold the value there.
struct WorkItem {
    uint32_t offset;
    uint32_t mask;
};

// What a walk state does with the value: nothing the scan looks at, a load through it, an address
// completed from it, or an address completed from it in a branch's delay slot.
enum class Use : uint8_t { None, Load, Low, DelaySlotLow };

// One way on from a word: the offset entered and the move of the registers on the way there.
struct FlowEdge {
    uint32_t offset = 0;
    RegisterMove move;
    uint32_t kept = ~0u; // a call keeps only the preserved registers
};

// What a word does with a value, whatever registers hold it: the use it makes when `useRegister`
// holds the value (a completed address ends the walk there), and the ways on otherwise.
struct WordFlow {
    Use use = Use::None;
    uint32_t useRegister = 0;
    FlowEdge edges[2];
    uint32_t edgeCount = 0;
    void add(uint32_t offset, const RegisterMove& move, uint32_t kept = ~0u) { edges[edgeCount++] = {offset, move, kept}; }
};

// The word at `o` must exist.
inline WordFlow flowOf(const Section& s, uint32_t o) {
    const uint32_t w = wordAt(s, o);
    WordFlow flow;
    if (opcodeOf(w) == 35 || opcodeOf(w) == 39) {
        flow.use = Use::Load; // followed on whether or not it loads a code address
        flow.useRegister = rsOf(w);
        flow.add(o + 4, registerMoveOf(w));
    } else if (isAddressLow(w)) {
        flow.use = Use::Low;
        flow.useRegister = rsOf(w);
        flow.add(o + 4, registerMoveOf(w));
    } else if (isBranchOrJumpWord(w)) {
        const bool slot = hasWord(s, o + 4);
        const uint32_t d = slot ? wordAt(s, o + 4) : 0;
        if (slot && isAddressLow(d)) {
            flow.use = Use::DelaySlotLow;
            flow.useRegister = rsOf(d);
        }
        const RegisterMove after = slot ? registerMoveOf(d) : RegisterMove{};
        if (isConditionalBranchWord(w)) {
            flow.add(branchTarget(o, w), after);
            flow.add(o + 8, isLikelyBranch(w) ? RegisterMove{} : after);
        } else if (isJ(w)) {
            const uint32_t target = jumpTarget(s.address + o, w);
            if (contains(s, target)) flow.add(target - s.address, after);
        } else if (isJal(w) || isJalr(w)) {
            flow.add(o + 8, after, kPreservedRegisters);
        }
    } else {
        flow.add(o + 4, registerMoveOf(w));
    }
    return flow;
}

// Where a walk goes from one state: the use there and up to two states to enter next (not yet
// tested against the window and the section's words).
struct Step {
    Use use = Use::None;
    WorkItem next[2];
    uint32_t count = 0;
};

inline Step stepOf(const Section& s, uint32_t o, uint32_t m) {
    const WordFlow flow = flowOf(s, o);
    Step step;
    if (flow.use != Use::None && hasRegister(m, flow.useRegister)) {
        step.use = flow.use;
        if (flow.use != Use::Load) return step; // the address is complete: this path ends
    }
    for (uint32_t k = 0; k < flow.edgeCount; ++k)
        step.next[step.count++] = {flow.edges[k].offset, applyMove(flow.edges[k].move, m) & flow.edges[k].kept};
    return step;
}

// Per word of `s` (index offset / 4): the registers whose value some walk through that word can
// still use (make a use of, or copy towards one) before the value is overwritten. A walk state's
// other registers change nothing it finds, so they can be dropped from its mask.
std::vector<uint32_t> usableRegisters(const Section& s);

// `usable` as made by usableRegisters; an offset off the word grid keeps every register.
inline uint32_t usableAt(const std::vector<uint32_t>& usable, uint32_t offset) {
    return offset % 4 == 0 && offset / 4 < usable.size() ? usable[offset / 4] : ~0u;
}

} // namespace quomp::scan
