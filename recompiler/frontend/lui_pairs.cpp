// A LUI's value is followed as states (offset, mask of the registers holding it). How a state
// moves on depends only on the word there and the mask, never on the value, so the states of
// all LUIs in one window form one graph, explored once. A LUI then reaches the uses that are
// reachable from its first states; the graph's strongly connected components, with the parts
// that lead to no use cut away, let each LUI collect them without walking again the code that
// the other LUIs' values flow through. Walking each LUI on its own made the cost grow with the
// size of a function times its LUIs.
#include "lui_pairs.h"

#include "code_scan.h"
#include "lui_walk.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <memory>
#include <unordered_map>
#include <utility>

namespace quomp::scan {

namespace {

using FoundSet = std::unordered_set<uint32_t>;
constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();

// The states the walks of one window may visit: per word of the window and a floor for small
// windows. Of the real programs measured (Debian's mipsel libc and libm, Lua, SQLite built for
// the R5900) one window of SQLite needs 30 per word and every other window 7 or fewer.
constexpr size_t kWorkPerWord = 256;
constexpr size_t kWorkFloor = 4096;

struct WorkItemSet {
    std::unordered_set<uint64_t> seen;
    bool insert(WorkItem item) { return seen.insert(uint64_t{item.offset} << 32 | item.mask).second; }
};

// The mask after the delay slot at `offset`, or the mask itself when there is no word there.
uint32_t afterDelaySlot(const Section& s, uint32_t offset, uint32_t mask) {
    return hasWord(s, offset) ? trackRegisterMove(wordAt(s, offset), mask) : mask;
}

// Whether a value held in the registers of `mask` is used as a code pointer (stored, called
// through, passed as an argument or jumped through) before it dies.
// Each state visited takes one unit from `work`; with none left the walk stops and answers
// false, and `work` stays 0.
bool escapesAsPointer(const Section& s, uint32_t start, uint32_t mask, Window window, size_t& work) {
    std::vector<WorkItem> stack;
    if (mask != 0 && window.inside(start)) stack.push_back({start, mask});
    WorkItemSet visited;
    auto push = [&](uint32_t offset, uint32_t m) {
        if (m != 0 && window.inside(offset)) stack.push_back({offset, m});
    };
    while (!stack.empty()) {
        const WorkItem item = stack.back();
        stack.pop_back();
        if (!hasWord(s, item.offset) || !visited.insert(item)) continue;
        if (work == 0) return false;
        --work;
        const uint32_t w = wordAt(s, item.offset), m = item.mask, op = opcodeOf(w);
        if ((op == 43 || op == 31 || op == 63) && hasRegister(m, rtOf(w))) return true;
        if (isJalr(w) && hasRegister(m, rsOf(w))) return true;
        if (isJal(w) || isJalr(w)) {
            const uint32_t after = afterDelaySlot(s, item.offset + 4, m);
            if (after & kArgumentRegisters) return true;
            push(item.offset + 8, after & kPreservedRegisters);
            continue;
        }
        if (isConditionalBranchWord(w)) {
            const uint32_t after = afterDelaySlot(s, item.offset + 4, m);
            push(branchTarget(item.offset, w), after);
            push(item.offset + 8, isLikelyBranch(w) ? m : after);
            continue;
        }
        if (isJ(w)) {
            const uint32_t after = afterDelaySlot(s, item.offset + 4, m);
            const uint32_t target = jumpTarget(s.address + item.offset, w);
            if (contains(s, target)) {
                push(target - s.address, after);
            } else if (after & kArgumentRegisters) {
                return true; // a tail call that passes the value
            }
            continue;
        }
        if (isJr(w)) {
            if (hasRegister(m, rsOf(w))) return true;
            continue;
        }
        if (isBranchOrJumpWord(w)) continue;
        push(item.offset + 4, trackRegisterMove(w, m));
    }
    return false;
}

// The offsets of the found addresses inside `s`, ascending and unique.
std::vector<uint32_t> knownStarts(const Section& s, const FoundSet& found) {
    std::vector<uint32_t> starts;
    for (uint32_t address : found)
        if (contains(s, address)) starts.push_back(address - s.address);
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    return starts;
}

Window windowAround(const std::vector<uint32_t>& known, uint32_t offset, uint32_t size) {
    Window window{0, size};
    auto above = std::upper_bound(known.begin(), known.end(), offset);
    if (above != known.end()) window.hi = *above;
    if (above != known.begin()) window.lo = *std::prev(above);
    return window;
}

bool entered(const Section& s, Window window, WorkItem item) {
    return item.mask != 0 && window.inside(item.offset) && hasWord(s, item.offset);
}

// The state with the registers that can no longer be used dropped: it finds what the full one
// finds, and walks of different LUIs meet in it more often.
WorkItem usablePart(const std::vector<uint32_t>& usable, WorkItem item) {
    return {item.offset, item.mask & usableAt(usable, item.offset)};
}

struct State {
    uint32_t offset, mask;
    uint32_t successors[2] = {kNone, kNone};
    Use use = Use::None;
};

// State numbers by offset and mask (never both 0), in one open-addressed table.
class StateIndex {
public:
    template <typename Add>
    uint32_t findOrAdd(uint64_t key, Add add) {
        if ((count_ + 1) * 2 > keys_.size()) grow();
        for (size_t i = slotOf(key);; i = (i + 1) & (keys_.size() - 1)) {
            if (keys_[i] == key) return values_[i];
            if (keys_[i] == 0) {
                ++count_;
                keys_[i] = key;
                return values_[i] = add();
            }
        }
    }

private:
    size_t slotOf(uint64_t key) const { return (key * 0x9E3779B97F4A7C15ull) >> (64 - bits_); }

