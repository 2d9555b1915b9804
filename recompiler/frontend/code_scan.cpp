// The code scan: stripped games name few of their functions, so starts are read off the machine
// code itself. Every walk is a worklist with a visited set and stays inside its section (and,
// for pointer tracking, between the neighbouring known starts), so a scan is bounded whatever
// the file holds.
#include "code_scan.h"

#include "diagnostics.h"
#include "elf_parser.h"
#include "lui_pairs.h"
#include "scan_words.h"

#include <fmt/format.h>

#include <algorithm>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace quomp {

namespace {

using namespace scan;
using FoundSet = std::unordered_set<uint32_t>;

// Collects probable function starts from MIPS code and data into one shared set, then turns the
// set into a sorted function list. JAL targets and the entry point need only lie in a code
// section, while pointers found in data must also look like functions through
// isLikelyFunctionStart and, outside constructor tables, fit a table pattern. The back-to-back
// return step runs last because it extends only starts already in the set. registerMoveOf and
// resolvePointerLoad are separate helpers for register tracking, working on one instruction word
// at a time.
constexpr size_t kReturnSearchLimit = 4096;

// Depth-first walk from a section offset: the inner loop follows one path and the stack holds
// branch targets still to try. Running out of paths or reaching the visit limit both give false,
// so false means "not shown to return".
bool reachesReturn(const Section& s, uint32_t start) {
    std::vector<uint32_t> stack{start};
    std::unordered_set<uint32_t> visited;
    visited.reserve(256);
    while (!stack.empty() && visited.size() < kReturnSearchLimit) {
        uint32_t offset = stack.back();
        stack.pop_back();
        for (;;) {
            if (offset % 4 != 0 || !hasWord(s, offset) || visited.size() >= kReturnSearchLimit ||
                !visited.insert(offset).second)
                break;
            const uint32_t w = wordAt(s, offset);
            if (isJr(w)) {
                // Only a jump through $ra (register 31) proves a return. A jump through another
                // register has no target readable from the word, so that path ends and the next
                // stacked one is tried.
                if (rsOf(w) == 31) return true;
                break;
            }
            if (isConditionalBranchWord(w)) {
                const uint32_t target = branchTarget(offset, w);
                const bool usable = target % 4 == 0 && hasWord(s, target);
                if (opcodeOf(w) == 4 && rsOf(w) == 0 && rtOf(w) == 0) { // BEQ $zero, $zero: always taken
                    if (!usable) break;
                    offset = target;
                    continue;
                }
                if (usable) stack.push_back(target);
                // The fall-through path resumes after the delay slot: a branch at 0x20 continues
                // at 0x28. The slot at 0x24 is not examined on this path.
                offset += 8;
                continue;
            }
            if (isJ(w)) {
                const uint32_t target = jumpTarget(s.address + offset, w);
                if (!contains(s, target)) break;
                offset = target - s.address;
                continue;
            }
            // A call is assumed to come back, so the walk steps over it and its delay slot without
            // entering the callee.
            offset += isJal(w) || isJalr(w) ? 8 : 4;
        }
    }
    return false;
}

// ---- scan steps ----

void addJalTargets(const SectionList& sections, FoundSet& found) {
    for (const Section& s : sections) {
        if (!s.isCode || !s.data || s.size < 4) continue;
        // The sum is widened to 64 bits so that a section size near 4 GiB cannot make the bound
        // wrap.
        for (uint32_t offset = 0; uint64_t{offset} + 4 <= s.size; offset += 4) {
            const uint32_t w = wordAt(s, offset);
            if ((w & 0xFC000000) != 0x0C000000) continue;
            const uint32_t target = jumpTarget(s.address + offset, w);
            // Data words inside a code section can decode as JAL, so a target outside the known
            // code sections is dropped.
            if (codeSectionOf(sections, target)) found.insert(target);
        }
    }
}

// An aligned word in a data section whose value lands in code. Lists of these are filled in
// ascending offset order, which the neighbour checks depend on. A strong one already shows a
// prologue, early return or early jump at its target.
struct DataPointerCandidate {
    uint32_t offset;
    uint32_t value;
    bool strong;
};
using CandidateList = std::vector<DataPointerCandidate>;

bool isConstructorTable(std::string_view name) {
    return name == ".ctors" || name == ".dtors" || name == ".init_array" || name == ".fini_array";
}

// A pointer behind a record of {data pointer, likely function, 0, 0}.
bool isTableRecordPattern(const CandidateList& candidates, const Section& s, const SectionList& sections, size_t j) {
    const uint32_t o = candidates[j].offset;
    // Keeps the unsigned subtractions below from wrapping. For a candidate at 0x40 the record is
    // the data pointer at 0x30, the function at 0x34 and zeros at 0x38 and 0x3C.
    if (o < 16) return false;
    for (uint32_t back : {16u, 12u, 8u, 4u})
        if (!hasWord(s, o - back)) return false;
    if (wordAt(s, o - 8) != 0 || wordAt(s, o - 4) != 0) return false;
    const uint32_t dataPointer = wordAt(s, o - 16);
    auto holder = std::find_if(sections.begin(), sections.end(), [&](const Section& x) { return contains(x, dataPointer); });
    if (holder == sections.end() || !holder->isData || holder->isCode) return false;
    return isLikelyFunctionStart(sections, wordAt(s, o - 12), true, false, false);
}

// A pointer in a table of {code pointer, small number} pairs next to a strong one.
bool isPointerPairPattern(const CandidateList& candidates, const Section& s, size_t j) {
    // Entries are 8 bytes apart, so with a strong pointer at 0x10 and its number at 0x14, this one
    // must be at 0x18 with its number at 0x1C. Both numbers must be at most 0xFFFF, and only the
    // directly adjacent candidates are looked at.
    const uint32_t o = candidates[j].offset;
    auto smallAfter = [&](uint32_t offset) { return hasWord(s, offset + 4) && wordAt(s, offset + 4) <= 0xFFFF; };
    if (!smallAfter(o)) return false;
    if (j > 0) {
        const DataPointerCandidate& previous = candidates[j - 1];
        if (previous.strong && previous.offset == o - 8 && smallAfter(previous.offset)) return true;
    }
    if (j + 1 < candidates.size()) {
        const DataPointerCandidate& next = candidates[j + 1];
        if (next.strong && uint64_t{next.offset} == uint64_t{o} + 8 && smallAfter(next.offset)) return true;
    }
    return false;
}

// Since offsets ascend, each direction can stop at the first candidate more than 32 bytes away,
// and neither subtraction can underflow. The limit is inclusive: 0x20 and 0x40 support each other,
// 0x20 and 0x44 do not.
bool strongNeighbourWithin32(const CandidateList& candidates, size_t j) {
    const uint32_t o = candidates[j].offset;
    for (size_t k = j; k-- > 0;) {
        if (o - candidates[k].offset > 32) break;
        if (candidates[k].strong) return true;
    }
    for (size_t k = j + 1; k < candidates.size(); ++k) {
        if (candidates[k].offset - o > 32) break;
        if (candidates[k].strong) return true;
    }
    return false;
}

// Works in two passes per section, because judging a candidate needs the strength of those after
// it as well as before it.
void scanDataPointerTables(const SectionList& sections, FoundSet& found) {
    for (const Section& s : sections) {
        if (!s.isData || s.isCode || s.isBss || !s.data || s.size < 4) continue;
        CandidateList candidates;
        for (uint32_t offset = 0; uint64_t{offset} + 4 <= s.size; offset += 4) {
            const uint32_t value = wordAt(s, offset);
            if (value % 4 != 0 || !codeSectionOf(sections, value)) continue;
            candidates.push_back({offset, value, isLikelyFunctionStart(sections, value, true, false, false)});
        }
        const bool constructors = isConstructorTable(s.name);
        for (size_t j = 0; j < candidates.size(); ++j) {
            const DataPointerCandidate& c = candidates[j];
            bool accept = false;
            if (c.strong) {
                // One strong pointer alone may be chance, so outside constructor tables it needs a
                // strong neighbour. The record and pair patterns need no test here, as each
                // already implies such a neighbour within 32 bytes.
                accept = constructors || strongNeighbourWithin32(candidates, j);
            } else if (constructors || isTableRecordPattern(candidates, s, sections, j) ||
                       isPointerPairPattern(candidates, s, j)) {
                // A weak candidate showed no early sign of a function, so even in a fitting table
                // its code must also be walked to a return.
                accept = isLikelyFunctionStart(sections, c.value, true, true, false);
            }
            if (accept) found.insert(c.value);
        }
    }
}

// Finds tiny functions made of a return and its delay slot, laid end to end. Going upwards lets
// each find seed the next: with 0x100 known and returns at 0x100, 0x108 and 0x110, one pass adds
// both 0x108 and 0x110.
void scanBackToBackReturns(const SectionList& sections, FoundSet& found) {
    for (const Section& s : sections) {
        if (!s.isCode || !s.data || s.size < 16) continue;
        for (uint32_t at = 8; uint64_t{at} + 8 <= s.size; at += 4) {
            if (found.count(s.address + at - 8) && isJrRa(wordAt(s, at - 8)) && isJrRa(wordAt(s, at)))
                found.insert(s.address + at);
        }
    }
}

} // namespace

