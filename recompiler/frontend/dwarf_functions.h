#pragma once
// Functions named by the DWARF debug information of a guest file: every subprogram entry with a
// usable address range whose start lies in a code section.

#include "elf_types.h"
#include "function.h"

#include <vector>

namespace quomp {

struct ElfImage;

// True when some section is named ".debug_..." or ".zdebug_..."; segment pieces never are.
bool hasDebugSections(const std::vector<Section>& sections);

// The subprograms of .debug_info in the order they appear. Unnamed ones are called "sub_%08X"
// after their start. A damaged or unreadable .debug_info yields fewer functions, never an error.
std::vector<Function> readDwarfFunctions(const ElfImage& image, const std::vector<Section>& sections);

} // namespace quomp