    void grow() {
        std::vector<uint64_t> keys = std::move(keys_);
        std::vector<uint32_t> values = std::move(values_);
        bits_ = keys.empty() ? 10 : bits_ + 1;
        keys_.assign(size_t{1} << bits_, 0);
        values_.assign(size_t{1} << bits_, 0);
        count_ = 0;
        for (size_t i = 0; i < keys.size(); ++i)
            if (keys[i] != 0) findOrAdd(keys[i], [&] { return values[i]; });
    }

    std::vector<uint64_t> keys_;
    std::vector<uint32_t> values_;
    size_t count_ = 0;
    unsigned bits_ = 0;
};

// The states of one window that the LUIs' values reach, each with the states it moves on to.
class ValueFlowGraph {
public:
    ValueFlowGraph(const Section& s, Window window, const std::vector<uint32_t>& usable)
        : s_(s), window_(window), usable_(usable), firstOfWord_((uint64_t{window.hi} - window.lo) / 4 + 1, kNone) {}

    // The state a walk enters at (offset, mask), or kNone when it would not enter one.
    uint32_t enter(WorkItem item) {
        item = usablePart(usable_, item);
        if (!entered(s_, window_, item)) return kNone;
        // Most words are entered with one mask: the first state of a word needs no hashing.
        const uint32_t word = (item.offset - window_.lo) / 4;
        if ((item.offset - window_.lo) % 4 == 0) {
            uint32_t& first = firstOfWord_[word];
            if (first == kNone) return first = add(item);
            if (states_[first].mask == item.mask) return first;
        }
        return others_.findOrAdd(uint64_t{item.offset} << 32 | item.mask, [&] { return add(item); });
    }

    // Works out the moves of every state entered so far and of every state they lead to; false
    // (and the graph unusable) once more than `limit` states are reached.
    bool explore(size_t limit) {
        for (size_t i = 0; i < states_.size(); ++i) {
            if (states_.size() > limit) return false;
            const Step step = stepOf(s_, states_[i].offset, states_[i].mask);
            uint32_t next[2] = {kNone, kNone};
            for (uint32_t k = 0; k < step.count; ++k) next[k] = enter(step.next[k]);
            states_[i].use = step.use;
            states_[i].successors[0] = next[0];
            states_[i].successors[1] = next[1];
        }
        return true;
    }

    const std::vector<State>& states() const { return states_; }

private:
    const Section& s_;
    Window window_;
    uint32_t add(WorkItem item) {
        states_.push_back(State{item.offset, item.mask});
        return static_cast<uint32_t>(states_.size() - 1);
    }

