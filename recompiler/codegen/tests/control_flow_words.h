/*
 * Small encoders build raw MIPS words, and program() lays them out at consecutive addresses,
 * passing each through word() to get a record with its control-flow flags set. Branch encoders
 * need their own address as well as the target, so the address given must match the word's
 * position in the list.
 */
#pragma once
// Hand-assembled guest words for the control-flow tests. The records are filled the way the
// decoder fills them for these encodings, so the tests do not depend on the decoder itself.

#include "codegen_test_support.h"
#include "frontend/instruction.h"

#include <cstdint>
#include <vector>

namespace quomp::cftest {

// Sets only the control-flow flags; anything else, such as load or register-write flags, stays as
// fields() returned it.
inline Instruction word(uint32_t address, uint32_t raw) {
    Instruction in = testing::fields(address, raw);
    const uint32_t op = in.opcode;
    // Opcode 1 also holds encodings that do not branch, so only rt 0 to 3 and the linking forms 16
    // to 19 count.
    const bool regimmBranch = op == 1 && (in.rt <= 3 || (in.rt >= 16 && in.rt <= 19));
    const bool copBranch = (op == 16 || op == 17 || op == 18) && in.rs == 8;
    in.isBranch = regimmBranch || copBranch || (op >= 4 && op <= 7) || (op >= 20 && op <= 23);
    in.isJump = op == 2 || op == 3 || (op == 0 && (in.function == 8 || in.function == 9));
    in.hasDelaySlot = in.isBranch || in.isJump;
    // Linking branches are calls even when their condition may fail, so they carry both isBranch
    // and isCall.
    in.isCall = op == 3 || (op == 0 && in.function == 9) || (op == 1 && in.rt >= 16 && in.rt <= 19);
    in.isReturn = op == 0 && in.function == 8 && in.rs == 31;
    return in;
}

// Only the immediate is masked, which lets negative offsets wrap to 16 bits; register numbers must
// be below 32 or they spill into neighbouring fields.
inline uint32_t itype(uint32_t op, uint32_t rs, uint32_t rt, uint32_t imm) {
    return op << 26 | rs << 21 | rt << 16 | (imm & 0xFFFF);
}
inline uint32_t rtype(uint32_t rs, uint32_t rt, uint32_t rd, uint32_t sa, uint32_t fn) {
    return rs << 21 | rt << 16 | rd << 11 | sa << 6 | fn;
}
// Branch offsets are counted from the delay slot, in words.
inline uint32_t branchTo(uint32_t op, uint32_t rs, uint32_t rt, uint32_t from, uint32_t to) {
    // From 0x1004 to 0x1000 the distance is -8 bytes, or -2 words, stored as 0xFFFE after masking.
    return itype(op, rs, rt, (to - from - 4) >> 2);
}
inline uint32_t beq(uint32_t rs, uint32_t rt, uint32_t from, uint32_t to) { return branchTo(4, rs, rt, from, to); }
inline uint32_t bne(uint32_t rs, uint32_t rt, uint32_t from, uint32_t to) { return branchTo(5, rs, rt, from, to); }
// Here rt comes first because it selects the condition, not a register.
inline uint32_t regimm(uint32_t rt, uint32_t rs, uint32_t from, uint32_t to) { return branchTo(1, rs, rt, from, to); }
// Keeps 26 bits of the word address, so 0x2000 becomes 0x800; the top four address bits are not
// encoded.
inline uint32_t j(uint32_t to) { return 2u << 26 | ((to >> 2) & 0x3FFFFFF); }
inline uint32_t jal(uint32_t to) { return 3u << 26 | ((to >> 2) & 0x3FFFFFF); }
inline uint32_t jr(uint32_t rs) { return rtype(rs, 0, 0, 0, 8); }
inline uint32_t jalr(uint32_t rd, uint32_t rs) { return rtype(rs, 0, rd, 0, 9); }
inline uint32_t syscall() { return 12; }
inline uint32_t nop() { return 0; }
inline uint32_t lui(uint32_t rt, uint32_t imm) { return itype(15, 0, rt, imm); }
inline uint32_t addiu(uint32_t rt, uint32_t rs, uint32_t imm) { return itype(9, rs, rt, imm); }
inline uint32_t ori(uint32_t rt, uint32_t rs, uint32_t imm) { return itype(13, rs, rt, imm); }
inline uint32_t sltiu(uint32_t rt, uint32_t rs, uint32_t imm) { return itype(11, rs, rt, imm); }
inline uint32_t lw(uint32_t rt, uint32_t offset, uint32_t base) { return itype(35, base, rt, offset); }
inline uint32_t sll(uint32_t rd, uint32_t rt, uint32_t sa) { return rtype(0, rt, rd, sa, 0); }
inline uint32_t addu(uint32_t rd, uint32_t rs, uint32_t rt) { return rtype(rs, rt, rd, 0, 33); }

// Consecutive words from `start`.
inline std::vector<Instruction> program(uint32_t start, const std::vector<uint32_t>& words) {
    std::vector<Instruction> out;
    for (size_t i = 0; i < words.size(); ++i) out.push_back(word(start + 4 * uint32_t(i), words[i]));
    return out;
}

} // namespace quomp::cftest
