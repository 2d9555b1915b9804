#pragma once
// Writes a little-endian ELF32 MIPS executable around given section contents, so that a fuzz
// target can vary what lies inside sections while the headers around them stay well formed.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace fuzzing {

struct ElfSectionSpec {
    std::string name;
    uint32_t type = 1;  // SHT_PROGBITS
    uint32_t flags = 0; // SHF_*
    uint32_t address = 0;
    uint32_t size = 0;          // for SHT_NOBITS; otherwise the size of `bytes`
    std::vector<uint8_t> bytes; // the contents (none for SHT_NOBITS)
};

namespace elfbuild {

inline void put(std::vector<uint8_t>& out, size_t at, uint32_t value, int width) {
    for (int i = 0; i < width; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

inline void align4(std::vector<uint8_t>& out) { out.resize((out.size() + 3) & ~size_t{3}); }

} // namespace elfbuild

inline std::vector<uint8_t> buildElf(const std::vector<ElfSectionSpec>& sections, uint32_t entry) {
    using elfbuild::put;
    constexpr size_t kHeaderSize = 52, kSectionHeaderSize = 40;
    std::vector<uint8_t> out(kHeaderSize, 0);
    std::memcpy(out.data(), "\x7f" "ELF\x01\x01\x01", 7); // 32-bit, little-endian, version 1
    put(out, 16, 2, 2);                                    // ET_EXEC
    put(out, 18, 8, 2);                                    // EM_MIPS
    put(out, 20, 1, 4);
    put(out, 24, entry, 4);
    put(out, 40, kHeaderSize, 2);
    put(out, 46, kSectionHeaderSize, 2);

    std::string names(1, '\0');
    std::vector<uint32_t> nameOffsets, fileOffsets;
    for (const ElfSectionSpec& s : sections) {
        nameOffsets.push_back(static_cast<uint32_t>(names.size()));
        names += s.name + '\0';
        elfbuild::align4(out);
        fileOffsets.push_back(static_cast<uint32_t>(out.size()));
        out.insert(out.end(), s.bytes.begin(), s.bytes.end());
    }
    const uint32_t namesName = static_cast<uint32_t>(names.size());
    names += std::string(".shstrtab") + '\0';
    const uint32_t namesOffset = static_cast<uint32_t>(out.size());
    out.insert(out.end(), names.begin(), names.end());
    elfbuild::align4(out);

    const uint32_t count = static_cast<uint32_t>(sections.size()) + 2; // null section, names last
    put(out, 32, static_cast<uint32_t>(out.size()), 4);                // e_shoff
    put(out, 48, count, 2);
    put(out, 50, count - 1, 2);
    auto header = [&](uint32_t name, uint32_t type, uint32_t flags, uint32_t address, uint32_t offset,
                      uint32_t size) {
        const size_t at = out.size();
        out.resize(at + kSectionHeaderSize, 0);
        put(out, at, name, 4);
        put(out, at + 4, type, 4);
        put(out, at + 8, flags, 4);
        put(out, at + 12, address, 4);
        put(out, at + 16, offset, 4);
        put(out, at + 20, size, 4);
        put(out, at + 32, 1, 4); // alignment
    };
    header(0, 0, 0, 0, 0, 0);
    for (size_t i = 0; i < sections.size(); ++i) {
        const ElfSectionSpec& s = sections[i];
        const uint32_t size = s.type == 8 ? s.size : static_cast<uint32_t>(s.bytes.size());
        header(nameOffsets[i], s.type, s.flags, s.address, fileOffsets[i], size);
    }
    header(namesName, 3, 0, 0, namesOffset, static_cast<uint32_t>(names.size())); // SHT_STRTAB
    return out;
}

} // namespace fuzzing
