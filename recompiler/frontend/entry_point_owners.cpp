// Owners of entry addresses and the standalone "entry_" functions for the addresses that have
// none; free of the Quompiler so that they can be exercised on plain lists.
#include "entry_points.h"

#include <fmt/format.h>

#include <algorithm>

namespace quomp {

namespace {

// Decoded lists hold consecutive words in address order.
bool hasInstructionAt(const std::vector<Instruction>& list, uint32_t x) {
    // The search lands on the first instruction not below x, so equality still has to be tested.
    // With words at 0x1000 and 0x1004, x = 0x1002 lands on 0x1004 and the answer is false.
    auto it = std::lower_bound(list.begin(), list.end(), x,
                               [](const Instruction& in, uint32_t a) { return in.address < a; });
    return it != list.end() && it->address == x;
}

bool isEligibleOwner(const Function& f) { return f.isRecompiled && !f.isStub && !f.isSkipped; }

// The end is summed in 64 bits: a section at 0xFFFFF000 of size 0x1000 ends at 0x100000000 instead
// of wrapping to 0 and holding nothing. The result points into the caller's vector.
const Section* executableSectionHolding(const std::vector<Section>& sections, uint32_t x) {
    for (const Section& s : sections)
        if (s.isCode && s.address <= x && uint64_t(x) < uint64_t(s.address) + s.size) return &s;
    return nullptr;
}

} // namespace

bool isEntryFunctionName(std::string_view name) { return name.size() >= 6 && name.substr(0, 6) == "entry_"; }

const Function* findEntryOwner(const std::vector<Function>& functions, const DecodedFunctions& decoded,
                               uint32_t x) {
    const Function* owner = nullptr;
    for (const Function& f : functions) {
        if (!isEligibleOwner(f) || x < f.start || x >= f.end) continue;
        // Equal starts are passed over too, so the first listed one that qualified stays the
        // owner.
        if (owner && f.start <= owner->start) continue;
        auto it = decoded.find(f.start);
        // Lying inside the range is not enough. An inner function without a decoded word at x
        // leaves an enclosing owner in place.
        if (it != decoded.end() && hasInstructionAt(it->second, x)) owner = &f;
    }
    return owner;
}

size_t assignEntriesToOwners(const std::vector<Function>& functions, const DecodedFunctions& decoded,
                             const std::unordered_set<uint32_t>& candidates, ResumeEntryPoints& resume) {
    std::unordered_set<uint32_t> starts;
    // Stubs and skipped functions count here as well: their starts are left alone although they
    // could not be owners.
    for (const Function& f : functions) starts.insert(f.start);
    size_t added = 0;
    for (uint32_t x : candidates) {
        if (starts.count(x)) continue;
        const Function* owner = findEntryOwner(functions, decoded, x);
        if (!owner || owner->start >= x) continue;
        std::vector<uint32_t>& list = resume[owner->start];
        // The list may already hold addresses from before this call; those are neither repeated
        // nor counted.
        if (std::find(list.begin(), list.end(), x) != list.end()) continue;
        list.push_back(x);
        ++added;
    }
    return added;
}

size_t synthesizeEntryFunctions(std::vector<Function>& functions, const std::vector<Section>& sections,
                                const std::function<bool(Function&)>& decode,
                                const std::unordered_set<uint32_t>& seeds) {
    std::unordered_set<uint32_t> known;
    for (const Function& f : functions) known.insert(f.start);

    std::vector<uint32_t> candidates;
    // Requiring an executable section here is what lets the loop below use its section lookup
    // without a null check.
    for (uint32_t x : seeds)
        if (executableSectionHolding(sections, x) && !known.count(x)) candidates.push_back(x);
    if (candidates.empty()) return 0;
    // A set has no fixed iteration order; sorting makes the order of the new functions repeatable.
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());

    std::vector<uint32_t> boundaries(known.begin(), known.end());
    // Candidates bound each other as well. With a known start at 0x2000 and candidates 0x1000 and
    // 0x1800, the new ranges are 0x1000 to 0x1800 and 0x1800 to 0x2000.
    boundaries.insert(boundaries.end(), candidates.begin(), candidates.end());
    std::sort(boundaries.begin(), boundaries.end());
    boundaries.erase(std::unique(boundaries.begin(), boundaries.end()), boundaries.end());

    std::vector<Function> added;
    for (uint32_t x : candidates) {
        Function f;
        f.name = fmt::format("entry_{:x}", x);
        f.start = x;
        f.isRecompiled = true;
        // A standalone function never runs into the next known start or the next candidate,
        // even one that fails to decode itself.
        const Section* section = executableSectionHolding(sections, x);
        uint64_t limit = uint64_t(section->address) + section->size;
        // x is itself a boundary, so the search must be for a strictly greater one.
        if (auto next = std::upper_bound(boundaries.begin(), boundaries.end(), x); next != boundaries.end())
            limit = std::min<uint64_t>(limit, *next);
        if (limit <= x) continue;
        // A section reaching the top of the address space ends at its last whole word.
        f.end = limit > 0xFFFFFFFFull ? 0xFFFFFFFCu : uint32_t(limit);
        if (!decode(f)) continue;
        added.push_back(std::move(f));
    }
    if (added.empty()) return 0;
    const size_t count = added.size();
    // Growing and sorting the vector invalidates pointers into it, including owners returned
    // earlier by findEntryOwner.
    for (Function& f : added) functions.push_back(std::move(f));
    std::stable_sort(functions.begin(), functions.end(),
                     [](const Function& a, const Function& b) { return a.start < b.start; });
    return count;
}

} // namespace quomp
