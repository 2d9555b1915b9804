#pragma once
// The guest file as the ELF reader keeps it: the bytes that every Section::data points into and
// the libelf handle over them. Shared by the reader and the function discovery.

#include <gelf.h>
#include <libelf.h>

#include <cstdint>
#include <vector>

namespace quomp {

struct ElfImage {
    std::vector<char> bytes; // the whole file; Section::data points into it
    Elf* elf = nullptr;
    bool hasHeader = false;
    GElf_Ehdr header{};
    std::vector<GElf_Shdr> sectionHeaders; // by index; empty when the file has none

    ElfImage() = default;
    ElfImage(const ElfImage&) = delete;
    ElfImage& operator=(const ElfImage&) = delete;
    ~ElfImage() {
        if (elf) elf_end(elf);
    }

    // A pointer to [offset, offset + size) of the file, or null when any of it lies outside.
    const uint8_t* range(uint64_t offset, uint64_t size) const {
        if (offset > bytes.size() || size > bytes.size() - offset) return nullptr;
        return reinterpret_cast<const uint8_t*>(bytes.data()) + offset;
    }
};

} // namespace quomp
