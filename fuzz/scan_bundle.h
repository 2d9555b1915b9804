#pragma once
// The input of the code-scan target: an entry point and a list of sections with their flags,
// addresses and contents, handed to the scan as the ELF reader would. A record is a flag byte,
// an address, a size and, unless the section is BSS, that many bytes (fewer when the input
// ends first; the section is then as long as what it got).

#include "byte_reader.h"
#include "elf_types.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace fuzzing {

// Flag bits of a record; bits 4 to 6 pick a name (the constructor tables are read differently).
inline constexpr uint8_t kScanCode = 1, kScanData = 2, kScanBss = 4, kScanReadOnly = 8;
inline constexpr std::array<std::string_view, 8> kScanSectionNames = {
    "", ".text", ".data", ".ctors", ".dtors", ".init_array", ".fini_array", ".rodata"};

struct ScanBundle {
    uint32_t entryPoint = 0;
    std::vector<quomp::Section> sections; // bytes point into the input
};

inline ScanBundle readScanBundle(const uint8_t* data, size_t size) {
    ByteReader in(data, size);
    ScanBundle bundle;
    bundle.entryPoint = in.u32();
    while (!in.atEnd() && bundle.sections.size() < 32) {
        const uint8_t flags = in.u8();
        quomp::Section s;
        s.name = kScanSectionNames[(flags >> 4) & 7];
        s.address = in.u32();
        s.size = in.u32();
        s.isCode = flags & kScanCode;
        s.isData = flags & kScanData;
        s.isBss = flags & kScanBss;
        s.isReadOnly = flags & kScanReadOnly;
        if (!s.isBss) {
            uint32_t taken = 0;
            s.data = in.bytes(s.size, taken);
            s.size = taken;
            if (taken == 0) s.data = nullptr;
        }
        bundle.sections.push_back(std::move(s));
    }
    return bundle;
}

inline void appendScanRecord(std::vector<uint8_t>& out, const quomp::Section& s) {
    size_t nameIndex = 0;
    for (size_t i = 0; i < kScanSectionNames.size(); ++i)
        if (s.name == kScanSectionNames[i]) nameIndex = i;
    out.push_back(static_cast<uint8_t>((s.isCode ? kScanCode : 0) | (s.isData ? kScanData : 0) |
                                       (s.isBss || !s.data ? kScanBss : 0) | (s.isReadOnly ? kScanReadOnly : 0) |
                                       nameIndex << 4));
    appendU32(out, s.address);
    appendU32(out, s.size);
    if (!s.isBss && s.data) out.insert(out.end(), s.data, s.data + s.size);
}

} // namespace fuzzing
