#pragma once
// The input of the DWARF target: the debug sections of a guest file and the extent of its code,
// without the ELF headers around them (the target writes those). Each record is a kind byte, an
// address, a length and, except for the code extent, that many bytes of contents.

#include "byte_reader.h"
#include "elf_builder.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace fuzzing {

// Kind 0 is the code extent: executable, no file bytes, so it places functions without giving
// the code scan anything to read.
inline constexpr std::array<std::string_view, 14> kDebugBundleNames = {
    ".text",          ".debug_info",   ".debug_abbrev", ".debug_str",      ".debug_ranges",
    ".debug_line",    ".debug_rnglists", ".debug_addr", ".debug_line_str", ".debug_str_offsets",
    ".debug_aranges", ".debug_loc",    ".debug_loclists", ".debug_types"};

inline constexpr size_t kMostBundleSections = 32;

inline std::vector<ElfSectionSpec> readDebugBundle(const uint8_t* data, size_t size) {
    ByteReader in(data, size);
    std::vector<ElfSectionSpec> sections;
    while (!in.atEnd() && sections.size() < kMostBundleSections) {
        const size_t kind = in.u8() % kDebugBundleNames.size();
        ElfSectionSpec s;
        s.name = kDebugBundleNames[kind];
        s.address = in.u32();
        const uint32_t length = in.u32();
        if (kind == 0) {
            s.type = 8;     // SHT_NOBITS
            s.flags = 0x6;  // SHF_ALLOC | SHF_EXECINSTR
            s.size = length;
        } else {
            uint32_t taken = 0;
            const uint8_t* bytes = in.bytes(length, taken);
            s.bytes.assign(bytes, bytes + taken);
        }
        sections.push_back(std::move(s));
    }
    return sections;
}

inline void appendDebugRecord(std::vector<uint8_t>& out, size_t kind, uint32_t address, uint32_t length,
                              const uint8_t* bytes) {
    out.push_back(static_cast<uint8_t>(kind));
    appendU32(out, address);
    appendU32(out, length);
    if (kind != 0) out.insert(out.end(), bytes, bytes + length);
}

} // namespace fuzzing
