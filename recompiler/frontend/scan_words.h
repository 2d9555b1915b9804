/*
 * Splits MIPS instruction words into their fields, recognizes branches, jumps and address-building
 * instructions, and computes the addresses they lead to. The section helpers find the code that
 * holds an address and read words from it. Two kinds of position are in play: contains and
 * codeSectionOf take guest addresses, while hasWord, wordAt and Window take byte offsets.
 */
#pragma once
// The word tests, section reads and walk records that the code scan's steps share. Guest words
// are little-endian; every read is preceded by a `hasWord` test.

#include "elf_types.h"

#include <cstdint>
#include <vector>

namespace quomp::scan {

using SectionList = std::vector<Section>;

inline uint32_t opcodeOf(uint32_t w) { return w >> 26; }
inline uint32_t rsOf(uint32_t w) { return (w >> 21) & 0x1F; }
inline uint32_t rtOf(uint32_t w) { return (w >> 16) & 0x1F; }
inline uint32_t rdOf(uint32_t w) { return (w >> 11) & 0x1F; }
inline uint32_t saOf(uint32_t w) { return (w >> 6) & 0x1F; }
inline uint32_t functionOf(uint32_t w) { return w & 0x3F; }
inline uint32_t immediateOf(uint32_t w) { return w & 0xFFFF; }
// Sign extension makes unsigned addition subtract: 0xFFF0 becomes 0xFFFFFFF0, which is -16.
inline uint32_t signedImmediateOf(uint32_t w) {
    return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(w)));
}
inline bool hasRegister(uint32_t mask, uint32_t reg) { return (mask >> reg) & 1; }

// Opcodes 4 to 7 are BEQ, BNE, BLEZ and BGTZ, and 20 to 23 their likely forms. Opcode 1 is shared
// with traps, so there rt has to pick out the branches.
inline bool isConditionalBranchWord(uint32_t w) {
    const uint32_t op = opcodeOf(w);
    if ((op >= 4 && op <= 7) || (op >= 20 && op <= 23)) return true;
    if (op != 1) return false;
    const uint32_t rt = rtOf(w);
    return rt <= 3 || (rt >= 16 && rt <= 19);
}

// Wider than the conditional test: it adds J, JAL, JR and JALR, and takes opcode 1 whatever its
// rt.
inline bool isBranchOrJumpWord(uint32_t w) {
    const uint32_t op = opcodeOf(w);
    if ((op >= 1 && op <= 7) || (op >= 20 && op <= 23)) return true;
    return op == 0 && (functionOf(w) == 8 || functionOf(w) == 9);
}

// A likely branch runs its delay slot only when taken, so a walk must not apply the slot on the
// fall-through path.
inline bool isLikelyBranch(uint32_t w) {
    const uint32_t op = opcodeOf(w);
    if (op >= 20 && op <= 23) return true;
    const uint32_t rt = rtOf(w);
    return op == 1 && (rt == 2 || rt == 3 || rt == 18 || rt == 19);
}

inline bool isJr(uint32_t w) { return opcodeOf(w) == 0 && functionOf(w) == 8; }
inline bool isJalr(uint32_t w) { return opcodeOf(w) == 0 && functionOf(w) == 9; }
inline bool isJrRa(uint32_t w) { return isJr(w) && rsOf(w) == 31; }
inline bool isJ(uint32_t w) { return opcodeOf(w) == 2; }
inline bool isJal(uint32_t w) { return opcodeOf(w) == 3; }
inline bool isLui(uint32_t w) { return (w & 0xFC000000) == 0x3C000000; }
inline bool isAddressLow(uint32_t w) { return opcodeOf(w) == 9 || opcodeOf(w) == 13 || opcodeOf(w) == 25; }

// The address an ADDIU, ORI or DADDIU completes from a LUI's upper half.
inline uint32_t fullAddress(uint32_t upper, uint32_t w) {
    // ORI does not sign-extend: upper 0x10000 with low half 0xFFF0 gives 0x1FFF0 for ORI but
    // 0xFFF0 for the two adds.
    return opcodeOf(w) == 13 ? upper | immediateOf(w) : upper + signedImmediateOf(w);
}

// Counts from the delay slot: immediate 0xFFFF at offset 8 gives 8 + 4 - 4 = 8, a branch to
// itself.
inline uint32_t branchTarget(uint32_t offset, uint32_t w) { return offset + 4 + (signedImmediateOf(w) << 2); }
// Needs a guest address, not an offset, since the top four bits come from the delay slot's
// address.
inline uint32_t jumpTarget(uint32_t address, uint32_t w) {
    return ((address + 4) & 0xF0000000) | ((w & 0x3FFFFFF) << 2);
}

inline bool contains(const Section& s, uint32_t address) {
    // The 64-bit sum keeps a section that ends at the top of the address space from wrapping to 0.
    return s.address <= address && uint64_t{address} < uint64_t{s.address} + s.size;
}

// Subtracting after the range test avoids overflow in offset + 4. With size 8, offset 4 passes and
// offset 6 does not.
inline bool hasWord(const Section& s, uint32_t offset) { return s.data && offset <= s.size && s.size - offset >= 4; }

inline uint32_t wordAt(const Section& s, uint32_t offset) {
    const uint8_t* p = s.data + offset;
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// The first matching section wins; an address outside code gives a null pointer.
inline const Section* codeSectionOf(const SectionList& sections, uint32_t address) {
    for (const Section& s : sections)
        if (s.isCode && contains(s, address)) return &s;
    return nullptr;
}

// The offsets [lo, hi) a pointer walk may enter.
struct Window {
    uint32_t lo = 0, hi = 0;
    // The whole word has to fit: with hi 0x10, offset 0xC is inside and 0xE is not.
    bool inside(uint32_t offset) const { return offset >= lo && uint64_t{offset} + 4 <= hi; }
};

} // namespace quomp::scan
