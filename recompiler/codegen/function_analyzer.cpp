// The control-flow prepass: where control can arrive inside one guest function, which register
// jumps can be turned into a `switch` over a jump table, and which functions must be enterable
// at every instruction because one of their register jumps cannot be resolved.
#include "code_generator.h"
#include "owner_index.h"

#include "frontend/diagnostics.h"

#include <algorithm>
#include <optional>
#include <unordered_set>

namespace quomp {

namespace {

constexpr uint32_t kOpSpecial = 0, kOpRegimm = 1, kOpJ = 2, kOpJal = 3;
constexpr uint32_t kOpSlti = 10, kOpSltiu = 11, kOpAddiu = 9, kOpOri = 13, kOpLui = 15;
constexpr uint32_t kOpLw = 35, kOpLwu = 39;
constexpr uint32_t kFnSll = 0, kFnJr = 8, kFnJalr = 9, kFnSyscall = 12, kFnAddu = 33;
constexpr uint32_t kRegRa = 31;

// Backward search windows, in list positions.
constexpr int kLoadWindow = 20, kAddWindow = 10, kHighWindow = 20, kIndexWindow = 10, kBoundWindow = 30;
// A compare bound above this is not accepted as a table size: readTableFromImage gives up, the
// jump counts as unresolved, and the whole function falls back to being enterable at each
// instruction.
constexpr uint32_t kMaxTableEntries = 1000;

// JR through $ra is an ordinary return and is left out. JALR counts whatever register it uses,
// because it is a call through a register.
bool isIndirectJump(const Instruction& in) {
    if (in.opcode != kOpSpecial) return false;
    return (in.function == kFnJr && in.rs != kRegRa) || in.function == kFnJalr;
}

bool isJalr(const Instruction& in) { return in.opcode == kOpSpecial && in.function == kFnJalr; }

// BLTZAL, BGEZAL and their likely forms (BAL is BGEZAL $zero): they link like JAL.
bool isLinkingBranch(const Instruction& in) { return in.opcode == kOpRegimm && in.rt >= 16 && in.rt <= 19; }

// The sum is taken in 64 bits so that a range touching the top of the address space works: base
// 0xFFFFF000 with size 0x1000 ends at 0x100000000, which would wrap to 0 in 32 bits.
bool containsAddress(uint32_t base, uint32_t size, uint32_t x) {
    return base <= x && uint64_t(x) < uint64_t(base) + size;
}

// One analysis of one function; built and run by analyzeFunction.
class FunctionAnalyzer {
public:
    FunctionAnalyzer(const std::vector<Section>* sectionList,
                     const std::unordered_map<uint32_t, std::vector<uint32_t>>& tables, Diagnostics* diag)
        : sections(sectionList), jumpTables(tables), diagnostics(diag) {}

    // Owners come from `prepared` when given; otherwise an index over allFunctions is built on
    // the first external target, so that a lone analysis pays only for what it uses.
    FunctionAnalysis analyze(const Function& function, const std::vector<Instruction>& instructions,
                             const std::vector<Function>* allFunctions, const OwnerIndex* prepared);

private:
    // Being within [start, end) is not enough: x must also be the address of an instruction in the
    // list. With first = 0x1000 and count = 4, 0x100C gives offset 12 and word 3, so it is inside;
    // 0x1010 gives word 4 and 0x1006 is not a multiple of 4, so both are refused.
    bool inside(uint32_t x) const {
        if (x < start || x >= end) return false;
        if (!consecutive) return addresses.count(x) != 0;
        const uint64_t offset = uint64_t(x) - first;
        return x >= first && offset % 4 == 0 && offset / 4 < count;
    }
    void addLabel(uint32_t x) { result.labels.insert(x); }
    void addEntryPointLabel(uint32_t x);
    void noteExternalTarget(uint32_t x);
    void scanBranches(const std::vector<Instruction>& instructions);
    bool resolveIndirectJump(const std::vector<Instruction>& instructions, uint32_t jumpAddress);
    bool takeConfiguredTable(uint32_t jumpAddress, uint32_t tableAddress);
    bool readTableFromImage(const std::vector<Instruction>& instructions, uint32_t jumpAddress,
                            uint32_t tableAddress, int addPosition, uint32_t p, uint32_t q);
    const Section* sectionHolding(uint32_t x, bool codeOnly) const;

    // May be null. Then no external target is noted and no table is read from the image, so that
    // configured tables alone can resolve a register jump.
    const std::vector<Section>* sections;
    // Held by reference, so the map must outlive the analyzer.
    const std::unordered_map<uint32_t, std::vector<uint32_t>>& jumpTables;
    Diagnostics* diagnostics;

