// The DWARF reader: one hand-written entry per rule, compiler output in DWARF 5 and 4 (plain
// and compressed) against what readelf and nm say about the same file, stripped files, sibling
// links that loop, and damaged copies of .debug_info.
#include "elf_test_support.h"

#include "dwarf_functions.h"
#include "elf_image.h"
#include "elf_parser.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <map>
#include <optional>
#include <random>
#include <regex>
#include <tuple>

using namespace quomp;
using namespace elftest;

namespace {


// The DWARF functions of a file, read over an image of its own.
struct DwarfRead {
    std::vector<Section> sections;
    std::vector<Function> functions;
};

DwarfRead readDwarf(const std::string& path) {
    DwarfRead out;
    ElfParser parser(path);
    if (!parser.parse()) throw std::runtime_error("fixture did not parse: " + path);
    out.sections = parser.getSections();
    const auto image = loadElfImage(path);
    if (!image) throw std::runtime_error("cannot load " + path);
    out.functions = readDwarfFunctions(*image, out.sections);
    return out;
}

std::map<std::string, uint32_t> nmAddresses(const std::string& path) {
    std::map<std::string, uint32_t> out;
    for (const auto& line : lines(run("mipsel-linux-gnu-nm " + path))) {
        auto t = tokens(line);
        if (t.size() == 3) out[t[2]] = std::stoul(t[0], nullptr, 16);
    }
    return out;
}

// What readelf's dump of .debug_info says the reader must find: every subprogram with a low pc
// and a usable end whose start lies in a code section, named by its linkage name or its name.
std::vector<Entry> readelfOracle(const std::string& path, const std::vector<Section>& sections) {
    struct Die {
        bool subprogram = false;
        std::map<std::string, std::string> attributes;
    };
    std::vector<Die> dies;
    const std::regex dieLine(R"(^\s*<\d+><[0-9a-f]+>: Abbrev Number: (\d+)(?: \((DW_TAG_\w+)\))?)");
    const std::regex attributeLine(R"(^\s*<[0-9a-f]+>\s+(DW_AT_\w+)\s*: (.*)$)");
    const std::regex indirect(R"(^\(indirect[^)]*\): (.*)$)");
    for (const auto& line : lines(run("mipsel-linux-gnu-readelf --debug-dump=info " + path))) {
        std::smatch m;
        if (std::regex_search(line, m, dieLine)) {
            dies.push_back(Die{m[2] == "DW_TAG_subprogram", {}});
        } else if (!dies.empty() && std::regex_search(line, m, attributeLine)) {
            std::string value = m[2];
            std::smatch s;
            if (std::regex_match(value, s, indirect)) value = s[1];
            dies.back().attributes[m[1]] = value;
        }
    }
    std::vector<Entry> out;
    for (const Die& die : dies) {
        const auto& a = die.attributes;
        if (!die.subprogram || !a.count("DW_AT_low_pc")) continue;
        const uint32_t low = std::stoul(a.at("DW_AT_low_pc"), nullptr, 16);
        uint32_t high = low + 4;
        if (a.count("DW_AT_high_pc")) {
            const uint32_t value = std::stoul(a.at("DW_AT_high_pc"), nullptr, 16);
            high = value < low ? low + value : value; // compilers write the end as a length
        } else if (a.count("DW_AT_ranges")) {
            ADD_FAILURE() << "a low pc with a range list: the oracle cannot judge it";
        }
        const bool inCode = std::any_of(sections.begin(), sections.end(), [&](const Section& s) {
            return s.isCode && s.address <= low && low - s.address < s.size;
        });
        if (high <= low || !inCode) continue;
        std::string name = fmt::format("sub_{:08X}", low);
        for (const char* key : {"DW_AT_name", "DW_AT_MIPS_linkage_name", "DW_AT_linkage_name"})
            if (a.count(key)) name = a.at(key);
        out.emplace_back(name, low, high);
    }
    return out;
}

} // namespace