    const std::vector<uint32_t>& usable_;
    std::vector<uint32_t> firstOfWord_; // by word of the window
    StateIndex others_;                 // the other states, by offset and mask
    std::vector<State> states_;
};

// The masks one walk has entered a word with, beyond the first few: an open-addressed table
// that a new walk empties when it first comes by.
class MaskTable {
public:
    bool insert(uint32_t mask, uint32_t walk) {
        if (walk_ != walk) {
            walk_ = walk;
            count_ = 0;
            slots_.assign(16, 0);
        }
        if ((count_ + 1) * 2 > slots_.size()) grow();
        for (size_t i = slotOf(mask);; i = (i + 1) & (slots_.size() - 1)) {
            if (slots_[i] == mask) return false;
            if (slots_[i] == 0) {
                slots_[i] = mask;
                ++count_;
                return true;
            }
        }
    }
    void forget() { walk_ = 0; }

private:
    // The product's high bits: masks differ mostly in their high registers.
    size_t slotOf(uint32_t mask) const { return (uint64_t{mask} * 0x9E3779B97F4A7C15ull >> 32) & (slots_.size() - 1); }

    void grow() {
        std::vector<uint32_t> old = std::move(slots_);
        slots_.assign(old.size() * 2, 0);
        count_ = 0;
        for (uint32_t mask : old)
            if (mask != 0) insert(mask, walk_);
    }

    uint32_t walk_ = 0;
    uint32_t count_ = 0;
    std::vector<uint32_t> slots_;
};

// A visited set of walk states for one walk after another, emptied by a new walk stamp, so a
// short walk after a long one costs no more than its own length. The states of one word sit
// together: a walk mostly enters a word with few masks, held in place; more go to that word's
// own table, so a walk that takes values through many sets of registers stays near the words it
// walks.
class StateSet {
public:
    // Words of the section walked next.
    void cover(uint32_t words) {
        if (words_.size() < words) words_.resize(words);
    }

    void clear() {
        if (++walk_ == 0) {
            for (Word& word : words_) word.walk = 0;
            for (MaskTable& table : tables_) table.forget();
            walk_ = 1;
        }
        if (!offGrid_.empty()) offGrid_.clear();
    }

