// Jump tables as the cross compiler writes them, checked against readelf's dump of the table bytes.
#include "codegen/code_generator.h"
#include "frontend/config_loader.h"
#include "frontend/diagnostics.h"
#include "frontend/elf_parser.h"
#include "frontend/r5900_decoder.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

using namespace quomp;

namespace {

// Both the parser under test and readelf open this same path, so expected and actual tables come
// from the same bytes.
const std::string kGuest = std::string(BKW_TEST_BINARY_DIR) + "/control_flow_switch.elf";

// Returns what the command writes to standard output. The exit status is not looked at: a failed
// command gives little or no text, tableOf then finds no run of words, and the size assertion in
// each test reports it.
std::string run(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return {};
    std::string out;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe.get())) out.append(buffer, n);
    return out;
}

// Accepts one group of a dump line: whole bytes, so an even number of digits, and at most four
// bytes. The cast matters because isxdigit is undefined for negative char values.
bool isHex(const std::string& s) {
    return !s.empty() && s.size() % 2 == 0 && s.size() <= 8 &&
           std::all_of(s.begin(), s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// The little-endian words of .rodata as `readelf -x` prints them, with the section's address.
std::pair<uint32_t, std::vector<uint32_t>> rodataFromReadelf() {
    std::istringstream lines(run(std::string(BKW_MIPSEL_READELF) + " -x .rodata " + kGuest));
    std::vector<uint8_t> bytes;
    uint32_t base = 0;
    bool first = true;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream tokens(line);
        std::string address;
        // Headings and blank lines do not start with an address and are skipped.
        if (!(tokens >> address) || address.rfind("0x", 0) != 0) continue;
        // Only the first data line sets the base; later lines carry the addresses of their own
        // first bytes, which would shift every table address computed from it.
        if (first) base = uint32_t(std::stoul(address, nullptr, 16));
        first = false;
        std::string group;
        // A line holds up to four groups followed by a text column. The limit of four keeps that
        // column out on a full line even when its characters happen to look like hexadecimal
        // digits.
        for (int i = 0; i < 4 && tokens >> group && isHex(group); ++i)
            for (size_t k = 0; k < group.size(); k += 2) bytes.push_back(uint8_t(std::stoul(group.substr(k, 2), nullptr, 16)));
    }
    std::vector<uint32_t> words;
    // The dump shows bytes in memory order, so 78 56 34 12 becomes 0x12345678. One to three bytes
    // left over at the end form no word and are dropped.
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4)
        words.push_back(uint32_t(bytes[i]) | uint32_t(bytes[i + 1]) << 8 | uint32_t(bytes[i + 2]) << 16 |
                        uint32_t(bytes[i + 3]) << 24);
    return {base, words};
}

// Loads the guest program once and hands out its functions and decoded instructions. The generator
// receives the addresses of sections and diagnostics, so these are declared before it, outlive it
// on destruction, and must not move while it is in use.
struct Guest {
    ElfParser parser{kGuest};
    std::vector<Section> sections;
    std::vector<Symbol> symbols;
    Diagnostics diagnostics;
    std::unique_ptr<CodeGenerator> generator;

    Guest() {
        // A fatal assertion returns from the enclosing function, which a constructor does not
        // allow, hence the non-fatal form. Parsing comes before the section and symbol lists are
        // fetched.
        EXPECT_TRUE(parser.parse());
        sections = parser.getSections();
        symbols = parser.getSymbols();
        generator = std::make_unique<CodeGenerator>(symbols, &sections);
        generator->setDiagnostics(&diagnostics);
    }

    // The end address is exclusive: a symbol at 0x1000 with size 0x20 covers 0x1000 to 0x101C,
    // eight instructions. An unknown name records a test failure and yields a default Function.
    Function function(const std::string& name) const {
        for (const Symbol& s : symbols)
            if (s.name == name && s.isFunction) {
                Function f;
                f.name = name;
                f.start = s.address;
                f.end = s.address + s.size;
                f.isRecompiled = true;
                return f;
            }
        ADD_FAILURE() << "no symbol " << name;
        return {};
    }

    std::vector<Instruction> instructions(const Function& f) const {
        std::vector<Instruction> list;
        const R5900Decoder decoder;
        for (uint32_t a = f.start; a < f.end; a += 4) list.push_back(decoder.decodeInstruction(a, parser.readWord(a), true));
        return list;
    }
};

// Opcode 0 with function 8 is JR. Register 31 holds the return address, so a jump through it is an
// ordinary return; the first JR through another register is taken as the table jump.
uint32_t tableJump(const std::vector<Instruction>& list) {
    for (const Instruction& in : list)
        if (in.opcode == 0 && in.function == 8 && in.rs != 31) return in.address;
    ADD_FAILURE() << "no register jump";
    return 0;
}

// The run of table words that all point into the function: where its table lies in .rodata.
std::pair<uint32_t, std::vector<uint32_t>> tableOf(const Function& f) {
    const auto [base, words] = rodataFromReadelf();
    // The first word that lies within the function opens the run and the first one outside closes
    // it, so a table of another function is passed over. With no match the result is an empty
    // vector.
    size_t begin = 0;
    while (begin < words.size() && !(words[begin] >= f.start && words[begin] < f.end)) ++begin;
    size_t end = begin;
    while (end < words.size() && words[end] >= f.start && words[end] < f.end) ++end;
    // Four bytes per word: a run starting at index 2 with base 0x1000 lies at 0x1008.
    return {base + 4 * uint32_t(begin), std::vector<uint32_t>(words.begin() + begin, words.begin() + end)};
}

