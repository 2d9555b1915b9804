// Function discovery as parse runs it: DWARF and the code scan merged to one function per start,
// and the Ghidra map's rule that it alone vouches for automatically named functions.
#include "elf_test_support.h"

#include "elf_parser.h"
#include "function_list.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <map>
#include <tuple>

using namespace quomp;
using namespace elftest;

namespace {


// The sized text symbols of the unstripped program, in address order.
std::vector<Entry> nmFunctions() {
    std::vector<Entry> out;
    for (const auto& line : lines(run("mipsel-linux-gnu-nm -n -S " + fixture("discovery_scan.elf")))) {
        auto t = tokens(line);
        if (t.size() != 4 || (t[2] != "T" && t[2] != "t")) continue;
        const uint32_t start = std::stoul(t[0], nullptr, 16), size = std::stoul(t[1], nullptr, 16);
        out.emplace_back(t[3], start, start + size);
    }
    return out;
}

std::unique_ptr<ElfParser> parsed(const std::string& name) {
    auto parser = std::make_unique<ElfParser>(fixture(name));
    if (!parser->parse()) throw std::runtime_error("fixture did not parse: " + name);
    return parser;
}

} // namespace

TEST(FunctionDiscovery, DwarfNamesBeatScanNamesAtTheSameStart) {
    // No symbols: DWARF names every function the scan also finds, with its exact end.
    const auto expected = nmFunctions();
    ASSERT_GE(expected.size(), 13u);
    auto parser = parsed("discovery_scan_debug_only.elf");
    ASSERT_TRUE(parser->getSymbols().empty());
    EXPECT_EQ(entries(parser->getFunctions()), expected);
}

TEST(FunctionDiscovery, GhidraMapDropsAutomaticallyNamedFunctionsItDoesNotList) {
    const auto symbols = nmFunctions();
    std::map<std::string, std::pair<uint32_t, uint32_t>> at;
    for (const auto& [name, start, end] : symbols) at[name] = {start, end};
    const auto dir = scratchDir("discovery_map");
    const std::string map = (dir / "map.csv").string();
    writeText(map, fmt::format("Name,Location,End,Size\nrenamed_first,0x{:x},0x{:x},x\nFUN_frame,0x{:x},0x{:x},x\n",
                               at["table_first"].first, at["table_first"].second, at["with_frame"].first,
                               at["with_frame"].second));

    // Only the scan: every one of its functions is gone unless the map lists its start.
    auto scanned = parsed("discovery_scan_stripped.elf");
    ASSERT_EQ(scanned->getFunctions().size(), symbols.size());
    ASSERT_TRUE(scanned->loadGhidraFunctionMap(map));
    const auto kept = scanned->getFunctions();
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].name, "renamed_first");
    EXPECT_EQ(kept[0].start, at["table_first"].first);
    EXPECT_EQ(kept[1].name, "FUN_frame"); // of two automatic names the one with an end stays
    EXPECT_EQ(kept[1].start, at["with_frame"].first);

    // DWARF functions with real names stay where the map knows nothing.
    auto described = parsed("discovery_scan_debug_only.elf");
    ASSERT_TRUE(described->loadGhidraFunctionMap(map));
    std::vector<std::string> names;
    for (const auto& f : described->getFunctions()) names.push_back(f.name);
    std::vector<std::string> expected;
    for (const auto& [name, start, end] : symbols) expected.push_back(name == "table_first" ? "renamed_first" : name);
    EXPECT_EQ(names, expected);
}