    // State of the current run.
    uint32_t start = 0, end = 0;
    // Decoded lists are consecutive words in address order: membership is then arithmetic over
    // [first, first + 4 * count). Any other list keeps its addresses in a set.
    bool consecutive = false;
    uint32_t first = 0;
    uint64_t count = 0;
    std::unordered_set<uint32_t> addresses;
    // Null turns noteExternalTarget off.
    const std::vector<Function>* all = nullptr;
    // Points at the caller's index or at ownIndex below; it is set again at the start of each run
    // because ownIndex is reset there.
    const OwnerIndex* owners = nullptr;
    std::optional<OwnerIndex> ownIndex;
    FunctionAnalysis result;
};

// Addresses outside the function are dropped silently, so callers may pass p + 8 unchecked. An
// entry point is always a label too, since the emitted entry switch jumps to it with a goto.
void FunctionAnalyzer::addEntryPointLabel(uint32_t x) {
    if (!inside(x)) return;
    result.labels.insert(x);
    result.entryPoints.insert(x);
}

// Where sections overlap, the first match in list order wins.
const Section* FunctionAnalyzer::sectionHolding(uint32_t x, bool codeOnly) const {
    if (!sections) return nullptr;
    for (const Section& s : *sections)
        if ((!codeOnly || s.isCode) && containsAddress(s.address, s.size, x)) return &s;
    return nullptr;
}

// Records a jump into the middle of another function, so that its owner can be made enterable
// there. A target equal to its owner's start is skipped, as are targets outside code sections.
void FunctionAnalyzer::noteExternalTarget(uint32_t x) {
    if (!all || !sectionHolding(x, true)) return;
    if (!owners) owners = &ownIndex.emplace(*all);
    const Function* owner = owners->ownerOf(x);
    if (owner && owner->start != start && x != owner->start) result.externalEntryTargets.insert(x);
}

void FunctionAnalyzer::scanBranches(const std::vector<Instruction>& instructions) {
    for (const Instruction& in : instructions) {
        const uint32_t p = in.address;
        // The instruction after a syscall becomes an entry point, so control can come back with
        // ctx->pc at p + 4.
        if (in.opcode == kOpSpecial && in.function == kFnSyscall && inside(p + 4)) addEntryPointLabel(p + 4);
        if (in.isBranch && in.opcode != kOpJ && in.opcode != kOpJal) {
            // The displacement counts words from the delay slot, and unsigned wraparound handles
            // negative values: p = 0x1000 with simmediate -3 gives 0x1004 - 12 = 0xFF8.
            const uint32_t t = p + 4 + uint32_t(in.simmediate) * 4u;
            if (inside(t)) {
                addLabel(t);
                // Backward targets, including a branch to itself, are resumable. The function
                // start needs no case, because the default of the emitted switch falls through to
                // the first block.
                if (t <= p && t != start) addEntryPointLabel(t);
            } else {
                noteExternalTarget(t);
            }
            // The callee returns to p + 8 through the top loop, so it must be resumable there.
            if (isLinkingBranch(in)) addEntryPointLabel(p + 8);
        } else if (in.opcode == kOpJ || in.opcode == kOpJal) {
            // The 26-bit field holds a word address, and the top four bits come from the delay
            // slot, not the jump: for p = 0x0FFFFFFC they are taken from 0x10000000.
            const uint32_t t = (in.target << 2) | ((p + 4) & 0xF0000000u);
            if (inside(t)) {
                addLabel(t);
                if (t <= p && t != start) addEntryPointLabel(t);
            } else {
                noteExternalTarget(t);
            }
            if (in.opcode == kOpJal) addEntryPointLabel(p + 8);
        }
    }
}

// Targets outside the function are noted even when this returns false. False means that no
// configured target lies inside, and the caller then tries the image.
bool FunctionAnalyzer::takeConfiguredTable(uint32_t jumpAddress, uint32_t tableAddress) {
    auto it = jumpTables.find(tableAddress);
    if (it == jumpTables.end()) return false;
    std::vector<uint32_t> taken;
    for (uint32_t target : it->second) {
        if (inside(target))
            taken.push_back(target);
        else
            noteExternalTarget(target);
    }
    if (taken.empty()) return false;
    // Sorting first brings duplicates together for unique: {0x30, 0x10, 0x30} becomes {0x10,
    // 0x30}.
    std::sort(taken.begin(), taken.end());
    taken.erase(std::unique(taken.begin(), taken.end()), taken.end());
    for (uint32_t target : taken) addLabel(target);
    result.jumpTableTargets[jumpAddress] = std::move(taken);
    return true;
}

// Finds the entry count from the code before the ADDU at position m, whose operands are p and q,
// then reads that many words at tableAddress. Any failure returns false and leaves the jump
// unresolved.
bool FunctionAnalyzer::readTableFromImage(const std::vector<Instruction>& ins, uint32_t jumpAddress,
                                          uint32_t tableAddress, int m, uint32_t p, uint32_t q) {
    // Zero doubles as "not found": register 0 always reads as zero and cannot be a real index.
    uint32_t index = 0;
    for (int pos = m - 1; pos >= 0 && pos >= m - kIndexWindow; --pos) {
        const Instruction& in = ins[pos];
        // One ADDU operand is the table's high part, the other the scaled index. The SLL that
        // wrote either of them names the unscaled index in rt.
        if (in.opcode == kOpSpecial && in.function == kFnSll && (in.rd == p || in.rd == q)) {
            index = in.rt;
            break;
        }
    }
    uint32_t count = 0;
    if (index != 0) {
        for (int pos = m - 1; pos >= 0 && pos >= m - kBoundWindow; --pos) {
            const Instruction& in = ins[pos];
            // A compare "index < N" guards the jump, so N is the number of entries: SLTIU against
            // 12 means words at table offsets 0 to 0x2C.
            if ((in.opcode == kOpSltiu || in.opcode == kOpSlti) && in.rs == index) {
                count = in.immediate;
                break;
            }
        }
    }
    if (count < 1 || count > kMaxTableEntries) return false;

    // Tables may lie in data sections, so code is not required; a section without stored bytes
    // cannot supply one.
    const Section* section = sectionHolding(tableAddress, false);
    if (!section || !section->data || section->isBss) return false;

    // Read the whole table before taking anything, so that a table running off its section
    // leaves no trace.
    std::vector<uint32_t> entries;
    entries.reserve(count);
    const uint64_t sectionEnd = uint64_t(section->address) + section->size;
    for (uint32_t i = 0; i < count; ++i) {
        const uint64_t e = uint64_t(tableAddress) + 4ull * i;
        // With a section ending at 0x2010, a table at 0x2008 and count 3, the third entry would
        // start at 0x2010, so the whole table is refused.
        if (e < section->address || e + 4 > sectionEnd) return false;
        const uint8_t* b = section->data + (e - section->address);
        // Guest words are little-endian. Building them byte by byte works for any host byte order
        // and alignment: 78 56 34 12 gives 0x12345678.
        entries.push_back(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
    }
    std::vector<uint32_t> targets;
    std::unordered_set<uint32_t> seen;
    // Targets keep the order of their first appearance in the table, unlike configured tables,
    // which are sorted.
    for (uint32_t target : entries) {
        if (!inside(target))
            noteExternalTarget(target);
        else if (seen.insert(target).second)
            targets.push_back(target);
    }
    if (targets.empty()) return false;
    for (uint32_t target : targets) addLabel(target);
    result.jumpTableTargets[jumpAddress] = std::move(targets);
    return true;
}

// Walks back from the jump through the usual table sequence: the load of the jump register, the
// ADDU forming its address, then the LUI of the table's high half. Each search takes the nearest
// earlier match in list order, and a missing step returns false.
bool FunctionAnalyzer::resolveIndirectJump(const std::vector<Instruction>& ins, uint32_t jumpAddress) {
    auto found = std::find_if(ins.begin(), ins.end(), [&](const Instruction& in) { return in.address == jumpAddress; });
    if (found == ins.end()) return false;
    const int k = int(found - ins.begin());
    const uint32_t reg = found->rs;
    // Done before any matching, so that the return address of a JALR is resumable even when its
    // target stays unknown.
    if (isJalr(*found) && inside(jumpAddress + 8)) addEntryPointLabel(jumpAddress + 8);

    int load = -1;
    for (int pos = k - 1; pos >= 0 && pos >= k - kLoadWindow; --pos)
        if ((ins[pos].opcode == kOpLw || ins[pos].opcode == kOpLwu) && ins[pos].rt == reg) {
            load = pos;
            break;
        }
    if (load < 0) return false;
    const uint32_t base = ins[load].rs;
    const uint32_t offset = uint32_t(ins[load].simmediate);

    int add = -1;
    for (int pos = load - 1; pos >= 0 && pos >= load - kAddWindow; --pos)
        if (ins[pos].opcode == kOpSpecial && ins[pos].function == kFnAddu && ins[pos].rd == base) {
            add = pos;
            break;
        }
    if (add < 0) return false;
    const uint32_t p = ins[add].rs, q = ins[add].rt;

    int high = -1;
    for (int pos = add - 1; pos >= 0 && pos >= add - kHighWindow; --pos)
        if (ins[pos].opcode == kOpLui && (ins[pos].rt == p || ins[pos].rt == q)) {
            high = pos;
            break;
        }
    if (high < 0) return false;
    const uint32_t g = ins[high].rt;
    uint32_t low = 0;
    // Runs forward, so the last adjustment before the ADDU wins; without one, low stays 0. ADDIU
    // adds a signed value, ORI an unsigned one.
    for (int pos = high + 1; pos < add; ++pos) {
        const Instruction& in = ins[pos];
        if (in.opcode == kOpAddiu && in.rs == g && in.rt == g) low = uint32_t(in.simmediate);
        if (in.opcode == kOpOri && in.rs == g && in.rt == g) low = in.immediate;
    }
    // Wraparound makes negative parts work: LUI 0x0020, ADDIU -0x7F00 and load offset 0x10 give
    // 0x00200000 - 0x7F00 + 0x10 = 0x001F8110.
    const uint32_t tableAddress = offset + low + (ins[high].immediate << 16);

    // A configured table takes precedence over what the image holds.
    if (takeConfiguredTable(jumpAddress, tableAddress)) return true;
    return readTableFromImage(ins, jumpAddress, tableAddress, add, p, q);
}

FunctionAnalysis FunctionAnalyzer::analyze(const Function& function, const std::vector<Instruction>& instructions,
                                           const std::vector<Function>* allFunctions, const OwnerIndex* prepared) {
    start = function.start;
    end = function.end;
    all = allFunctions;
    owners = prepared;
    ownIndex.reset();
    result = FunctionAnalysis{};
    addresses.clear();
    // An empty list counts as consecutive with count 0, so inside() refuses everything.
    consecutive = true;
    for (size_t k = 1; k < instructions.size() && consecutive; ++k)
        consecutive = uint64_t(instructions[k].address) == uint64_t(instructions[k - 1].address) + 4;
    first = instructions.empty() ? 0 : instructions.front().address;
    count = instructions.size();
    if (!consecutive) {
        addresses.reserve(instructions.size());
        for (const Instruction& in : instructions) addresses.insert(in.address);
    }

    std::vector<uint32_t> indirectJumps;
    for (const Instruction& in : instructions)
        if (isIndirectJump(in)) indirectJumps.push_back(in.address);

    scanBranches(instructions);

    bool unresolved = false;
    // Does not stop at the first failure: later jumps still get their tables and JALR return
    // points.
    for (uint32_t jump : indirectJumps)
        if (!resolveIndirectJump(instructions, jump)) unresolved = true;

    if (unresolved) {
        // A consecutive list cannot repeat an address; otherwise the set has already dropped
        // duplicates.
        const size_t distinct = consecutive ? instructions.size() : addresses.size();
        if (diagnostics) diagnostics->reportUnresolvedIndirectJump(function.name, indirectJumps, distinct);
        // These go to fallbackEntryPoints, which caseAddresses in the emitter does not read, so
        // here they add labels but no switch cases.
        auto promote = [&](uint32_t x) {
            if (x >= start && x < end) {
                result.labels.insert(x);
                result.fallbackEntryPoints.insert(x);
            }
        };
        if (consecutive)
            for (const Instruction& in : instructions) promote(in.address);
        else
            for (uint32_t x : addresses) promote(x);
    }
    // A member is not moved implicitly on return; without std::move all the sets would be copied.
    // The next run assigns a fresh result.
    return std::move(result);
}

} // namespace

FunctionAnalysis CodeGenerator::analyzeFunction(const Function& function, const std::vector<Instruction>& instructions,
                                                const std::vector<Function>* allFunctions) const {
    FunctionAnalyzer analyzer(sections, jumpTables.get(), diagnostics);
    return analyzer.analyze(function, instructions, allFunctions, nullptr);
}

// Suits analysis of many functions: the prepared index is shared, where the overload above may
// build one per call.
FunctionAnalysis CodeGenerator::analyzeFunction(const Function& function, const std::vector<Instruction>& instructions,
                                                const OwnerIndex& owners) const {
    FunctionAnalyzer analyzer(sections, jumpTables.get(), diagnostics);
    return analyzer.analyze(function, instructions, &owners.list(), &owners);
}

// Without a function list no external targets are collected, and without diagnostics nothing is
// reported. Labels, entry points and jump tables do not depend on either, so they match what
// analyzeFunction finds.
FunctionAnalysis CodeGenerator::analyzeForEmission(const Function& function,
                                                   const std::vector<Instruction>& instructions) const {
    FunctionAnalyzer analyzer(sections, jumpTables.get(), nullptr);
    return analyzer.analyze(function, instructions, nullptr, nullptr);
}

} // namespace quomp
