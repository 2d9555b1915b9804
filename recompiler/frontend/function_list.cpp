// The run's function list: function symbols merged with the functions found elsewhere (DWARF,
// the code scan, a Ghidra function map), one per start, each with a usable end.
#include "function_list.h"

#include "diagnostics.h"
#include "elf_parser.h"
#include "number_text.h"
#include "readable_file.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace quomp {

namespace {

// Highest value an exclusive end can take in 32 bits. Sums are made in 64 bits and capped here so
// that they never wrap to a small address.
constexpr uint64_t kTop = 0xFFFFFFFFull;

// A map of a million functions takes some 50 MB; a larger file is no map.
constexpr uint64_t kMapSizeLimit = uint64_t{256} << 20;

uint32_t sectionEnd(const Section& section) {
    return static_cast<uint32_t>(std::min<uint64_t>(uint64_t{section.address} + section.size, kTop));
}

// For example, address 0xFFFFFFF0 with size 0x20 gives 0xFFFFFFFF, not 0x10.
uint32_t endLimited(uint32_t address, uint32_t size) {
    return static_cast<uint32_t>(std::min<uint64_t>(uint64_t{address} + size, kTop));
}

// The name, start and end of one map line, or nothing when the line is not usable.
struct MapLine {
    std::string name;
    uint32_t start = 0;
    uint32_t end = 0;
};

bool readMapLine(std::string_view line, MapLine& out) {
    const size_t first = line.find(',');
    if (first == std::string_view::npos) return false;
    const size_t second = line.find(',', first + 1);
    if (second == std::string_view::npos) return false;
    const size_t third = line.find(',', second + 1);
    if (third == std::string_view::npos || third + 1 >= line.size()) return false;
    auto start = parseUnsigned32Lenient(line.substr(first + 1, second - first - 1));
    auto end = parseUnsigned32Lenient(line.substr(second + 1, third - second - 1));
    if (!start || !end) return false;
    out.name = std::string(line.substr(0, first));
    out.start = *start;
    out.end = *end;
    return true;
}

// The next line of `rest` (without its LF), which loses it; false when nothing is left.
bool nextLine(std::string_view& rest, std::string_view& line) {
    if (rest.empty()) return false;
    const size_t end = rest.find('\n');
    line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return true;
}

// Real names before automatic ones, then the larger end; 0 when these keys tie.
int compareKept(const Function& a, const Function& b) {
    // Start is the leading key, so entries for one function become neighbours after sorting, with
    // the one to keep in front.
    if (a.start != b.start) return a.start < b.start ? -1 : 1;
    const bool autoA = isAutoName(a.name), autoB = isAutoName(b.name);
    if (autoA != autoB) return autoA ? 1 : -1;
    if (a.end != b.end) return a.end > b.end ? -1 : 1;
    return 0;
}

} // namespace

// The match is case sensitive, and an empty name does not count as automatic; getFunctions tests
// for empty names separately.
bool isAutoName(std::string_view name) {
    return name.starts_with("sub_") || name.starts_with("FUN_") || name.starts_with("LAB_") ||
           name.starts_with("DAT_");
}

uint32_t clampEndToSection(uint32_t start, uint32_t end, const Section& section) {
    const uint32_t limit = sectionEnd(section);
    if (end == 0 || end > limit) end = limit;
    // In a section from 0x1000 to 0x1100, start 0x1010 with end 0x1008 becomes 0x1014, while start
    // 0x10FE with end 0x10F0 has no room for a word and ends at 0x1100. At start 0xFFFFFFFC the
    // addition can wrap to 0, hence the callers' check of end against start.
    if (end <= start) end = uint64_t{start} + 4 <= uint64_t{section.address} + section.size ? start + 4 : limit;
    return end;
}

bool discoveredFunctionLess(const Function& a, const Function& b) { return compareKept(a, b) < 0; }

// std::sort is not stable, so without the name as last key, which of two equal ranges survives
// de-duplication would be left open.
bool mappedFunctionLess(const Function& a, const Function& b) {
    const int order = compareKept(a, b);
    if (order != 0) return order < 0;
    // std::string compares bytes as unsigned char and puts a prefix first.
    return a.name < b.name;
}

