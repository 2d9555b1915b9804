// Function discovery from DWARF: subprogram entries give exact names and extents where the
// guest file still carries its debug information. The debug sections are outside input, so
// every libdwarf failure only narrows what is found, and the walk never trusts the file to
// describe a finite tree.
#include "dwarf_functions.h"

#include "dwarf_object_access.h"
#include "elf_image.h"
#include "elf_parser.h"
#include "function_list.h"
#include "libdwarf_compat.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <string_view>

namespace quomp {

namespace {

namespace dw = dwarfcompat;

constexpr uint64_t kTop = 0xFFFFFFFFull;

uint64_t saturatingAdd(uint64_t a, uint64_t b) {
    return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max() : a + b;
}

const Section* codeSectionAt(const std::vector<Section>& sections, uint32_t address) {
    for (const Section& s : sections)
        if (s.isCode && s.address <= address && uint64_t{address} < uint64_t{s.address} + s.size) return &s;
    return nullptr;
}

// [low, high) of one subprogram through DW_AT_ranges: from the lowest start to the highest end
// of its non-empty entries, which are relative to the entry's own low pc until an address
// selection entry sets another base.
bool readRangeList(Dwarf_Debug dbg, Dwarf_Die die, Dwarf_Attribute attr, uint64_t lowPc, uint32_t& low,
                   uint32_t& high) {
    Dwarf_Off at = 0;
    Dwarf_Ranges* list = nullptr;
    Dwarf_Signed count = 0;
    if (dw::globalReference(dbg, attr, &at) != DW_DLV_OK || dw::ranges(dbg, at, die, &list, &count) != DW_DLV_OK)
        return false;
    uint64_t base = lowPc, first = std::numeric_limits<uint64_t>::max(), last = 0;
    bool counted = false;
    for (Dwarf_Signed i = 0; i < count; ++i) {
        const Dwarf_Ranges& entry = list[i];
        if (entry.dwr_type == DW_RANGES_END) break;
        if (entry.dwr_type == DW_RANGES_ADDRESS_SELECTION) {
            base = entry.dwr_addr2;
            continue;
        }
        const uint64_t start = saturatingAdd(base, entry.dwr_addr1), end = saturatingAdd(base, entry.dwr_addr2);
        if (start >= end) continue;
        first = std::min(first, start);
        last = std::max(last, end);
        counted = true;
    }
    dw::releaseRanges(dbg, list, count);
    if (!counted || first > kTop || last > kTop || first >= last) return false;
    low = static_cast<uint32_t>(first);
    high = static_cast<uint32_t>(last);
    return true;
}

// The extent of a subprogram; false for declarations, abstract instances and entries that give
// only DW_AT_ranges.
bool readDwarfAddressRange(Dwarf_Debug dbg, Dwarf_Die die, uint32_t& low, uint32_t& high) {
    Dwarf_Addr lowPc = 0;
    if (dw::lowPc(dbg, die, &lowPc) != DW_DLV_OK) return false;
    Dwarf_Addr highPc = 0;
    Dwarf_Form_Class formClass = DW_FORM_CLASS_UNKNOWN;
    if (dw::highPc(dbg, die, &highPc, &formClass) == DW_DLV_OK) {
        const uint64_t end = formClass == DW_FORM_CLASS_CONSTANT ? saturatingAdd(lowPc, highPc) : highPc;
        if (lowPc > kTop || end > kTop || end <= lowPc) return false;
        low = static_cast<uint32_t>(lowPc);
        high = static_cast<uint32_t>(end);
        return true;
    }
    Dwarf_Attribute ranges = nullptr;
    if (dw::attribute(dbg, die, DW_AT_ranges, &ranges) != DW_DLV_OK) {
        // A single address: one instruction. Its end must still be an address.
        if (lowPc + 4 > kTop + 1) return false;
        low = static_cast<uint32_t>(lowPc);
        high = static_cast<uint32_t>(lowPc + 4);
        return true;
    }
    const bool found = readRangeList(dbg, die, ranges, lowPc, low, high);
    dw::release(dbg, ranges);
    return found;
}

// The mangled linkage name when there is one, else the plain name; empty when neither reads.
std::string readDwarfFunctionName(Dwarf_Debug dbg, Dwarf_Die die) {
    for (Dwarf_Half name : {Dwarf_Half{DW_AT_linkage_name}, Dwarf_Half{DW_AT_MIPS_linkage_name}}) {
        Dwarf_Attribute attr = nullptr;
        if (dw::attribute(dbg, die, name, &attr) != DW_DLV_OK) continue;
        char* text = nullptr;
        const bool read = dw::formString(dbg, attr, &text) == DW_DLV_OK && text;
        std::string copy = read ? std::string(text) : std::string();
        dw::release(dbg, attr);
        if (read) return copy;
    }
    char* text = nullptr;
    if (dw::dieName(dbg, die, &text) == DW_DLV_OK && text) return std::string(text);
    return {};
}

void takeSubprogram(Dwarf_Debug dbg, Dwarf_Die die, const std::vector<Section>& sections,
                    std::vector<Function>& out) {
    Dwarf_Half tag = 0;
    if (dw::tag(dbg, die, &tag) != DW_DLV_OK || tag != DW_TAG_subprogram) return;
    uint32_t low = 0, high = 0;
    if (!readDwarfAddressRange(dbg, die, low, high) || !codeSectionAt(sections, low)) return;
    std::string name = readDwarfFunctionName(dbg, die);
    if (name.empty()) name = fmt::format("sub_{:08X}", low);
    out.push_back(Function{std::move(name), low, high});
}

// Walks one unit's DIE tree in document order: each DIE, then its children, then its
// siblings. A well-formed tree only ever moves forward through .debug_info, so a DIE at or
// before the furthest one seen (a sibling link that points back, or at itself) marks the unit
// as damaged and ends its walk: libdwarf follows the same links when it skips a subtree to find
// the sibling of an enclosing DIE, so asking it for any further sibling could loop forever. The
// path of open chains is kept on the heap, so deep nesting cannot exhaust the stack either.
// libdwarf finds the sibling of a DIE by reading through its whole subtree, and there it loops
// forever on an entry whose sibling link points at itself. The walk sees that entry first and
// stops, but only when it has read the whole subtree itself: so a libdwarf error anywhere, or a
// DIE with children nested deeper than any compiler writes (whose subtree is not walked, and
// which would make every level above it cost another pass over it), ends the unit's walk.
constexpr size_t kMaxDieDepth = 256;

void walkDwarfDies(Dwarf_Debug dbg, Dwarf_Die unitDie, const std::vector<Section>& sections,
                   std::vector<Function>& out) {
    Dwarf_Off furthest = 0;
    bool anySeen = false;
    auto advances = [&](Dwarf_Die die) {
        Dwarf_Off at = 0;
        if (dw::offset(dbg, die, &at) != DW_DLV_OK || (anySeen && at <= furthest)) return false;
        furthest = at;
        anySeen = true;
        return true;
    };
    struct Open {
        Dwarf_Die die;
        bool childrenWalked;
    };
    std::vector<Open> path;
    auto abandon = [&](Dwarf_Die stray) {
        if (stray) dw::release(dbg, stray);
        for (const Open& open : path) dw::release(dbg, open.die);
        path.clear();
    };
    if (!advances(unitDie)) {
        dw::release(dbg, unitDie);
        return;
    }
    takeSubprogram(dbg, unitDie, sections, out);
    path.push_back({unitDie, false});
    while (!path.empty()) {
        Open& top = path.back();
        Dwarf_Die next = nullptr;
        if (!top.childrenWalked) {
            top.childrenWalked = true;
            const bool tooDeep = path.size() >= kMaxDieDepth;
            const int found = !tooDeep                   ? dw::child(dbg, top.die, &next)
                              : dw::hasChildren(top.die) ? DW_DLV_ERROR
                                                         : DW_DLV_NO_ENTRY;
            if (found == DW_DLV_ERROR) {
                abandon(next);
                return;
            }
            if (found != DW_DLV_OK || !next) continue;
            if (!advances(next)) {
                abandon(next);
                return;
            }
            takeSubprogram(dbg, next, sections, out);
            path.push_back({next, false});
            continue;
        }
        const int found = dw::sibling(dbg, top.die, &next);
        const bool hasSibling = found == DW_DLV_OK && next;
        if (found == DW_DLV_ERROR || (hasSibling && !advances(next))) {
            abandon(next);
            return;
        }
        dw::release(dbg, top.die);
        if (hasSibling) {
            takeSubprogram(dbg, next, sections, out);
            top = {next, false};
        } else {
            path.pop_back();
        }
    }
}

} // namespace

bool hasDebugSections(const std::vector<Section>& sections) {
    return std::any_of(sections.begin(), sections.end(), [](const Section& s) {
        const std::string_view name(s.name);
        return name.starts_with(".debug_") || name.starts_with(".zdebug_");
    });
}

std::vector<Function> readDwarfFunctions(const ElfImage& image, const std::vector<Section>& sections) {
    std::vector<Function> out;
    DwarfObjectAccess access(image);
    Dwarf_Debug dbg = nullptr;
    if (dw::initFromObject(access.interface(), &dbg) != DW_DLV_OK) return out;
    Dwarf_Die unitDie = nullptr;
    while (dw::nextUnit(dbg, &unitDie) == DW_DLV_OK)
        if (unitDie) walkDwarfDies(dbg, unitDie, sections, out);
    dw::finish(dbg);
    return out;
}

// The last step of parse. DWARF first, then the code scan; of the functions found at one start
// the one with a real name, then the larger end, stays.
void ElfParser::discoverFunctions() {
    extraFunctions.clear();
    ghidraMapLoaded = false;
    ghidraStarts.clear();
    // The DWARF is read from the image parse already holds, so both see the same bytes.
    if (hasDebugSections(sections)) extraFunctions = readDwarfFunctions(*elf, sections);
    scanCodeForFunctions(extraFunctions);
    std::stable_sort(extraFunctions.begin(), extraFunctions.end(), discoveredFunctionLess);
    auto last = std::unique(extraFunctions.begin(), extraFunctions.end(),
                            [](const Function& kept, const Function& f) { return kept.start == f.start; });
    extraFunctions.erase(last, extraFunctions.end());
}

} // namespace quomp