TEST(JumpTables, RecoveredFromCompilerOutputMatchTheTableBytes) {
    Guest guest;
    const Function dispatch = guest.function("dispatch");
    const std::vector<Instruction> list = guest.instructions(dispatch);
    const auto [tableAddress, table] = tableOf(dispatch);
    ASSERT_EQ(table.size(), 8u); // cases 0 to 7, case 6 going to the default

    const FunctionAnalysis analysis = guest.generator->analyzeFunction(dispatch, list, nullptr);
    // The analysis is expected to list each target once, in the order the table first names it, so
    // entries A, B, A, C reduce to A, B, C.
    std::vector<uint32_t> firstSeen;
    for (uint32_t t : table)
        if (std::find(firstSeen.begin(), firstSeen.end(), t) == firstSeen.end()) firstSeen.push_back(t);
    const uint32_t jr = tableJump(list);
    // Fatal, because at() on the next line throws when the jump has no entry.
    ASSERT_EQ(analysis.jumpTableTargets.count(jr), 1u);
    EXPECT_EQ(analysis.jumpTableTargets.at(jr), firstSeen);
    for (uint32_t t : table) EXPECT_EQ(analysis.labels.count(t), 1u);
    EXPECT_TRUE(analysis.fallbackEntryPoints.empty());
    EXPECT_TRUE(guest.diagnostics.events().empty());

    // The emitted switch has one case per distinct target, ascending.
    const Instruction delay = list[(jr - dispatch.start) / 4 + 1];
    // Instructions are four bytes apart, so a jump at start + 0x20 is list[8] and its delay slot
    // is list[9].
    const std::string text = guest.generator->emitBranch(list[(jr - dispatch.start) / 4], delay, dispatch, analysis);
    std::string cases;
    for (uint32_t t : std::set<uint32_t>(table.begin(), table.end()))
        cases += fmt::format("            case 0x{:X}u: goto label_{:x};\n", t, t);
    // Head, cases and default are searched for as one piece of text, so a missing, extra or
    // misplaced case breaks the match.
    EXPECT_NE(text.find("        switch (jumpTarget) {\n" + cases + "            default: break;\n"), std::string::npos)
        << text;
}

TEST(JumpTables, AMaskedIndexNeedsAConfiguredTable) {
    Guest guest;
    const Function masked = guest.function("masked");
    const std::vector<Instruction> list = guest.instructions(masked);
    const uint32_t jr = tableJump(list);

    // Without a bound the table cannot be read from the image: the function is promoted.
    const FunctionAnalysis unresolved = guest.generator->analyzeFunction(masked, list, nullptr);
    EXPECT_TRUE(unresolved.jumpTableTargets.empty());
    // Promotion makes every instruction of the function an entry point, since the jump could land
    // on any of them.
    EXPECT_EQ(unresolved.fallbackEntryPoints.size(), list.size());
    ASSERT_EQ(guest.diagnostics.events().size(), 1u);
    EXPECT_EQ(guest.diagnostics.events()[0].message,
              fmt::format("unresolved JR/JALR at 0x{:x}; promoted {} fallback entries", jr, list.size()));

    // The table as a user configures it, read through the configuration file.
    const auto [tableAddress, table] = tableOf(masked);
    ASSERT_EQ(table.size(), 8u);
    const std::string configPath = std::string(BKW_TEST_BINARY_DIR) + "/control_flow_jump_table.toml";
    {
        // The enclosing block ends the stream's life, which flushes and closes the file before the
        // loader opens it.
        std::ofstream config(configPath);
        config << "[general]\ninput = \"" << kGuest << "\"\noutput = \"out\"\n\n";
        config << "[[jump_tables.table]]\naddress = \"" << fmt::format("0x{:x}", tableAddress)
               << "\"\nbase_register = 2\nentries = [\n";
        for (size_t i = 0; i < table.size(); ++i)
            config << fmt::format("  {{ index = {}, target = \"0x{:x}\" }},\n", i, table[i]);
        config << "]\n";
    }
    ConfigLoader loader(configPath);
    guest.generator->setJumpTables(loader.loadConfig().jumpTables);
    const FunctionAnalysis configured = guest.generator->analyzeFunction(masked, list, nullptr);
    const std::set<uint32_t> distinct(table.begin(), table.end());
    // Configured targets come back in ascending order without duplicates, unlike those recovered
    // from the image, which keep the order of the table.
    EXPECT_EQ(configured.jumpTableTargets.at(jr), std::vector<uint32_t>(distinct.begin(), distinct.end()));
    EXPECT_TRUE(configured.fallbackEntryPoints.empty());
    // Events accumulate across analyses, so the one left here is the report from the first,
    // unconfigured pass.
    EXPECT_EQ(guest.diagnostics.events().size(), 1u); // nothing new reported
}

} // namespace