bool ElfParser::loadGhidraFunctionMap(const std::string& mapPath) {
    if (mapPath.empty()) return false;
    ghidraMapLoaded = false;
    ghidraStarts.clear();
    // Only a regular file of a sane size is a map: a folder, a FIFO or a device (which could
    // block the open, or never end) is one that cannot be opened.
    std::string text;
    if (bkw::readWholeFile(mapPath, text, kMapSizeLimit) != bkw::FileReadStatus::Read) {
        if (diagnostics) diagnostics->warning("ghidra-map", "Could not open Ghidra function map: " + mapPath);
        return false;
    }
    std::string_view rest = text, line;
    if (!nextLine(rest, line)) return false; // the header, whatever it holds

    uint64_t loaded = 0, nonExecutable = 0, invalidRange = 0;
    std::unordered_set<uint32_t> starts;
    std::vector<Function> mapped;
    while (nextLine(rest, line)) {
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        MapLine entry;
        if (line.empty() || !readMapLine(line, entry)) continue;
        const Section* section = findSection(entry.start);
        if (!section) {
            ++nonExecutable;
            continue;
        }
        const uint32_t end = clampEndToSection(entry.start, entry.end, *section);
        if (end <= entry.start) {
            ++invalidRange;
            continue;
        }
        mapped.push_back(Function{std::move(entry.name), entry.start, end});
        starts.insert(entry.start);
        ++loaded;
    }

    if (loaded == 0) {
        if ((nonExecutable > 0 || invalidRange > 0) && diagnostics)
            diagnostics->warning("ghidra-map", "Loaded 0 functions from Ghidra map after filtering (" +
                                                   std::to_string(nonExecutable) + " non-executable, " +
                                                   std::to_string(invalidRange) + " invalid range).");
        return false;
    }
    ghidraMapLoaded = true;
    ghidraStarts = std::move(starts);
    if (diagnostics) {
        diagnostics->info("ghidra-map", "Loaded " + std::to_string(loaded) + " functions from Ghidra map");
        if (nonExecutable > 0)
            diagnostics->warning("ghidra-map", "Ignored " + std::to_string(nonExecutable) +
                                                   " Ghidra function(s) outside executable sections.");
        if (invalidRange > 0)
            diagnostics->warning("ghidra-map", "Ignored " + std::to_string(invalidRange) +
                                                   " Ghidra function(s) with invalid ranges after section clamping.");
    }

    // From now on the map vouches for automatically named functions: those it does not list go.
    std::erase_if(extraFunctions,
                  [&](const Function& f) { return isAutoName(f.name) && !ghidraStarts.count(f.start); });
    extraFunctions.insert(extraFunctions.end(), std::make_move_iterator(mapped.begin()),
                          std::make_move_iterator(mapped.end()));
    std::sort(extraFunctions.begin(), extraFunctions.end(), mappedFunctionLess);
    auto last = std::unique(extraFunctions.begin(), extraFunctions.end(),
                            [](const Function& kept, const Function& f) { return kept.start == f.start; });
    extraFunctions.erase(last, extraFunctions.end());
    return true;
}