    bool insert(WorkItem item) {
        if (item.offset % 4 != 0 || item.offset / 4 >= words_.size())
            return offGrid_.insert(uint64_t{item.offset} << 32 | item.mask).second;
        Word& word = words_[item.offset / 4];
        if (word.walk != walk_) {
            word.walk = walk_;
            std::fill(std::begin(word.masks), std::end(word.masks), 0);
        }
        for (uint32_t& mask : word.masks) {
            if (mask == item.mask) return false;
            if (mask == 0) {
                mask = item.mask;
                return true;
            }
        }
        if (word.table == kNone) {
            word.table = static_cast<uint32_t>(tables_.size());
            tables_.emplace_back();
        }
        return tables_[word.table].insert(item.mask, walk_);
    }

private:
    struct Word {
        uint32_t walk = 0;
        uint32_t masks[3] = {}; // masks are never 0
        uint32_t table = kNone; // into tables_, kept from walk to walk
    };
    std::vector<Word> words_;
    std::vector<MaskTable> tables_;
    uint32_t walk_ = 1;
    std::unordered_set<uint64_t> offGrid_; // states off the word grid, which hardly occur
};

// The graph's components with the uses each holds and the components after it that lead to a
// use. A component that holds no use and leads to exactly one such component stands for it, so
// chains of code without uses are passed over in one step.
struct UseReach {
    std::vector<uint32_t> componentOf;  // per state
    std::vector<uint32_t> standIn;      // per component: the component to visit for it, or kNone
    std::vector<uint32_t> usesBegin;    // per component, into `uses`
    std::vector<uint32_t> uses;         // states with a use
    std::vector<uint32_t> nextBegin;    // per component, into `next`
    std::vector<uint32_t> next;         // stand-ins of the following components
};

// Tarjan's algorithm without recursion; components are completed after every component they
// lead to, so a completed component's followers are already settled.
UseReach componentsOf(const std::vector<State>& states) {
    const size_t n = states.size();
    UseReach reach;
    reach.componentOf.assign(n, kNone);
    std::vector<uint32_t> order(n, kNone), lowest(n, 0), open, lastSeen;
    std::vector<bool> isOpen(n, false);
    std::vector<std::pair<uint32_t, uint32_t>> calls; // state and the index of its next successor
    uint32_t counter = 0;

    auto complete = [&](uint32_t root) {
        const uint32_t component = static_cast<uint32_t>(reach.standIn.size());
        const size_t firstMember = std::find(open.rbegin(), open.rend(), root).base() - 1 - open.begin();
        for (size_t k = firstMember; k < open.size(); ++k) {
            reach.componentOf[open[k]] = component;
            isOpen[open[k]] = false;
        }
        reach.usesBegin.push_back(static_cast<uint32_t>(reach.uses.size()));
        reach.nextBegin.push_back(static_cast<uint32_t>(reach.next.size()));
        lastSeen.push_back(kNone);
        for (size_t k = firstMember; k < open.size(); ++k) {
            const State& state = states[open[k]];
            if (state.use != Use::None) reach.uses.push_back(open[k]);
            for (uint32_t successor : state.successors) {
                if (successor == kNone) continue;
                const uint32_t follower = reach.componentOf[successor];
                if (follower == component) continue;
                const uint32_t standIn = reach.standIn[follower];
                if (standIn == kNone || lastSeen[standIn] == component) continue;
                lastSeen[standIn] = component;
                reach.next.push_back(standIn);
            }
        }
        open.resize(firstMember);
        const bool holdsUse = reach.uses.size() > reach.usesBegin.back();
        const size_t followers = reach.next.size() - reach.nextBegin.back();
        if (!holdsUse && followers <= 1) {
            reach.standIn.push_back(followers == 1 ? reach.next.back() : kNone);
            reach.next.resize(reach.nextBegin.back());
        } else {
            reach.standIn.push_back(component);
        }
    };

    for (uint32_t start = 0; start < n; ++start) {
        if (order[start] != kNone) continue;
        auto discover = [&](uint32_t v) {
            order[v] = lowest[v] = counter++;
            open.push_back(v);
            isOpen[v] = true;
            calls.push_back({v, 0});
        };
        discover(start);
        while (!calls.empty()) {
            auto& [v, edge] = calls.back();
            if (edge < 2) {
                const uint32_t w = states[v].successors[edge++];
                if (w == kNone) continue;
                if (order[w] == kNone) {
                    discover(w);
                } else if (isOpen[w]) {
                    lowest[v] = std::min(lowest[v], order[w]);
                }
                continue;
            }
            const uint32_t done = v;
            calls.pop_back();
            if (lowest[done] == order[done]) complete(done);
            if (!calls.empty()) lowest[calls.back().first] = std::min(lowest[calls.back().first], lowest[done]);
        }
    }
    reach.usesBegin.push_back(static_cast<uint32_t>(reach.uses.size()));
    reach.nextBegin.push_back(static_cast<uint32_t>(reach.next.size()));
    return reach;
}

// The prologue test's two answers for one address, each worked out once per scan: with every
// flag clear, and with every flag set (what a value that escapes as a pointer is allowed).
class StartVerdicts {
public:
    explicit StartVerdicts(const SectionList& sections) : sections_(sections) {}
    bool plain(uint32_t address) { return verdict(address, false); }
    bool escaping(uint32_t address) { return verdict(address, true); }

private:
    bool verdict(uint32_t address, bool escapes) {
        uint8_t& known = verdicts_[address];
        const uint8_t computed = escapes ? 4 : 1, holds = escapes ? 8 : 2;
        if (!(known & computed))
            known |= computed | (isLikelyFunctionStart(sections_, address, escapes, escapes, escapes) ? holds : 0);
        return known & holds;
    }
    const SectionList& sections_;
    std::unordered_map<uint32_t, uint8_t> verdicts_;
};

struct Lui {
    uint32_t upper;
    WorkItem first[2];
    uint32_t firstCount = 0;
};

// The LUIs of one window, and the uses their values reach.
class WindowScan {
public:
    WindowScan(const SectionList& sections, const Section& s, const std::vector<uint32_t>& usable, Window window,
               StartVerdicts& verdicts, StateSet& visited, FoundSet& found)
        : sections_(sections), s_(s), usable_(usable), window_(window), verdicts_(verdicts), visited_(visited),
          found_(found), work_(kWorkPerWord * ((uint64_t{window.hi} - window.lo) / 4) + kWorkFloor) {}

    void addLui(uint32_t at) {
        const uint32_t lui = wordAt(s_, at), mask = 1u << rtOf(lui);
        Lui entry{immediateOf(lui) << 16, {}};
        auto start = [&](uint32_t offset) { entry.first[entry.firstCount++] = {offset, mask}; };
        // A LUI in a delay slot continues where its branch or jump goes.
        if (at >= 4 && hasWord(s_, at - 4)) {
            const uint32_t before = wordAt(s_, at - 4);
            if (isConditionalBranchWord(before)) {
                start(at + (signedImmediateOf(before) << 2));
                if (!isLikelyBranch(before)) start(at + 4);
            } else if (isJ(before)) {
                const uint32_t target = jumpTarget(s_.address + at - 4, before);
                if (contains(s_, target)) start(target - s_.address);
            } else if (!isJal(before) && !isJr(before) && !isJalr(before)) {
                start(at + 4);
            }
        } else {
            start(at + 4);
        }
        luis_.push_back(entry);
    }

