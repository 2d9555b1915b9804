#pragma once
// The guest file as the ELF reader keeps it: the bytes that every Section::data points into and
// its headers, decoded from either class and byte order. Shared by the reader and the function
// discovery. Every table entry is read through a bounds check against the bytes, so a damaged
// file yields fewer entries, never a read outside the image.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quomp {

// ELF constants the reader uses (standard values).
inline constexpr uint16_t kElfMachineMips = 8;
inline constexpr uint32_t kShtSymtab = 2, kShtStrtab = 3, kShtRela = 4, kShtNobits = 8, kShtRel = 9,
                          kShtDynsym = 11;
inline constexpr uint64_t kShfWrite = 1, kShfAlloc = 2, kShfExecinstr = 4, kShfCompressed = 0x800;
inline constexpr uint32_t kPtLoad = 1;
inline constexpr uint32_t kPfX = 1, kPfW = 2, kPfR = 4;
inline constexpr uint16_t kShnUndef = 0;
inline constexpr uint8_t kSttFunc = 2, kStbGlobal = 1;

struct ElfHeader {
    bool is64 = false;
    bool bigEndian = false;
    uint16_t machine = 0;
    uint64_t entry = 0;
    uint16_t sectionCount = 0; // e_shnum as the file says it (0 with extended numbering)
    uint32_t sectionNameTable = 0; // e_shstrndx, resolved through section 0 when extended
};

struct ElfSectionHeader {
    uint32_t name = 0;
    uint32_t type = 0;
    uint64_t flags = 0;
    uint64_t address = 0;
    uint64_t offset = 0;
    uint64_t size = 0;
    uint32_t link = 0;
    uint32_t info = 0;
    uint64_t entrySize = 0;
};

struct ElfSegmentHeader {
    uint32_t type = 0;
    uint32_t flags = 0;
    uint64_t offset = 0;
    uint64_t address = 0;
    uint64_t fileSize = 0;
    uint64_t memorySize = 0;
};

struct ElfSymbolEntry {
    uint32_t name = 0;
    uint64_t value = 0;
    uint64_t size = 0;
    uint8_t info = 0;
    uint16_t sectionIndex = 0;
};

struct ElfRelocationEntry {
    uint64_t offset = 0;
    uint32_t symbolIndex = 0;
    uint32_t type = 0;
    int64_t addend = 0;
};

struct ElfImage {
    std::vector<uint8_t> bytes; // the whole file; Section::data points into it
    bool hasHeader = false;
    ElfHeader header;
    std::vector<ElfSectionHeader> sectionHeaders; // by index; empty when the file has none
    std::vector<ElfSegmentHeader> segments;       // the program headers that lie in the file

    // A pointer to [offset, offset + size) of the file, or null when any of it lies outside.
    const uint8_t* range(uint64_t offset, uint64_t size) const {
        if (offset > bytes.size() || size > bytes.size() - offset) return nullptr;
        return bytes.data() + offset;
    }
};

// Reads a regular file and decodes its headers. Null when the file cannot be read, is no ELF
// file (magic, class, byte order, version), or its header or section header table does not
// lie in the file.
std::unique_ptr<ElfImage> loadElfImage(const std::string& path);

// The bytes of a section that holds them in the file, else null.
const uint8_t* sectionBytes(const ElfImage& image, const ElfSectionHeader& section);

// A name read within a string section; empty when the section or the offset is unusable. A name
// that runs to the end of the section without a terminator is cut there.
std::string sectionString(const ElfImage& image, size_t stringSection, uint64_t offset);

// The number of entries of a symbol or relocation section that the file really holds: bounded
// by the header's entry size and by the entries of this class that fit in its bytes. 0 when the
// bytes are not all in the file or are no whole number of entries.
uint64_t symbolCount(const ElfImage& image, const ElfSectionHeader& table);
uint64_t relocationCount(const ElfImage& image, const ElfSectionHeader& table);

// Entry `index` (below the count above) of a symbol or relocation section.
ElfSymbolEntry readSymbol(const ElfImage& image, const ElfSectionHeader& table, uint64_t index);
ElfRelocationEntry readRelocation(const ElfImage& image, const ElfSectionHeader& table, uint64_t index);

} // namespace quomp
