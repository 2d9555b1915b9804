/*
 * Loads a guest ELF image into main RAM and runs the guest by calling generated functions one
 * after another. The loader returns the entry address without touching any context, so the caller
 * must put it in ctx.pc before starting the loop. From then on ctx.pc carries control: each
 * function leaves the next address there and returns. The loader lets its faults propagate, while
 * the loop turns exceptions into a RunResult.
 */
#include "ps2_runtime_macros.h"
#include "runtime_state.h"

#include <elf.h>
#include <fmt/format.h>

#include <fstream>
#include <iterator>

using bkw_runtime_detail::fault;
using bkw_runtime_detail::hex;

namespace bkw_test_runtime {

std::vector<uint8_t> readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fault("cannot open " + path);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Segments are checked and copied one at a time, so a fault in a later segment leaves the earlier
// ones in RAM.
uint32_t loadGuestElf(const std::vector<uint8_t>& file, uint8_t* rdram) {
    Elf32_Ehdr header;
    if (file.size() < sizeof header) fault("guest file is shorter than an ELF header");
    std::memcpy(&header, file.data(), sizeof header);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) fault("guest file is not an ELF file");
    if (header.e_ident[EI_CLASS] != ELFCLASS32 || header.e_ident[EI_DATA] != ELFDATA2LSB || header.e_machine != EM_MIPS) {
        fault("guest file is not a little-endian 32-bit MIPS ELF file");
    }
    if (header.e_phentsize != sizeof(Elf32_Phdr)) fault("unexpected program header size");
    for (uint32_t i = 0; i < header.e_phnum; ++i) {
        // The sum is taken in 64 bits so that a huge e_phoff cannot wrap round and pass the size
        // check.
        const uint64_t at = uint64_t{header.e_phoff} + uint64_t{i} * sizeof(Elf32_Phdr);
        if (at + sizeof(Elf32_Phdr) > file.size()) fault("program header table lies outside the file");
        Elf32_Phdr segment;
        std::memcpy(&segment, file.data() + at, sizeof segment);
        // Skipping empty segments also keeps the last-byte address below, p_vaddr + p_memsz - 1,
        // from falling before the segment.
        if (segment.p_type != PT_LOAD || segment.p_memsz == 0) continue;
        if (segment.p_filesz > segment.p_memsz) fault(fmt::format("segment {} has more file bytes than memory bytes", i));
        if (uint64_t{segment.p_offset} + segment.p_filesz > file.size()) fault(fmt::format("segment {} lies outside the file", i));
        uint32_t offset;
        uint32_t lastOffset;
        // Both the first and the last byte must map to main RAM, in that order. A segment at
        // 0x01FFFFF0 with 0x20 bytes ends at 0x0200000F, past the end, and is refused.
        if (!bkw_runtime_detail::mainRamOffset(segment.p_vaddr, 1, offset) ||
            !bkw_runtime_detail::mainRamOffset(segment.p_vaddr + segment.p_memsz - 1, 1, lastOffset) || lastOffset < offset) {
            fault(fmt::format("segment {} at {} does not fit main RAM", i, hex(segment.p_vaddr)));
        }
        std::memcpy(rdram + offset, file.data() + segment.p_offset, segment.p_filesz);
        // Memory beyond the file bytes must read as zero even if RAM held something else before.
        std::memset(rdram + offset + segment.p_filesz, 0, segment.p_memsz - segment.p_filesz);
    }
    return header.e_entry;
}

RunResult runTopLoop(uint8_t* rdram, R5900Context& ctx, PS2Runtime& runtime) {
    RunResult result;
    const FunctionTable table = bkw_runtime_detail::RuntimeAccess::table(runtime);
    try {
        for (;;) {
            const uint32_t pc = ctx.pc;
            const uint32_t slot = (pc - table.base) / 4;
            // The subtraction is unsigned, so a pc below the base wraps to a large value and fails
            // the range check. With base 0x1000 and 4 slots, 0x100C gives slot 3 and 0x1010 is out
            // of range. The slot is read only after the range check has passed.
            if ((pc & 3) != 0 || pc - table.base >= table.slotCount * 4u || !table.slots[slot]) {
                fault("no generated function for pc " + hex(pc));
            }
            table.slots[slot](rdram, &ctx, &runtime);
        }
    } catch (const GuestExit& exit) {
        // Caught ahead of std::exception, so a guest exit is never recorded as a fault.
        result.exitCode = exit.code;
    } catch (const std::exception& e) {
        result.faulted = true;
        result.fault = e.what();
    }
    return result;
}

} // namespace bkw_test_runtime