    // Each LUI is walked on its own while the walks together stay within a few states per word
    // of the window. Where the values of many LUIs flow through the same code, one graph of the
    // window's states serves them all instead. Values copied into changing sets of registers can
    // make that graph many times larger than the code, and then it hardly holds a state that two
    // LUIs share: once it outgrows the same bound, the walks go on to the end. Uses found before
    // a change of course are found again, to the same effect.
    //
    // All of it, the pointer-escape walks included, draws on one budget of states per window,
    // far above what real code needs and a fixed multiple of the window's size, so that no code
    // makes the scan cost more than that multiple of one walk over it. When the budget runs out
    // the walks stop and keep what they accepted. Answers whether they all came to their end.
    bool run() {
        const size_t quick = 4 * ((uint64_t{window_.hi} - window_.lo) / 4) + 64;
        if (runEach(quick) || (luis_.size() > 1 && runShared(quick))) return !cut_;
        return runEach(std::numeric_limits<size_t>::max()) && !cut_;
    }

private:
    bool runShared(size_t limit) {
        ValueFlowGraph graph(s_, window_, usable_);
        std::vector<uint32_t> firstStates;
        for (const Lui& lui : luis_)
            for (uint32_t k = 0; k < lui.firstCount; ++k) firstStates.push_back(graph.enter(lui.first[k]));
        const bool explored = graph.explore(std::min(limit, work_));
        const size_t states = graph.states().size();
        work_ -= std::min(work_, states);
        if (!explored) return false;
        const UseReach reach = componentsOf(graph.states());
        std::vector<uint32_t> visitedBy(reach.standIn.size(), kNone), pending;
        size_t nextFirst = 0;
        for (uint32_t l = 0; l < luis_.size(); ++l) {
            for (uint32_t k = 0; k < luis_[l].firstCount; ++k) {
                const uint32_t state = firstStates[nextFirst++];
                if (state == kNone) continue;
                const uint32_t component = reach.standIn[reach.componentOf[state]];
                if (component != kNone && visitedBy[component] != l) {
                    visitedBy[component] = l;
                    pending.push_back(component);
                }
            }
            while (!pending.empty()) {
                const uint32_t component = pending.back();
                pending.pop_back();
                for (uint32_t k = reach.usesBegin[component]; k < reach.usesBegin[component + 1]; ++k) {
                    const State& state = graph.states()[reach.uses[k]];
                    consider(luis_[l].upper, state.offset, state.use);
                }
                for (uint32_t k = reach.nextBegin[component]; k < reach.nextBegin[component + 1]; ++k) {
                    const uint32_t follower = reach.next[k];
                    if (visitedBy[follower] == l) continue;
                    visitedBy[follower] = l;
                    pending.push_back(follower);
                }
            }
        }
        return true;
    }

    // False when the walks would take more than `budget` states, or the window's budget runs out.
    bool runEach(size_t budget) {
        std::vector<WorkItem> stack;
        size_t walked = 0;
        for (const Lui& lui : luis_) {
            visited_.clear();
            for (uint32_t k = 0; k < lui.firstCount; ++k) stack.push_back(lui.first[k]);
            while (!stack.empty()) {
                WorkItem item = usablePart(usable_, stack.back());
                stack.pop_back();
                if (!entered(s_, window_, item) || !visited_.insert(item)) continue;
                // Straight-line words are walked without the visited table: paths meet again
                // where branches and jumps lead, and a run entered twice is walked twice at most.
                for (;;) {
                    if (++walked > budget || work_ == 0) return false;
                    --work_;
                    const Step step = stepOf(s_, item.offset, item.mask);
                    if (step.use != Use::None) consider(lui.upper, item.offset, step.use);
                    if (step.count == 1 && step.next[0].offset == item.offset + 4) {
                        item = usablePart(usable_, step.next[0]);
                        if (entered(s_, window_, item)) continue;
                        break;
                    }
                    for (uint32_t k = 0; k < step.count; ++k) stack.push_back(step.next[k]);
                    break;
                }
            }
        }
        return true;
    }