// Works in two passes: first it collects ranges with a trustworthy extent, then it merges every
// candidate against them, symbols before discovered functions. Ends still open are filled in after
// sorting. The parser's own lists stay unchanged.
std::vector<Function> ElfParser::getFunctions() const {
    std::vector<Function> result;
    result.reserve(symbols.size() + extraFunctions.size());
    std::unordered_map<uint32_t, uint32_t> rangeEnds;
    // Holds positions rather than pointers because `result` grows; they are valid only until the
    // final sort.
    std::unordered_map<uint32_t, size_t> indexByStart;

    auto addRange = [&](uint32_t start, uint32_t end) {
        const Section* section = findSection(start);
        if (!section) return;
        end = clampEndToSection(start, end, *section);
        if (end <= start) return;
        auto [it, inserted] = rangeEnds.emplace(start, end);
        // Several sources may give the same start; the largest end wins.
        if (!inserted) it->second = std::max(it->second, end);
    };
    for (const Symbol& symbol : symbols) {
        if (!symbol.isFunction || symbol.isImported || symbol.size == 0) continue;
        // Such a symbol loses only its range here; the second pass still offers it as a candidate.
        if (ghidraMapLoaded && isAutoName(symbol.name) && !ghidraStarts.count(symbol.address)) continue;
        addRange(symbol.address, endLimited(symbol.address, symbol.size));
    }
    for (const Function& f : extraFunctions) {
        // Automatically named discoveries supply no range, so a guessed extent cannot swallow
        // other starts.
        if (f.start == 0 || f.end <= f.start || f.name.empty() || isAutoName(f.name)) continue;
        addRange(f.start, f.end);
    }

    std::vector<std::pair<uint32_t, uint32_t>> sortedRanges(rangeEnds.begin(), rangeEnds.end());
    std::sort(sortedRanges.begin(), sortedRanges.end());

    auto mergeCandidate = [&](const Function& c) {
        if (c.start == 0 || !findSection(c.start)) return;
        // Only the nearest range at or below the start is asked whether it encloses the candidate.
        auto above = std::upper_bound(sortedRanges.begin(), sortedRanges.end(), c.start,
                                      [](uint32_t start, const auto& range) { return start < range.first; });
        if (above != sortedRanges.begin()) {
            const auto& range = *std::prev(above);
            // With a range 0x1000 to 0x1100, a candidate at 0x1040 is dropped, while 0x1000 and
            // 0x1100 pass. A start with a range of its own finds that range first, so it survives
            // even inside a larger one.
            if (range.first < c.start && c.start < range.second) return;
        }
        auto known = rangeEnds.find(c.start);
        auto existing = indexByStart.find(c.start);
        if (existing != indexByStart.end()) {
            Function& w = result[existing->second];
            // A real name is never replaced; an automatic one gives way to a real one, and an
            // empty one to whatever comes.
            if (!c.name.empty() && (w.name.empty() || (isAutoName(w.name) && !isAutoName(c.name)))) w.name = c.name;
            // Without a collected range the larger end wins, so the 0 of a symbol without size
            // yields to a discovered end.
            w.end = known != rangeEnds.end() ? known->second : std::max(w.end, c.end);
            w.isStub = w.isStub || c.isStub;
            w.isSkipped = w.isSkipped || c.isSkipped;
            return;
        }
        indexByStart.emplace(c.start, result.size());
        result.push_back(c);
        if (known != rangeEnds.end()) result.back().end = known->second;
    };
    for (const Symbol& symbol : symbols) {
        if (!symbol.isFunction || symbol.isImported || !findSection(symbol.address)) continue;
        // End 0 marks an open end, settled by a later candidate or by the last loop.
        mergeCandidate(Function{symbol.name, symbol.address,
                                symbol.size != 0 ? endLimited(symbol.address, symbol.size) : 0u});
    }
    for (const Function& f : extraFunctions) mergeCandidate(f);

    std::sort(result.begin(), result.end(), [](const Function& a, const Function& b) { return a.start < b.start; });

    for (size_t i = 0; i < result.size(); ++i) {
        Function& f = result[i];
        // A collected end stands even if another function starts before it, so ranges in the
        // result can overlap.
        if (auto known = rangeEnds.find(f.start); known != rangeEnds.end()) {
            f.end = known->second;
            continue;
        }
        if (f.end > f.start) continue;
        const Section* section = findSection(f.start);
        uint32_t limit = section ? sectionEnd(*section) : f.start + 4;
        if (section && i + 1 < result.size()) {
            const uint32_t next = result[i + 1].start;
            // In a section from 0x1000 to 0x2000, open functions at 0x1400 and 0x1600 end at
            // 0x1600 and 0x2000.
            if (f.start < next && next < limit) limit = next;
        }
        f.end = limit > f.start ? limit : f.start + 4;
    }
    return result;
}

} // namespace quomp
