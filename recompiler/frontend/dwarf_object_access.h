#pragma once
// libdwarf's view of the guest file: its object-access interface over the ElfImage the reader
// already holds, so that DWARF is read from the same bytes as everything else and no ELF
// library is needed. Compressed debug sections (SHF_COMPRESSED, and the older ".zdebug_" form)
// are inflated here and handed over under their plain ".debug_" names; the DWARF 5 range lists,
// which the reader does not follow, are not handed over.

#include "elf_image.h"

#include <libdwarf.h>

#include <string>
#include <vector>

namespace quomp {

class DwarfObjectAccess {
public:
    explicit DwarfObjectAccess(const ElfImage& image);
    DwarfObjectAccess(const DwarfObjectAccess&) = delete;
    DwarfObjectAccess& operator=(const DwarfObjectAccess&) = delete;

    // The interface to hand to dwarf_object_init_b; it points into this object.
    Dwarf_Obj_Access_Interface* interface() { return &interface_; }

    // How libdwarf sees one section; public for the method table only.
    struct SectionView {
        bool nameRead = false; // the name table gave a terminated name
        std::string name;
        const uint8_t* bytes = nullptr; // null: not in the file, or inflating it failed
        uint64_t size = 0;
        std::vector<uint8_t> inflated;
    };

    const ElfImage& image;
    std::vector<SectionView> views; // by section index

private:
    Dwarf_Obj_Access_Interface interface_{};
};

} // namespace quomp
