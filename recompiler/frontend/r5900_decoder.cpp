/*
 * Decodes one R5900 instruction word into the flat record that the rest of the recompiler reads.
 * The r5900 library supplies a first set of flags; then corrections by opcode add to them or
 * override them, with separate helpers for the SPECIAL, MMI and COP2 groups. The order is
 * therefore part of the result: a helper run before the general flags would have its work
 * overwritten. Disassembly text is optional and can be made later from the stored word and
 * address.
 */
#include "r5900_decoder.h"

#include "r5900/r5900.h"

#include <cstdio>
#include <vector>

namespace quomp {
namespace {

constexpr uint32_t kOpcodeSpecial = 0;
constexpr uint32_t kOpcodeCop2 = 18;
constexpr uint32_t kOpcodeMmi = 28;

// COP2 itself and the four coprocessor 2 loads and stores, which have major opcodes of their own.
bool isVectorUnitOpcode(uint32_t opcode) {
    return opcode == kOpcodeCop2 || opcode == 50 || opcode == 54 || opcode == 58 || opcode == 62;
}

// The kit's text through a buffer of the size it asks for, taken up to the NUL the kit
// writes after the text (its answer is that length). A stack buffer serves every size the kit
// answers today, so the only allocation is the string itself.
std::string disassembleText(const r5900::Decoded& decoded) {
    const size_t size = r5900::textSize(decoded);
    if (size == 0) return {};
    // One byte more than the largest text, for the closing NUL.
    if (size <= r5900::kMaxTextSize) {
        char buffer[r5900::kMaxTextSize + 1];
        buffer[0] = '\0';
        const size_t length = r5900::disassemble(decoded, buffer, size + 1);
        return std::string(buffer, length);
    }
    // Taken only when the library asks for more than its stated maximum; the heap buffer has room
    // for the NUL as well.
    std::vector<char> buffer(size + 1, '\0');
    const size_t length = r5900::disassemble(decoded, buffer.data(), buffer.size());
    return std::string(buffer.data(), length);
}

// Refines the flags by function code. Most cases set writesGpr outright, so they replace the
// library's answer.
void decodeSpecialFields(Instruction& in) {
    // This can only set the flag. It decides for the codes below that break without touching it;
    // the other cases overwrite it.
    if (in.rd != 0) in.writesGpr = true;
    switch (in.function) {
    case 8:  // JR
        in.isJump = true;
        in.hasDelaySlot = true;
        in.writesGpr = false;
        in.hasSideEffect = true;
        // Only a jump through register 31, the return address register, is marked as a return
        // here; through another register it stays a plain jump.
        if (in.rs == 31) in.isReturn = true;
        break;
    case 9:  // JALR
        in.isJump = true;
        in.isCall = true;
        in.hasDelaySlot = true;
        // JALR with rd 0 is still a call but keeps no return address, so the link flag set earlier
        // must not count as a register write.
        in.writesGpr = in.rd != 0;
        in.hasSideEffect = true;
        break;
    case 24:
    case 25:  // MULT, MULTU write rd as well as HI and LO
        in.writesGpr = in.rd != 0;
        in.hasSideEffect = true;
        break;
    case 12: case 13: case 15: case 17: case 19: case 26: case 27:
    case 41: case 48: case 49: case 50: case 51: case 52: case 54:
        // Cleared even when the rd bits are not zero, since these codes have no general register
        // as their result.
        in.writesGpr = false;
        in.hasSideEffect = true;
        break;
    case 1: case 5: case 14: case 21: case 28: case 29: case 30: case 31:
    case 53: case 55: case 57: case 61:
        break;  // no SPECIAL instruction has these codes
    default:
        // Register 0 is hardwired to zero, so naming it as the destination writes nothing. The
        // all-zero NOP word ends up here with writesGpr false.
        in.writesGpr = in.rd != 0;
        break;
    }
}

// Function codes 8, 40, 9 and 41 are groups in which the sa field picks the instruction; they are
// stored as mmiType 0 to 3 with sa as mmiFunction. The other codes are instructions of their own
// and leave both fields alone.
void decodeMmiFields(Instruction& in) {
    in.isMMI = true;
    in.is128Bit = true;
    // The starting answer for the whole group; cases that write no general register clear it
    // again.
    in.writesGpr = in.rd != 0;
    const uint32_t sa = in.sa;
    switch (in.function) {
    case 8:
        in.mmiType = 0;
        in.mmiFunction = static_cast<uint8_t>(sa);
        break;
    case 40:
        in.mmiType = 1;
        in.mmiFunction = static_cast<uint8_t>(sa);
        break;
    case 9:
        in.mmiType = 2;
        in.mmiFunction = static_cast<uint8_t>(sa);
        switch (sa) {
        case 0: case 4: case 12: case 13: case 16: case 17: case 20: case 21: case 28: case 29:
            in.hasSideEffect = true;  // multiply-accumulate and divide forms write HI and LO
            break;
        default: break;
        }
        break;
    case 41:
        in.mmiType = 3;
        in.mmiFunction = static_cast<uint8_t>(sa);
        if (sa == 0 || sa == 12 || sa == 13) {
            in.hasSideEffect = true;
        } else if (sa == 8 || sa == 9) {  // PMTHI, PMTLO
            in.writesGpr = false;
            in.hasSideEffect = true;
        }
        break;
    case 0: case 1: case 2: case 3: case 24: case 25: case 32: case 33:
        in.writesGpr = in.rd != 0;
        in.hasSideEffect = true;
        break;
    case 17: case 19: case 26: case 27: case 49:
        in.writesGpr = false;
        in.hasSideEffect = true;
        break;
    case 16: case 18:
        in.writesGpr = in.rd != 0;
        in.hasSideEffect = false;
        break;
    case 48:
        // Variants 0 to 4 are kept, and a larger sa is stored as 255 to mark it as none of them.
        in.pmfhlVariant = static_cast<uint8_t>(sa <= 4 ? sa : 255);
        break;
    case 4: case 52: case 54: case 55: case 60: case 62: case 63:
        break;
    default:
        // Only reported: decoding goes on, and the record keeps the flags set so far.
        std::fprintf(stderr, "Unknown MMI function: %x\n", in.function);
        break;
    }
}

// Handles COP2 words whose rs is 16 or more. It first assumes a vector register write with a side
// effect, then the cases take back or add what differs.
void decodeVuMacroFields(Instruction& in) {
    const uint32_t raw = in.raw;
    const bool special1 = in.function < 0x3C;
    // Function codes from 0x3C up lead to a second table, indexed by bits 10 to 6 followed by the
    // two lowest bits. With 14 in bits 10 to 6 and function 0x3C the index is 14 * 4 + 0 = 0x38,
    // which is VDIV.
    const uint32_t index = special1 ? in.function : (((raw >> 6) & 0x1F) << 2) | (raw & 3);
    in.vuDestMask = static_cast<uint8_t>((raw >> 21) & 0xF);
    if (index == 0x38 || index == 0x3A || index == 0x3C || index == 0x42 || index == 0x43) {
        // The field selectors share bits with the destination mask: fsf is its lower half, ftf its
        // upper half.
        in.vuFsf = static_cast<uint8_t>((raw >> 21) & 3);
    }
    if (index == 0x38 || index == 0x39 || index == 0x3A) in.vuFtf = static_cast<uint8_t>((raw >> 23) & 3);
    in.writesVf = true;
    in.hasSideEffect = true;
    if (special1) {
        if (in.function >= 0x30 && in.function <= 0x35) {  // integer operations
            in.writesVf = false;
            in.writesVi = true;
        }
        // The switch below is for the second table only. Without this return, function 0x30, an
        // integer operation, would be taken for VMOVE.
        return;
    }
    switch (index) {
    case 0x1D: case 0x30: case 0x31: case 0x41:  // VABS, VMOVE, VMR32, VRGET
        in.hasSideEffect = false;
        break;
    case 0x1F:  // VCLIPw
        in.writesVf = false;
        break;
    case 0x2F:  // VNOP
        in.hasSideEffect = false;
        in.writesVf = false;
        break;
    case 0x38: case 0x39: case 0x3A:  // VDIV, VSQRT, VRSQRT
        in.writesQ = true;
        break;
    case 0x3C:  // VMTIR
        in.movesVfToVi = true;
        in.writesVf = false;
        break;
    case 0x3D:  // VMFIR
        in.writesVi = false;
        break;
    case 0x3E:  // VILWR
        in.writesVf = false;
        in.writesVi = true;
        in.isLoad = true;
        break;
    case 0x3F:  // VISWR
        in.writesVf = false;
        in.writesVi = false;
        in.isStore = true;
        in.writesMemory = true;
        break;
    case 0x40: case 0x42: case 0x43:  // VRNEXT, VRINIT, VRXOR
        in.writesVf = false;
        break;
    default: break;
    }
}

// The rs field selects the kind of COP2 instruction: register moves, branches, or from 16 up the
// macro instructions, where its low four bits are the destination mask.
void decodeCop2Fields(Instruction& in) {
    in.isVU = true;
    in.is128Bit = true;
    switch (in.rs) {
    case 1: case 2:  // QMFC2, CFC2
        if (in.rt != 0) in.writesGpr = true;
        break;
    case 5:  // QMTC2
        in.writesVf = true;
        break;
    case 6:  // CTC2
        in.hasSideEffect = true;
        break;
    case 8:  // BC2F, BC2T, BC2FL, BC2TL
        in.isBranch = true;
        in.hasDelaySlot = true;
        in.hasSideEffect = true;
        break;
    default:
        if (in.rs >= 16) decodeVuMacroFields(in);
        break;
    }
}

}  // namespace

Instruction R5900Decoder::decodeInstruction(uint32_t address, uint32_t raw, bool withDisassembly) const {
    Instruction in = instructionFields(address, raw);

    const r5900::Decoded decoded = r5900::decode(raw, address);
    const uint32_t kit = r5900::flags(decoded);
    in.isBranch = (kit & r5900::kIsBranch) != 0;
    in.isJump = (kit & r5900::kIsJump) != 0;
    in.isCall = r5900::isFunctionCall(decoded);
    in.isReturn = r5900::isReturn(decoded) || decoded.id == r5900::Id::Eret;
    in.hasDelaySlot = r5900::hasDelaySlot(decoded);
    in.isLoad = (kit & r5900::kDoesLoad) != 0;
    in.isStore = (kit & r5900::kDoesStore) != 0;

    in.isMMI = in.opcode == kOpcodeMmi;
    in.isVU = isVectorUnitOpcode(in.opcode);

    // A link counts as a write by itself; the other forms count only when the register they modify
    // is not register 0.
    in.writesGpr = (kit & r5900::kDoesLink) != 0 || ((kit & r5900::kModifiesRs) && in.rs != 0) ||
                   ((kit & r5900::kModifiesRt) && in.rt != 0) || ((kit & r5900::kModifiesRd) && in.rd != 0);
    in.writesFpr = (kit & (r5900::kModifiesFs | r5900::kModifiesFt | r5900::kModifiesFd)) != 0;
    in.writesMemory = in.isStore;
    in.hasSideEffect = (kit & (r5900::kIsBranch | r5900::kIsJump | r5900::kIsTrap | r5900::kModifiesHi |
                               r5900::kModifiesLo)) != 0;

    if (decoded.id == r5900::Id::Eret) {
        in.isReturn = true;
        // ERET is a return without a delay slot, so the next word must not be treated as part of
        // it.
        in.hasDelaySlot = false;
        in.hasSideEffect = true;
    }
    if (in.opcode == 48 || in.opcode == 52) {  // LL, LLD
        in.isLoad = true;
        in.hasSideEffect = true;
        if (in.rt != 0) in.writesGpr = true;
    }
    // A conditional store also writes its success flag to rt, so it is both a store and a register
    // write.
    if (in.opcode == 56 || in.opcode == 60) {  // SC, SCD
        in.isStore = true;
        in.hasSideEffect = true;
        if (in.rt != 0) in.writesGpr = true;
    }
    if (in.opcode == kOpcodeCop2) {
        decodeCop2Fields(in);
    } else if (in.opcode == 50 || in.opcode == 54) {  // LWC2, LQC2
        in.writesVf = true;
        in.isVU = true;
    } else if (in.opcode == 58 || in.opcode == 62) {  // SWC2, SQC2
        in.writesMemory = true;
        in.isVU = true;
    }
    // LQ and SQ belong to neither the MMI nor the vector unit group, so the common 128-bit rule
    // further down would miss them.
    if (in.opcode == 30 || in.opcode == 31) in.is128Bit = true;  // LQ, SQ
    if (in.opcode == kOpcodeSpecial) {
        decodeSpecialFields(in);
    } else if (in.opcode == kOpcodeMmi) {
        decodeMmiFields(in);
    }
    // Runs last because the helpers may still set isMMI and isVU.
    if (in.isMMI || in.isVU) {
        in.is128Bit = true;
        in.usesVectorUnit = in.isVU;
    }
    if (withDisassembly) in.disassembly = disassembleText(decoded);
    return in;
}

// Uses the stored text if there is one; otherwise the raw word and its address are enough to
// decode again. The new text is not saved in the instruction, so each such call repeats the work.
std::string instructionText(const Instruction& instruction) {
    if (!instruction.disassembly.empty()) return instruction.disassembly;
    return disassembleText(r5900::decode(instruction.raw, instruction.address));
}

}  // namespace quomp
