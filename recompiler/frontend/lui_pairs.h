#pragma once
// Code addresses built by a LUI and completed (ADDIU, ORI, DADDIU) or loaded through (LW, LWU)
// further on, with the value followed through register copies, branches and calls up to the
// neighbouring known starts.

#include "code_scan.h"
#include "scan_words.h"

#include <cstdint>
#include <unordered_set>
#include <vector>

namespace quomp::scan {

// Adds to `found` every code address that the LUIs of the code sections build and that passes
// the prologue test (with early returns and jumps allowed when the value escapes as a pointer).
// The windows come from the addresses `found` holds when a section's scan begins. A window
// whose walks ran out of their budget keeps what they accepted and is listed in `cut`.
void scanLuiPairs(const SectionList& sections, std::unordered_set<uint32_t>& found,
                  std::vector<CutWindow>* cut = nullptr);

} // namespace quomp::scan
