#include "lui_walk.h"

namespace quomp::scan {

std::vector<uint32_t> usableRegisters(const Section& s) {
    const uint32_t words = s.data ? s.size / 4 : 0;
    auto successor = [&](const FlowEdge& edge) { return edge.offset % 4 == 0 && hasWord(s, edge.offset); };

    // Which words lead to which, as lists of predecessors.
    std::vector<uint32_t> predecessorsBegin(size_t{words} + 1, 0), predecessors;
    for (uint32_t i = 0; i < words; ++i) {
        const WordFlow flow = flowOf(s, 4 * i);
        for (uint32_t k = 0; k < flow.edgeCount; ++k)
            if (successor(flow.edges[k])) ++predecessorsBegin[flow.edges[k].offset / 4 + 1];
    }
    for (uint32_t i = 0; i < words; ++i) predecessorsBegin[i + 1] += predecessorsBegin[i];
    predecessors.resize(predecessorsBegin[words]);
    std::vector<uint32_t> filled(predecessorsBegin.begin(), predecessorsBegin.end() - 1);
    for (uint32_t i = 0; i < words; ++i) {
        const WordFlow flow = flowOf(s, 4 * i);
        for (uint32_t k = 0; k < flow.edgeCount; ++k)
            if (successor(flow.edges[k])) predecessors[filled[flow.edges[k].offset / 4]++] = i;
    }

    // The sets only grow, each by at most 32 registers, so a word is worked out again only a
    // bounded number of times. Later words first: most code flows forwards.
    std::vector<uint32_t> usable(words, 0), pending(words);
    std::vector<bool> isPending(words, true);
    for (uint32_t i = 0; i < words; ++i) pending[i] = i;
    while (!pending.empty()) {
        const uint32_t i = pending.back();
        pending.pop_back();
        isPending[i] = false;
        const WordFlow flow = flowOf(s, 4 * i);
        uint32_t now = flow.use != Use::None ? 1u << flow.useRegister : 0;
        for (uint32_t k = 0; k < flow.edgeCount; ++k) {
            const FlowEdge& edge = flow.edges[k];
            if (!hasWord(s, edge.offset)) continue;
            now |= registersBefore(edge.move, usableAt(usable, edge.offset) & edge.kept);
        }
        if (now == usable[i]) continue;
        usable[i] = now;
        for (uint32_t k = predecessorsBegin[i]; k < predecessorsBegin[i + 1]; ++k) {
            if (isPending[predecessors[k]]) continue;
            isPending[predecessors[k]] = true;
            pending.push_back(predecessors[k]);
        }
    }
    return usable;
}

} // namespace quomp::scan
