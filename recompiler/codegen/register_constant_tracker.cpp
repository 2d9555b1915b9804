#include "register_constant_tracker.h"

namespace quomp {

void RegisterConstantTracker::reset() {
    known.fill(false);
    value.fill(0);
    known[0] = true;
}

bool RegisterConstantTracker::servesMemoryHint(uint32_t opcode) {
    switch (opcode) {
    case 30: case 31: case 32: case 33: case 35: case 36: case 37: case 39: case 40: case 41: case 43:
    case 49: case 54: case 55: case 57: case 62: case 63:
        return true;
    default:
        return false;
    }
}

MemoryAddressHint RegisterConstantTracker::memoryHint(const Instruction& in) const {
    if (!servesMemoryHint(in.opcode) || !known[in.rs]) return {};
    return {true, value[in.rs] + static_cast<uint32_t>(in.simmediate)};
}

void RegisterConstantTracker::update(const Instruction& in) {
    auto set = [&](uint32_t r, uint32_t v) {
        if (r == 0) return;
        known[r] = true;
        value[r] = v;
    };
    auto forget = [&](uint32_t r) {
        if (r == 0) return;
        known[r] = false;
        value[r] = 0;
    };
    // Sets r from a function of one or two known sources, or forgets it.
    auto derive = [&](uint32_t r, bool sourcesKnown, uint32_t v) {
        if (sourcesKnown) set(r, v);
        else forget(r);
    };

    const uint32_t rs = in.rs, rt = in.rt, rd = in.rd;
    const bool both = known[rs] && known[rt];
    switch (in.opcode) {
    case 0:
        if (in.function == 0x21 || in.function == 0x2D) return derive(rd, both, value[rs] + value[rt]);
        if (in.function == 0x25) return derive(rd, both, value[rs] | value[rt]);
        break;
    case 9: return derive(rt, known[rs], value[rs] + static_cast<uint32_t>(in.simmediate));
    case 12: return derive(rt, known[rs], value[rs] & in.immediate);
    case 13: return derive(rt, known[rs], value[rs] | in.immediate);
    case 14: return derive(rt, known[rs], value[rs] ^ in.immediate);
    case 15: return set(rt, in.immediate << 16);
    case 26: case 27: case 30: case 32: case 33: case 34: case 35: case 36: case 37: case 38: case 39:
    case 48: case 55: case 56:
        return forget(rt);
    default:
        break;
    }
    // Anything else that writes a register or has a side effect may change any register the
    // tracker knows, so all knowledge is dropped, not only the destination.
    if (in.writesGpr || in.hasSideEffect) reset();
}

} // namespace quomp
