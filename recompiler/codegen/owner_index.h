#pragma once
// Functions that may own an external branch target, indexed by start so that a lookup does not
// walk the whole list for every call a function makes. Standalone entry functions own targets
// too: a branch into one of them arrives through the function table like any other.
//
// Built once over a function list and shared by every analysis of that list; the list must not
// change while the index is in use.

#include "frontend/function.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quomp {

class OwnerIndex {
public:
    explicit OwnerIndex(const std::vector<Function>& all);

    // The candidate with the greatest start holding x; on equal starts the first in list order.
    const Function* ownerOf(uint32_t x) const;

    const std::vector<Function>& list() const { return functions; }

private:
    const std::vector<Function>& functions;
    std::vector<size_t> order;
    std::vector<uint64_t> maxEndSoFar;
};

} // namespace quomp
