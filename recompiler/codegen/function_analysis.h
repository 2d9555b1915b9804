#pragma once

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quomp {

// Where control can arrive inside one guest function (the control-flow prepass).
struct FunctionAnalysis {
    std::unordered_set<uint32_t> labels;
    std::unordered_set<uint32_t> externalEntryTargets;
    std::unordered_set<uint32_t> entryPoints;
    std::unordered_set<uint32_t> fallbackEntryPoints;
    std::unordered_map<uint32_t, std::vector<uint32_t>> jumpTableTargets;
};

} // namespace quomp