    // One use of one LUI's value: the address it builds or loads is accepted when it looks like a
    // function start, where an early return or jump counts only when the address escapes.
    void consider(uint32_t upper, uint32_t offset, Use use) {
        const uint32_t w = wordAt(s_, offset);
        uint32_t candidate = 0, reg = 0, escapeStart = offset + 4;
        bool force = false;
        if (use == Use::Load) {
            if (!resolvePointerLoad(sections_, w, upper, 1u << rsOf(w), candidate, reg)) return;
        } else if (use == Use::Low) {
            candidate = fullAddress(upper, w);
            reg = rtOf(w);
        } else {
            const uint32_t d = wordAt(s_, offset + 4);
            candidate = fullAddress(upper, d);
            reg = rtOf(d);
            escapeStart = offset + 8;
            // The address is completed in the delay slot: a call passes it when it lands in $a0-$a3.
            force = (isJal(w) || isJalr(w)) && reg >= 4 && reg <= 7;
        }
        if (found_.count(candidate)) return;
        if (verdicts_.plain(candidate)) {
            found_.insert(candidate);
            return;
        }
        if (!verdicts_.escaping(candidate)) return;
        if (force || escapes(offset, escapeStart, reg)) found_.insert(candidate);
    }

    bool escapes(uint32_t useOffset, uint32_t start, uint32_t reg) {
        auto [entry, fresh] = escapes_.try_emplace(useOffset, false);
        if (fresh) {
            entry->second = escapesAsPointer(s_, start, 1u << reg, window_, work_);
            if (work_ == 0) cut_ = true;
        }
        return entry->second;
    }

    const SectionList& sections_;
    const Section& s_;
    const std::vector<uint32_t>& usable_;
    Window window_;
    StartVerdicts& verdicts_;
    StateSet& visited_;
    FoundSet& found_;
    std::vector<Lui> luis_;
    std::unordered_map<uint32_t, bool> escapes_; // by the offset of the use
    size_t work_;      // the states the window's walks may still visit
    bool cut_ = false; // a walk stopped for want of them
};

// Whether an address completed from `upper` (its low half added or OR'ed in) or loaded through it
// can lie in a section with bytes. When none can, no use of the value finds a code address, and
// its walk is not made: the constants that LUIs build in code that takes its addresses from a
// global offset table, and that live on through whole functions, cost nothing.
bool buildsAddressInSections(const SectionList& sections, uint32_t upper) {
    const uint32_t lowest = upper - 0x8000; // the reach runs from there up to upper + 0xFFFF
    constexpr uint32_t kReach = 0x18000;
    for (const Section& s : sections) {
        if (!s.data || s.isBss || s.size == 0) continue;
        if (uint32_t(s.address - lowest) < kReach || uint32_t(lowest - s.address) < s.size) return true;
    }
    return false;
}

} // namespace

void scanLuiPairs(const SectionList& sections, FoundSet& found, std::vector<CutWindow>* cut) {
    StartVerdicts verdicts(sections);
    StateSet visited;
    for (const Section& s : sections) {
        if (!s.isCode || !s.data || s.size < 8) continue;
        const std::vector<uint32_t> known = knownStarts(s, found);
        std::vector<uint32_t> usable; // worked out at the section's first LUI
        std::unique_ptr<WindowScan> scan;
        Window current;
        auto finish = [&](WindowScan& windowScan, Window window) {
            if (!windowScan.run() && cut) cut->push_back({s.name, s.address + window.lo, s.address + window.hi});
        };
        for (uint32_t at = 0; uint64_t{at} + 4 <= s.size; at += 4) {
            const uint32_t w = wordAt(s, at);
            if (!isLui(w) || rtOf(w) == 0 || !buildsAddressInSections(sections, immediateOf(w) << 16)) continue;
            const Window window = windowAround(known, at, s.size);
            if (!scan || window.lo != current.lo || window.hi != current.hi) {
                if (scan) finish(*scan, current);
                if (!scan) {
                    usable = usableRegisters(s);
                    visited.cover(static_cast<uint32_t>(usable.size()));
                }
                scan = std::make_unique<WindowScan>(sections, s, usable, window, verdicts, visited, found);
                current = window;
            }
            scan->addLui(at);
        }
        if (scan) finish(*scan, current);
    }
}

} // namespace quomp::scan