// Describes what one instruction does to general registers: whether it copies one to another, and
// a mask with the written register's bit cleared. For ADDIU $4, $5, 0 the source is 5, the
// destination 4 and the mask 0xFFFFFFEF.
RegisterMove registerMoveOf(uint32_t word) {
    const uint32_t op = opcodeOf(word), rs = rsOf(word), rt = rtOf(word), rd = rdOf(word), fn = functionOf(word);
    RegisterMove move;
    // Exactly one operand must be $zero. With two real operands the result is a sum or a union,
    // and with none it is just the constant 0.
    if (op == 0 && (fn == 0x21 || fn == 0x25 || fn == 0x2D) && rd != 0 && ((rs != 0) != (rt != 0))) {
        move.copies = true, move.source = rs != 0 ? rs : rt, move.destination = rd; // ADDU, OR, DADDU with $zero
    } else if (op == 0 && fn == 0 && saOf(word) == 0 && rd != 0 && rt != 0) {
        move.copies = true, move.source = rt, move.destination = rd; // SLL by 0
    } else if ((op == 9 || op == 13 || op == 25) && immediateOf(word) == 0 && rs != 0 && rt != 0) {
        move.copies = true, move.source = rs, move.destination = rt; // ADDIU, ORI, DADDIU of 0
    }

    uint32_t written = 0;
    if (op == 0 || op == 28) {
        written = rd;
    } else if (op == 3) {
        written = 31;
    } else if ((op >= 8 && op <= 15) || (op >= 24 && op <= 27) || op == 30 || (op >= 32 && op <= 39) || op == 48 ||
               op == 52 || op == 55) {
        written = rt;
    }
    // Writes to $zero have no effect, so they leave the mask at its default, as do opcodes not
    // listed above.
    if (written != 0) move.kept = ~(1u << written);
    return move;
}

