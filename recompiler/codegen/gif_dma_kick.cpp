/*
 * Looks ahead in a function's instructions for the four register stores that start a GIF DMA
 * transfer and describes them in a plan. findGifDmaKick simulates the constants from the current
 * instruction onwards, and captureGifStore records where each store is and how its value is to be
 * spelled. The emitter keeps the returned plan, asks it about each index it reaches, and takes the
 * temporaries and the final call from it.
 */
#include "gif_dma_kick.h"

#include "frontend/r5900_decoder.h"

#include <algorithm>
#include <fmt/compile.h>
#include <fmt/format.h>

namespace quomp {

namespace {

// Counted in instructions from the start of the search, constant set-up included.
constexpr uint64_t kSearchWindow = 32;
constexpr uint32_t kOpSw = 43;

// Opcode 0 with function 8 is JR, and register 31 is $ra.
bool isJrRa(const Instruction& in) { return in.opcode == 0 && in.function == 8 && in.rs == 31; }

} // namespace

// The valid test is needed because the indices of an empty plan are all zero and would otherwise
// claim instruction 0.
bool GifDmaKickPlan::isCapturedStore(uint64_t index) const {
    return valid && std::find(storeIndices.begin(), storeIndices.end(), index) != storeIndices.end();
}

uint32_t GifDmaKickPlan::storeSlot(uint64_t index) const {
    for (uint32_t slot = 0; slot < 4; ++slot)
        if (storeIndices[slot] == index) return slot;
    return 4;
}

bool GifDmaKickPlan::isKickIndex(uint64_t index) const { return valid && index == kickIndex; }

std::string GifDmaKickPlan::temporaryDeclaration(std::string_view indent, uint32_t slot) const {
    // A slot whose value was a known constant has its literal in the arguments already and needs
    // no declaration.
    if (slot >= 4 || !declareTemporary[slot]) return {};
    // Declared without an initialiser and then assigned: the temporary stays in scope to the end
    // of the function, and a jump to any later label (the entry switch, a forward branch) may not
    // cross an initialised declaration.
    return fmt::format(FMT_COMPILE("{0}uint32_t {1}; {1} = {2};\n"), indent, arguments[slot], temporaryInits[slot]);
}

std::string GifDmaKickPlan::kickCallText() const {
    return fmt::format(FMT_COMPILE("runtime->kickGifDmaChainFromMMIO(rdram, ctx, {}, {}, {}, {});"), arguments[0], arguments[1],
                       arguments[2], arguments[3]);
}

std::string GifDmaKickPlan::delaySlotKickText(const Instruction& delaySlot, bool emitComments) const {
    std::string text;
    if (emitComments) {
        std::string disassembly = instructionText(delaySlot);
        text = fmt::format(FMT_COMPILE("// 0x{:x}: 0x{:x}"), delaySlot.address, delaySlot.raw);
        if (!disassembly.empty()) text.append("  ").append(disassembly);
        text.append(" (Delay Slot)\n");
    }
    // The kick store itself may need a temporary, which has to be declared before the call that
    // reads it.
    uint32_t slot = storeSlot(kickIndex);
    text.append(temporaryDeclaration("", slot));
    text.append(kickCallText());
    return text;
}

// All conditions are tested before the first write, so a mismatch leaves the plan untouched. A
// known value becomes a literal. An unknown one is read at the store: register 5 stored at
// 0x100200 into slot 2 gives gifDmaKickValue_100200_2, initialised from GPR_U32(ctx, 5).
bool captureGifStore(uint64_t index, const Instruction& in, const MemoryAddressHint& hint,
                     const RegisterConstantTracker& tracker, uint32_t expected, uint32_t slot, GifDmaKickPlan& plan) {
    if (in.opcode != kOpSw || !hint.known || hint.value != expected || slot >= 4) return false;
    plan.storeIndices[slot] = index;
    if (tracker.known[in.rt]) {
        plan.arguments[slot] = fmt::format(FMT_COMPILE("0x{:x}u"), tracker.value[in.rt]);
    } else {
        plan.arguments[slot] = fmt::format(FMT_COMPILE("gifDmaKickValue_{:x}_{}"), in.address, slot);
        plan.temporaryInits[slot] = fmt::format(FMT_COMPILE("GPR_U32(ctx, {})"), in.rt);
        plan.declareTemporary[slot] = true;
    }
    return true;
}

// Returns a valid plan only when all four stores match in order; every other exit returns an empty
// plan and drops what was captured so far.
GifDmaKickPlan findGifDmaKick(const std::vector<Instruction>& instructions, uint64_t start,
                              const RegisterConstantTracker& tracker, const std::unordered_set<uint32_t>& labels) {
    const uint64_t count = instructions.size();
    if (start >= count) return {};
    // Works on a copy, because the emitter has not reached these instructions yet and its own
    // tracker must not run ahead.
    RegisterConstantTracker state = tracker;
    GifDmaKickPlan plan;
    uint32_t matched = 0;
    const uint64_t windowEnd = std::min(start + kSearchWindow, count);
    for (uint64_t i = start; i < windowEnd; ++i) {
        const Instruction& in = instructions[i];
        // Code that control can reach from elsewhere must not be folded into the kick: neither
        // a store of the sequence nor the constant set-up before it, whose values the plan has
        // already taken for granted.
        if (i != start && labels.count(in.address)) return {};
        // Captured stores take effect only at the kick, so another memory access between them
        // would run ahead of stores it should follow. Anything of this class other than the next
        // expected store therefore ends the search.
        if (RegisterConstantTracker::servesMemoryHint(in.opcode)) {
            if (!captureGifStore(i, in, state.memoryHint(in), state, kGifDmaKickAddresses[matched], matched, plan))
                return {};
            ++matched;
            state.update(in);
            if (matched == 4) {
                plan.valid = true;
                plan.kickIndex = i;
                return plan;
            }
            continue;
        }
        if (isJrRa(in) && in.hasDelaySlot) {
            // The return is accepted only with three stores matched and the fourth directly in its
            // slot. A label on the slot rules this out, as the slot could then be reached without
            // the stores before it.
            if (matched != 3 || i + 1 >= count) return {};
            const Instruction& next = instructions[i + 1];
            if (next.address != in.address + 4 || labels.count(next.address)) return {};
            if (!captureGifStore(i + 1, next, state.memoryHint(next), state, kGifDmaKickAddresses[3], 3, plan))
                return {};
            plan.valid = true;
            plan.kickInDelaySlot = true;
            plan.jrIndex = i;
            plan.kickIndex = i + 1;
            return plan;
        }
        // Other control flow or side effects must keep their place relative to the stores. Plain
        // register instructions may stand between them and only update the simulated constants.
        if (isJrRa(in) || in.hasDelaySlot || in.isBranch || in.isJump || in.hasSideEffect) return {};
        state.update(in);
    }
    return {};
}

} // namespace quomp
