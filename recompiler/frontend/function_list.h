#pragma once

#include "elf_types.h"
#include "function.h"

#include <cstdint>
#include <string_view>

namespace quomp {

// Names that tools make up for functions they found without a name ("sub_", "FUN_", "LAB_",
// "DAT_"); any real name beats them at the same start.
bool isAutoName(std::string_view name);

// The end of a function that starts inside `section`: 0 or a too-large end becomes the section's
// end; an end at or below the start becomes start + 4 when that fits. The result can still be
// <= start at the very top of the address space, which callers treat as an invalid range.
uint32_t clampEndToSection(uint32_t start, uint32_t end, const Section& section);

// Orders functions of one start so that the one de-duplication keeps comes first: a real name
// before an automatic one, then the larger end.
bool discoveredFunctionLess(const Function& a, const Function& b);
// The same, and then the names byte by byte, so that equal ranges keep a fixed name.
bool mappedFunctionLess(const Function& a, const Function& b);

} // namespace quomp