TEST(DwarfFunctions, EachEntryRuleOnHandWrittenDebugInformation) {
    const std::string path = fixture("discovery_dwarf_rules.elf");
    auto at = nmAddresses(path);
    auto read = readDwarf(path);
    ASSERT_TRUE(hasDebugSections(read.sections));
    ASSERT_EQ(at["f_const"], 0x100000u);
    const std::vector<Entry> expected{
        {"f_const", 0x100000, 0x100040},                                   // constant high pc
        {"f_addr", at["f_addr"], at["f_addr_end"]},                        // address high pc
        {"f_single", at["f_single"], at["f_single"] + 4},                  // low pc only
        {"f_ranges", at["f_ranges"] + 0x10, at["f_ranges"] + 0x48},         // relative to its low pc
        {"f_select", at["f_select"] + 0x8, at["f_select"] + 0x18},         // after an address selection
        {"_Z6f_linkv", at["f_link"], at["f_link"] + 0x10},                 // linkage name wins
        {"_Z10f_mipslinkv", at["f_mipslink"], at["f_mipslink"] + 0x10},
        {fmt::format("sub_{:08X}", at["f_unnamed"]), at["f_unnamed"], at["f_unnamed"] + 0x10},
        {"f_in_namespace", at["f_in_namespace"], at["f_in_namespace"] + 0x10}, // second unit, in a namespace
        {"f_outer", at["f_outer"], at["f_outer"] + 0x30},
        {"f_inner", at["f_inner"], at["f_inner"] + 0x10}, // nested in a subprogram
    };
    // Ranges alone, a declaration, a start in data and an empty range give nothing.
    EXPECT_EQ(entries(read.functions), expected);
    for (const auto& f : read.functions) EXPECT_FALSE(f.isRecompiled || f.isStub || f.isSkipped);
}

TEST(DwarfFunctions, CompilerOutputMatchesReadelfAndNm) {
    const std::string plain = fixture("discovery_dwarf.elf");
    const auto reference = readDwarf(plain);
    const auto symbols = nmAddresses(plain);
    for (const char* name : {"discovery_dwarf.elf", "discovery_dwarf4.elf", "discovery_dwarf_gz.elf",
                             "discovery_dwarf_zdebug.elf"}) {
        SCOPED_TRACE(name);
        const auto read = readDwarf(fixture(name));
        ASSERT_TRUE(hasDebugSections(read.sections));
        EXPECT_EQ(entries(read.functions), readelfOracle(fixture(name), read.sections));
        // Compressed debug sections are read too; every variant describes the same code.
        EXPECT_EQ(entries(read.functions), entries(reference.functions));
    }
    // The shapes the fixture is made of: functions by name at their symbols, the split function
    // absent (its entry has only DW_AT_ranges), the out-of-line copy of nest unnamed.
    std::map<std::string, std::pair<uint32_t, uint32_t>> byName;
    for (const auto& f : reference.functions) byName[f.name] = {f.start, f.end};
    for (const auto& line : lines(run("mipsel-linux-gnu-nm -S " + plain))) {
        auto t = tokens(line);
        if (t.size() != 4 || !byName.count(t[3])) continue;
        const uint32_t start = std::stoul(t[0], nullptr, 16), size = std::stoul(t[1], nullptr, 16);
        EXPECT_EQ(byName[t[3]], std::make_pair(start, start + size)) << t[3];
    }
    for (const char* name : {"_start", "outline", "rare"}) EXPECT_TRUE(byName.count(name)) << name;
    EXPECT_FALSE(byName.count("split"));
    EXPECT_FALSE(byName.count("square"));
    EXPECT_TRUE(byName.count(fmt::format("sub_{:08X}", symbols.at("nest"))));
}

TEST(DwarfFunctions, StrippedFileHasNoDebugSections) {
    const auto read = readDwarf(fixture("discovery_dwarf_stripped.elf"));
    EXPECT_FALSE(hasDebugSections(read.sections));
    EXPECT_TRUE(read.functions.empty());
    // Segment pieces never count as debug sections, whatever else the file holds.
    Section piece;
    piece.name = "LOAD0";
    EXPECT_FALSE(hasDebugSections({piece}));
    piece.name = ".zdebug_info";
    EXPECT_TRUE(hasDebugSections({piece}));
}

TEST(DwarfFunctions, SiblingLinksThatLoopEndTheirChain) {
    const std::string path = fixture("discovery_dwarf_cycle.elf");
    auto at = nmAddresses(path);
    const auto read = readDwarf(path);
    EXPECT_EQ(entries(read.functions), (std::vector<Entry>{
                                           {"before_loop", at["before_loop"], at["before_loop"] + 0x10},
                                           {"looping", at["looping"], at["looping"] + 0x10},
                                           {"second_unit", at["second_unit"], at["second_unit"] + 0x10},
                                           {"pointing_back", at["pointing_back"], at["pointing_back"] + 0x10},
                                       }));
}

