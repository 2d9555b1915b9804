#pragma once

#include <cstdint>
#include <string>

namespace quomp {

// One decoded R5900 word. A plain value type; freshly decoded records have every flag false,
// every byte field 0 and vuDestMask 0xF unless a decoding rule sets them.
struct Instruction {
    uint32_t address = 0;
    uint32_t opcode = 0;
    uint32_t rs = 0;
    uint32_t rt = 0;
    uint32_t rd = 0;
    uint32_t sa = 0;
    uint32_t function = 0;
    uint32_t immediate = 0;
    int32_t simmediate = 0;
    uint32_t target = 0;
    uint32_t raw = 0;

    bool isMMI = false;
    bool isVU = false;
    bool isBranch = false;
    bool isJump = false;
    bool isCall = false;
    bool isReturn = false;
    bool hasDelaySlot = false;
    bool is128Bit = false;
    bool isStore = false;
    bool isLoad = false;

    uint8_t mmiType = 0;
    uint8_t mmiFunction = 0;
    uint8_t pmfhlVariant = 0;

    bool isMmio = false;
    uint32_t mmioAddress = 0;

    std::string disassembly;

    bool usesVectorUnit = false;
    bool writesQ = false;
    uint8_t vuDestMask = 0xF;
    uint8_t vuFsf = 0;
    uint8_t vuFtf = 0;
    bool writesGpr = false;
    bool writesFpr = false;
    bool writesVf = false;
    bool writesVi = false;
    bool movesVfToVi = false;
    bool writesMemory = false;
    bool hasSideEffect = false;
};

// A record holding only the address, the raw word and the bit fields taken from it; every flag
// stays as a fresh record has it.
inline Instruction instructionFields(uint32_t address, uint32_t raw) {
    Instruction in;
    in.address = address;
    in.raw = raw;
    in.opcode = raw >> 26;
    in.rs = (raw >> 21) & 0x1F;
    in.rt = (raw >> 16) & 0x1F;
    in.rd = (raw >> 11) & 0x1F;
    in.sa = (raw >> 6) & 0x1F;
    in.function = raw & 0x3F;
    in.immediate = raw & 0xFFFF;
    in.simmediate = static_cast<int16_t>(raw & 0xFFFF);
    in.target = raw & 0x3FFFFFF;
    return in;
}

} // namespace quomp
