#pragma once
// Making guest addresses reachable that are no function start: configured entry addresses,
// stub addresses the runtime cannot serve, return addresses, jump-table and external targets.

#include "elf_types.h"
#include "function.h"
#include "instruction.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quomp {

using DecodedFunctions = std::unordered_map<uint32_t, std::vector<Instruction>>;
using ResumeEntryPoints = std::unordered_map<uint32_t, std::vector<uint32_t>>;

// Names of the standalone functions made for entry addresses outside every function.
bool isEntryFunctionName(std::string_view name);

// The recompiled function (neither stub nor skipped) that holds an instruction at exactly x;
// of several, the greatest start, the first listed on equal starts. Null when there is none.
const Function* findEntryOwner(const std::vector<Function>& functions, const DecodedFunctions& decoded,
                               uint32_t x);

// Appends every candidate that lies inside an owner starting below it to that owner's list
// (function starts are left alone). Returns how many addresses were added.
size_t assignEntriesToOwners(const std::vector<Function>& functions, const DecodedFunctions& decoded,
                             const std::unordered_set<uint32_t>& candidates, ResumeEntryPoints& resume);

// Makes an "entry_<hex>" function for every seed in an executable section that is no known
// function start, decoded (by `decode`, which also stores the instructions) up to the next known
// start or seed. Returns how many were added;
// when any were, `functions` is sorted by start afterwards.
size_t synthesizeEntryFunctions(std::vector<Function>& functions, const std::vector<Section>& sections,
                                const std::function<bool(Function&)>& decode,
                                const std::unordered_set<uint32_t>& seeds);

} // namespace quomp
