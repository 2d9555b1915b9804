#pragma once

#include "instruction.h"

#include <cstdint>
#include <string>

namespace quomp {

// Stateless: one object serves the whole run, and output workers call instructionText concurrently.
class R5900Decoder {
public:
    Instruction decodeInstruction(uint32_t address, uint32_t raw, bool withDisassembly) const;
};

// The record's disassembly when present, else a fresh decode of its raw word.
std::string instructionText(const Instruction& instruction);

} // namespace quomp
