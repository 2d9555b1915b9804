#include "lui_walk.h"

namespace quomp::scan {

namespace {

// One way on from a word, as the backward pass reads it: the word it leads to, the registers
// kept on the way, and a copy that counts (one whose destination survives the way).
struct BackEdge {
    uint32_t to = 0;
    uint32_t kept = 0;
    bool copies = false;
    uint8_t source = 0, destination = 0;
};

struct WordBack {
    uint32_t reads = 0; // used here, or usable wherever the word leads off the word grid
    uint32_t edgeCount = 0;
    BackEdge edges[2];
};

uint32_t before(const BackEdge& edge, uint32_t usable) {
    return (usable & edge.kept) | (edge.copies && ((usable >> edge.destination) & 1) ? 1u << edge.source : 0);
}

} // namespace

std::vector<uint32_t> usableRegisters(const Section& s) {
    const uint32_t words = s.data ? s.size / 4 : 0;

    // Each word's flow, worked out once, and the lists of predecessors.
    std::vector<WordBack> back(words);
    std::vector<uint32_t> predecessorsBegin(size_t{words} + 1, 0), predecessors;
    for (uint32_t i = 0; i < words; ++i) {
        const WordFlow flow = flowOf(s, 4 * i);
        WordBack& word = back[i];
        if (flow.use != Use::None) word.reads |= 1u << flow.useRegister;
        for (uint32_t k = 0; k < flow.edgeCount; ++k) {
            const FlowEdge& edge = flow.edges[k];
            if (!hasWord(s, edge.offset)) continue;
            if (edge.offset % 4 != 0) { // every register counts as usable there
                word.reads |= registersBefore(edge.move, edge.kept);
                continue;
            }
            BackEdge& out = word.edges[word.edgeCount++];
            out.to = edge.offset / 4;
            out.kept = edge.move.kept & edge.kept;
            out.copies = edge.move.copies && ((edge.kept >> edge.move.destination) & 1);
            out.source = static_cast<uint8_t>(edge.move.source);
            out.destination = static_cast<uint8_t>(edge.move.destination);
            ++predecessorsBegin[out.to + 1];
        }
    }
    for (uint32_t i = 0; i < words; ++i) predecessorsBegin[i + 1] += predecessorsBegin[i];
    predecessors.resize(predecessorsBegin[words]);
    std::vector<uint32_t> filled(predecessorsBegin.begin(), predecessorsBegin.end() - 1);
    for (uint32_t i = 0; i < words; ++i)
        for (uint32_t k = 0; k < back[i].edgeCount; ++k) predecessors[filled[back[i].edges[k].to]++] = i;

    // The sets only grow, each by at most 32 registers, so a word is worked out again only a
    // bounded number of times. Later words first: most code flows forwards.
    std::vector<uint32_t> usable(words, 0), pending(words);
    std::vector<bool> isPending(words, true);
    for (uint32_t i = 0; i < words; ++i) pending[i] = i;
    while (!pending.empty()) {
        const uint32_t i = pending.back();
        pending.pop_back();
        isPending[i] = false;
        uint32_t now = back[i].reads;
        for (uint32_t k = 0; k < back[i].edgeCount; ++k) now |= before(back[i].edges[k], usable[back[i].edges[k].to]);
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
