#pragma once

#include <cstdint>
#include <string>

namespace quomp {

struct Symbol {
    std::string name;
    uint32_t address = 0;
    uint32_t size = 0;
    bool isFunction = false;
    bool isImported = false;
    bool isExported = false;
};

// One ELF section, or one piece of a loadable segment when the file has no section headers.
// `data` points into the image owned by the ElfParser that produced it (null when there are no
// file bytes); it is `size` bytes long.
struct Section {
    std::string name;
    uint32_t address = 0;
    uint32_t size = 0;
    uint32_t fileOffset = 0;
    bool isCode = false;
    bool isData = false;
    bool isBss = false;
    bool isReadOnly = false;
    const uint8_t* data = nullptr;
};

struct Relocation {
    uint32_t offset = 0;
    uint32_t info = 0;
    uint32_t symbolIndex = 0;
    std::string symbolName;
    uint32_t type = 0;
    int32_t addend = 0;
};

} // namespace quomp
