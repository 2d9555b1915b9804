/*
 * Finds the recompiled function that holds an address. The constructor sorts candidate positions
 * by start and keeps a running maximum of their ends; the lookup binary-searches the starts, then
 * walks back until that maximum rules out a match.
 */
#include "owner_index.h"

#include <algorithm>

namespace quomp {

OwnerIndex::OwnerIndex(const std::vector<Function>& all) : functions(all) {
    for (size_t i = 0; i < all.size(); ++i) {
        const Function& f = all[i];
        if (f.isRecompiled && !f.isStub && !f.isSkipped) order.push_back(i);
    }
    auto byStart = [&](size_t a, size_t b) { return all[a].start < all[b].start; };
    if (!std::is_sorted(order.begin(), order.end(), byStart)) std::stable_sort(order.begin(), order.end(), byStart);
    maxEndSoFar.reserve(order.size());
    uint64_t maxEnd = 0;
    for (size_t i : order) {
        maxEnd = std::max<uint64_t>(maxEnd, all[i].end);
        maxEndSoFar.push_back(maxEnd);
    }
}

const Function* OwnerIndex::ownerOf(uint32_t x) const {
    auto it = std::upper_bound(order.begin(), order.end(), x,
                               [&](uint32_t v, size_t i) { return v < functions[i].start; });
    const Function* found = nullptr;
    for (ptrdiff_t pos = (it - order.begin()) - 1; pos >= 0; --pos) {
        // Nothing from here back ends past x. With 0x100-0x400 and 0x200-0x300, x = 0x350 passes
        // over the second and still finds the first.
        if (maxEndSoFar[pos] <= x) break;
        const Function& f = functions[order[pos]];
        if (found && f.start != found->start) break;
        if (x < f.end) found = &f; // walking back over equal starts ends at the first listed
    }
    return found;
}

} // namespace quomp
