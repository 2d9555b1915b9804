#pragma once

// The guest starts a GIF DMA chain with four word stores to fixed hardware registers. The
// emitter replaces such a sequence by one runtime call that receives the four stored values.

#include "frontend/instruction.h"
#include "memory_hint.h"
#include "register_constant_tracker.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace quomp {

// Store addresses of the sequence, in store order.
inline constexpr std::array<uint32_t, 4> kGifDmaKickAddresses = {0x1000E020u, 0x1000E010u, 0x1000A030u, 0x1000A000u};

inline constexpr uint64_t kNoJrIndex = ~uint64_t{0};

struct GifDmaKickPlan {
    bool valid = false;
    std::array<uint64_t, 4> storeIndices{};
    std::array<std::string, 4> arguments;
    std::array<std::string, 4> temporaryInits;
    std::array<bool, 4> declareTemporary{};
    uint64_t jrIndex = kNoJrIndex;
    uint64_t kickIndex = 0;
    bool kickInDelaySlot = false;

    bool isCapturedStore(uint64_t index) const;
    // 0 to 3, or 4 when the index is not one of the stores.
    uint32_t storeSlot(uint64_t index) const;
    bool isKickIndex(uint64_t index) const;
    // indent + "uint32_t <name>; <name> = <init>;\n" when the slot's value goes through a temporary.
    std::string temporaryDeclaration(std::string_view indent, uint32_t slot) const;
    std::string kickCallText() const;
    // The statement text that stands in for the kick store when it sits in a JR $ra delay slot.
    std::string delaySlotKickText(const Instruction& delaySlot, bool emitComments) const;
};

GifDmaKickPlan findGifDmaKick(const std::vector<Instruction>& instructions, uint64_t start,
                              const RegisterConstantTracker& tracker, const std::unordered_set<uint32_t>& labels);

bool captureGifStore(uint64_t index, const Instruction& instruction, const MemoryAddressHint& hint,
                     const RegisterConstantTracker& tracker, uint32_t expected, uint32_t slot, GifDmaKickPlan& plan);

} // namespace quomp