// Looks for signs of a function in the first 12 words, stopping early at the section end. The
// flags widen what counts: a return or jump near the start, then a full walk to a return if the
// window shows nothing.
bool isLikelyFunctionStart(const SectionList& sections, uint32_t address, bool allowReturnOrJump,
                           bool allowReachesReturn, bool shortJumpWindow) {
    if (address % 4 != 0) return false;
    const Section* s = codeSectionOf(sections, address);
    if (!s || !s->data) return false;
    const uint32_t start = address - s->address;
    bool onlyLuiSoFar = true;
    for (uint32_t i = 0; i < 12; ++i) {
        const uint64_t offset = uint64_t{start} + 4 * i;
        if (offset > s->size || !hasWord(*s, static_cast<uint32_t>(offset))) break;
        const uint32_t w = wordAt(*s, static_cast<uint32_t>(offset)), op = opcodeOf(w);
        // Bit 15 is the immediate's sign, so only lowering $sp counts: -0x20 is encoded as 0xFFE0.
        // It must come within four words, unless everything before it is LUI.
        if ((op == 9 || op == 25) && rsOf(w) == 29 && rtOf(w) == 29 && (w & 0x8000) && (i < 4 || onlyLuiSoFar))
            return true; // stack allocation
        if (i < 8 && (op == 31 || op == 43 || op == 63) && rsOf(w) == 29 && rtOf(w) == 31) return true; // $ra saved
        if (allowReturnOrJump && ((i < 8 && isJrRa(w)) || (isJ(w) && i < (shortJumpWindow ? 4u : 8u)))) return true;
        onlyLuiSoFar = onlyLuiSoFar && op == 15;
    }
    return allowReturnOrJump && allowReachesReturn && reachesReturn(*s, start);
}

