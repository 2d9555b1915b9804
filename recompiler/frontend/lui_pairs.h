#pragma once
// Code addresses built by a LUI and completed (ADDIU, ORI, DADDIU) or loaded through (LW, LWU)
// further on, with the value followed through register copies, branches and calls up to the
// neighbouring known starts.

#include "scan_words.h"

#include <cstdint>
#include <unordered_set>

namespace quomp::scan {

// Adds to `found` every code address that the LUIs of the code sections build and that passes
// the prologue test (with early returns and jumps allowed when the value escapes as a pointer).
// The windows come from the addresses `found` holds when a section's scan begins.
void scanLuiPairs(const SectionList& sections, std::unordered_set<uint32_t>& found);

} // namespace quomp::scan