TEST(DwarfFunctions, DamagedDebugInformationNeverBreaksTheReader) {
    const std::string original = fixture("discovery_dwarf.elf");
    const auto bytes = readBytes(original);
    ElfParser reference(original);
    ASSERT_TRUE(reference.parse());
    const auto sections = reference.getSections();
    std::optional<size_t> info, abbrev, rangeLists;
    for (size_t i = 0; i < sections.size(); ++i) {
        if (sections[i].name == ".debug_info") info = i;
        if (sections[i].name == ".debug_abbrev") abbrev = i;
        if (sections[i].name == ".debug_rnglists") rangeLists = i;
    }
    ASSERT_TRUE(info && abbrev && rangeLists);
    // Section header i of a 32-bit file: its size field lies 20 bytes in.
    const uint32_t headerTable = bytes[32] | bytes[33] << 8 | bytes[34] << 16 | uint32_t{bytes[35]} << 24;
    const size_t sizeField = headerTable + *info * 40 + 20;

    const auto dir = scratchDir("dwarf_damage");
    const std::string path = (dir / "damaged.elf").string();
    auto check = [&](const std::vector<uint8_t>& damaged, const std::string& what) {
        writeBytes(path, damaged);
        ElfParser parser(path);
        ASSERT_TRUE(parser.parse()) << what;
        for (const auto& f : parser.getFunctions()) {
            const Section* s = parser.findSection(f.start);
            ASSERT_TRUE(s && s->isCode) << what << " " << f.name;
        }
    };
    std::mt19937 random(20261221);
    for (int round = 0; round < 150; ++round) {
        auto damaged = bytes;
        const Section& target = sections[round % 3 == 0 ? *abbrev : *info];
        for (int flips = 1 + round % 4; flips > 0; --flips) {
            const size_t at = target.fileOffset + random() % target.size;
            damaged[at] ^= static_cast<uint8_t>(1u << (random() % 8));
        }
        check(damaged, "flip round " + std::to_string(round));
    }
    // Damaged DWARF 5 range lists, which libdwarf reads along with .debug_info.
    for (int round = 0; round < 60; ++round) {
        auto damaged = bytes;
        const Section& target = sections[*rangeLists];
        for (int flips = 1 + round % 4; flips > 0; --flips) {
            const size_t at = target.fileOffset + random() % target.size;
            damaged[at] ^= static_cast<uint8_t>(1u << (random() % 8));
        }
        check(damaged, "range list flip round " + std::to_string(round));
    }
    for (uint32_t cut = 0; cut < sections[*info].size; cut += 7) {
        auto damaged = bytes;
        for (int i = 0; i < 4; ++i) damaged[sizeField + i] = static_cast<uint8_t>(cut >> (8 * i));
        check(damaged, "cut at " + std::to_string(cut));
    }
}

TEST(DwarfFunctions, DeepNestingNeitherExhaustsTheStackNorStalls) {
    // A unit whose first subprogram is followed by a hundred thousand nested lexical blocks.
    const std::vector<uint8_t> abbrev{1, 0x11, 1, 0, 0,                                       // compile unit
                                      2, 0x0b, 1, 0, 0,                                       // lexical block
                                      3, 0x2e, 0, 0x03, 0x08, 0x11, 0x01, 0x12, 0x06, 0, 0, // subprogram
                                      0};
    std::vector<uint8_t> info{0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 4, 1};
    auto subprogram = [&](const std::string& name, uint32_t low) {
        info.push_back(3);
        info.insert(info.end(), name.begin(), name.end());
        info.push_back(0);
        for (uint32_t value : {low, 0x10u})
            for (int i = 0; i < 4; ++i) info.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    const size_t depth = 100000;
    subprogram("shallow_fn", 0x100000);
    info.insert(info.end(), depth, 2);
    subprogram("deep_fn", 0x100010);
    info.insert(info.end(), depth + 1, 0);
    const uint32_t length = static_cast<uint32_t>(info.size() - 4);
    for (int i = 0; i < 4; ++i) info[i] = static_cast<uint8_t>(length >> (8 * i));

    ElfWriter w;
    w.entry = 0x100000;
    SectionSpec text;
    text.name = ".text";
    text.flags = kAlloc | kExec;
    text.address = 0x100000;
    text.bytes.assign(0x20, 0);
    SectionSpec abbrevSection;
    abbrevSection.name = ".debug_abbrev";
    abbrevSection.bytes = abbrev;
    SectionSpec infoSection;
    infoSection.name = ".debug_info";
    infoSection.bytes = info;
    w.sections = {text, abbrevSection, infoSection};
    const std::string path = (scratchDir("dwarf_deep") / "deep.elf").string();
    w.write(path);

    const auto read = readDwarf(path);
    ASSERT_FALSE(read.functions.empty());
    EXPECT_EQ(entries(read.functions).front(), Entry("shallow_fn", 0x100000, 0x100010));
}