bool resolvePointerLoad(const SectionList& sections, uint32_t word, uint32_t upper, uint32_t mask, uint32_t& loaded,
                        uint32_t& destination) {
    const uint32_t op = opcodeOf(word);
    if ((op != 35 && op != 39) || !hasRegister(mask, rsOf(word))) return false;
    // The offset is signed and the sum wraps at 32 bits: upper 0x00350000 with -0x10 reads
    // 0x0034FFF0.
    const uint32_t address = upper + signedImmediateOf(word);
    // Section contents first; the segment pieces of a file without section headers after them.
    const Section* holder = nullptr;
    for (bool segmentPieces : {false, true}) {
        for (const Section& s : sections) {
            if (std::string_view(s.name).starts_with("LOAD") != segmentPieces || s.isBss || !s.data) continue;
            if (address >= s.address && hasWord(s, address - s.address)) {
                holder = &s;
                break;
            }
        }
        if (holder) break;
    }
    if (!holder) return false;
    const uint32_t value = wordAt(*holder, address - holder->address);
    if (value % 4 != 0) return false;
    const Section* code = codeSectionOf(sections, value);
    if (!code) return false;
    const uint32_t at = value - code->address;
    // A value at the very start of its section has no preceding word to test and passes.
    if (at >= 4 && hasWord(*code, at - 4) && isBranchOrJumpWord(wordAt(*code, at - 4)))
        return false; // a delay slot, not a start
    loaded = value;
    destination = rtOf(word);
    // A load into $zero discards the pointer, so it reports failure even though both outputs have
    // been written.
    return destination != 0;
}

std::vector<Function> scanCodeForFunctions(const SectionList& sections, uint32_t entryPoint,
                                           std::vector<CutWindow>* cut) {
    FoundSet found;
    found.reserve(4096);
    if (codeSectionOf(sections, entryPoint)) found.insert(entryPoint);
    addJalTargets(sections, found);
    scanLuiPairs(sections, found, cut);
    scanDataPointerTables(sections, found);
    scanBackToBackReturns(sections, found);

    std::vector<uint32_t> starts(found.begin(), found.end());
    std::sort(starts.begin(), starts.end());
    std::vector<Function> functions;
    for (uint32_t start : starts)
        if (codeSectionOf(sections, start)) functions.push_back(Function{fmt::format("sub_{:08X}", start), start, 0});
    return functions;
}

void ElfParser::scanCodeForFunctions(std::vector<Function>& list) const {
    std::vector<CutWindow> cut;
    std::vector<Function> found = quomp::scanCodeForFunctions(sections, getEntryPoint(), &cut);
    if (diagnostics) {
        for (const CutWindow& window : cut)
            diagnostics->warning("scan", fmt::format("Address walks between {:#x} and {:#x} in {} stopped at their "
                                                     "limit; functions whose addresses are built there may be missed.",
                                                     window.start, window.end, window.section));
    }
    list.insert(list.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
}

} // namespace quomp
