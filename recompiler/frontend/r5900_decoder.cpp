// Placeholder until the decoder kit lands.
#include "r5900_decoder.h"

#include <stdexcept>

namespace quomp {

Instruction R5900Decoder::decodeInstruction(uint32_t, uint32_t, bool) const {
    throw std::runtime_error("instruction decoder not built yet");
}

std::string instructionText(const Instruction& instruction) { return instruction.disassembly; }

} // namespace quomp
