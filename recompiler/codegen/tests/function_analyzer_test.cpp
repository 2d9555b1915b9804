/*
 * Checks what CodeGenerator::analyzeFunction derives from short lists of instruction words:
 * labels, entry points, targets in other functions, jump table targets and fallback entries. A
 * Fixture ties a section list, a Diagnostics sink and a generator together. Where a test needs a
 * table in the image, addTable must run before analyze, which turns the words into instructions
 * from 0x1000 and runs the analysis. The results are unordered sets, so they are sorted before
 * comparison. The last test leaves the analysis out and checks how the generator stores configured
 * tables and resume addresses.
 */
#include "codegen/code_generator.h"
#include "control_flow_words.h"
#include "frontend/diagnostics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace quomp;
using namespace quomp::cftest;

namespace {

using Set = std::set<uint32_t>;

// Copies into an ordered set, so a result compares directly with an expected Set and does not
// depend on hash order.
Set sorted(const std::unordered_set<uint32_t>& s) { return Set(s.begin(), s.end()); }

// The defaults describe an ordinary recompiled function. `end` is exclusive: analyze passes 0x1000
// + 4 * words.size(), so three words end at 0x100c.
Function makeFunction(std::string name, uint32_t start, uint32_t end, bool recompiled = true, bool stub = false,
                      bool skipped = false) {
    Function f;
    f.name = std::move(name);
    f.start = start;
    f.end = end;
    f.isRecompiled = recompiled;
    f.isStub = stub;
    f.isSkipped = skipped;
    return f;
}

// The analysed function lives at 0x1000; the others give branch targets an owner.
std::vector<Function> allFunctions() {
    // The ranges overlap, so the order of this list and the flags decide who owns a target. 0x2050
    // lies in both "outer" and "inner", and 0x2084 in both "outer" and a stub. "self" reaches
    // 0x1100, further than the instructions of the rows, so 0x1080 is inside the function yet has
    // no instruction.
    return {makeFunction("self", 0x1000, 0x1100),
            makeFunction("outer", 0x2000, 0x2100),
            makeFunction("inner", 0x2040, 0x2080),
            makeFunction("stub_in_outer", 0x2080, 0x2090, false, true),
            makeFunction("stubbed", 0x3000, 0x3100, false, true),
            makeFunction("skipped", 0x3100, 0x3200, false, false, true),
            makeFunction("entry_3200", 0x3200, 0x3300),
            makeFunction("same_start_first", 0x3400, 0x3500),
            makeFunction("same_start_second", 0x3400, 0x3480)};
}

// The generator is given the address of `sections`, so a section added after construction is still
// seen by the analysis. Use a Fixture in place: in a copy, the generator would still refer to the
// first one's members.
struct Fixture {
    std::vector<Section> sections;
    std::vector<uint8_t> tableBytes;
    Diagnostics diagnostics;
    CodeGenerator generator{{}, &sections};

    // The code section covers 0x1000 up to 0x4000, which holds every function of allFunctions().
    // The tables at 0x8000 and the target 0x9010 lie outside it.
    Fixture() {
        Section text;
        text.name = ".text";
        text.address = 0x1000;
        text.size = 0x3000;
        text.isCode = true;
        sections.push_back(text);
        generator.setDiagnostics(&diagnostics);
    }

    // A read-only data section at `address` holding the given little-endian words.
    void addTable(uint32_t address, const std::vector<uint32_t>& words) {
        // The lowest byte goes first: 0x1030 is stored as 30 10 00 00.
        for (uint32_t w : words)
            for (int b = 0; b < 4; ++b) tableBytes.push_back(uint8_t(w >> (8 * b)));
        Section data;
        data.name = ".rodata";
        data.address = address;
        data.size = uint32_t(tableBytes.size());
        data.isData = data.isReadOnly = true;
        // The section borrows these bytes, so tableBytes must not grow afterwards. Call addTable
        // at most once per Fixture; `size` above also counts the whole buffer.
        data.data = tableBytes.data();
        sections.push_back(data);
    }

    // The function's range is taken from the number of words. With `all` left null, the analysis
    // has no function list in which to find the owner of an outside target.
    FunctionAnalysis analyze(const std::vector<uint32_t>& words, const std::vector<Function>* all = nullptr) {
        const std::vector<Instruction> ins = program(0x1000, words);
        return generator.analyzeFunction(makeFunction("self", 0x1000, 0x1000 + 4 * uint32_t(words.size())), ins, all);
    }
};

struct LabelCase {
    const char* what;
    // The address passed to beq, bne or regimm must match the word's place in this list, 0x1000 +
    // 4 * index, because a branch encodes its target relative to its own address.
    std::vector<uint32_t> words; // at 0x1000
    bool withAllFunctions;
    Set labels, entryPoints, externals;
};

// A return address is the jump's address plus 8 and counts only while it is inside the function. A
// jal at 0x1000 gives 0x1008; one at 0x1004 in a three-word function gives 0x100c, which is
// already the end, so nothing is recorded. A syscall resumes 4 bytes on, under the same limit.
// Backward targets also become entry points, except the function's start, while forward targets
// are only labels.
TEST(FunctionAnalyzer, LabelsEntryPointsAndExternalTargets) {
    // An outside target is reported only if the function list is given, a recompiled function
    // contains it and no function starts there. Thus 0x2040, the start of "inner", gives nothing,
    // while 0x2050 is reported. 0x3490 lies only in the longer of the two functions starting at
    // 0x3400, so picking the shorter one would lose it.
    const std::vector<LabelCase> cases = {
        {"backward branch to the start", {nop(), beq(0, 0, 0x1004, 0x1000), nop()}, false, {0x1000}, {}, {}},
        {"backward branch elsewhere", {nop(), nop(), bne(1, 0, 0x1008, 0x1004), nop()}, false, {0x1004}, {0x1004}, {}},
        {"branch to itself", {nop(), beq(0, 0, 0x1004, 0x1004), nop()}, false, {0x1004}, {0x1004}, {}},
        {"forward branch", {beq(1, 2, 0x1000, 0x100c), nop(), nop(), nop()}, false, {0x100c}, {}, {}},
        {"syscall resumes after itself", {syscall(), nop()}, false, {0x1004}, {0x1004}, {}},
        {"syscall as last instruction", {nop(), syscall()}, false, {}, {}, {}},
        {"jal out: return address", {jal(0x2000), nop(), nop()}, true, {0x1008}, {0x1008}, {}},
        {"jal into itself", {jal(0x100c), nop(), nop(), nop()}, false, {0x1008, 0x100c}, {0x1008}, {}},
        {"jal whose return address is outside", {nop(), jal(0x2000), nop()}, true, {}, {}, {}},
        {"j into the middle of another function", {j(0x2010), nop()}, true, {}, {}, {0x2010}},
        {"same without the function list", {j(0x2010), nop()}, false, {}, {}, {}},
        {"jal into the middle of another function", {jal(0x2010), nop(), nop()}, true, {0x1008}, {0x1008}, {0x2010}},
        {"branch to a nested function's start", {beq(0, 0, 0x1000, 0x2040), nop()}, true, {}, {}, {}},
        {"branch into a nested function", {beq(0, 0, 0x1000, 0x2050), nop()}, true, {}, {}, {0x2050}},
        {"stub inside a function: the function owns it", {j(0x2084), nop()}, true, {}, {}, {0x2084}},
        {"into a stub", {j(0x3010), nop()}, true, {}, {}, {}},
        {"into a skipped function", {j(0x3110), nop()}, true, {}, {}, {}},
        {"into an entry_ function: it owns the target too", {j(0x3210), nop()}, true, {}, {}, {0x3210}},
        {"outside every code section", {j(0x9010), nop()}, true, {}, {}, {}},
        {"equal starts: the first listed owns it", {j(0x3490), nop()}, true, {}, {}, {0x3490}},
        {"into the own function beyond its instructions", {j(0x1080), nop()}, true, {}, {}, {}},
        // Linking branches return to the instruction after their delay slot, like JAL.
        {"bgezal out", {regimm(17, 4, 0x1000, 0x2010), nop(), nop()}, true, {0x1008}, {0x1008}, {0x2010}},
        {"bal inside", {regimm(17, 0, 0x1000, 0x100c), nop(), nop(), nop()}, false, {0x1008, 0x100c}, {0x1008}, {}},
        {"bltzal", {regimm(16, 4, 0x1000, 0x100c), nop(), nop(), nop()}, false, {0x1008, 0x100c}, {0x1008}, {}},
        {"bltzall", {regimm(18, 4, 0x1000, 0x100c), nop(), nop(), nop()}, false, {0x1008, 0x100c}, {0x1008}, {}},
        {"bgezall", {regimm(19, 4, 0x1000, 0x100c), nop(), nop(), nop()}, false, {0x1008, 0x100c}, {0x1008}, {}},
        {"bltz does not link", {regimm(0, 4, 0x1000, 0x100c), nop(), nop(), nop()}, false, {0x100c}, {}, {}},
        {"jr ra is no indirect jump", {nop(), jr(31), nop()}, false, {}, {}, {}},
    };
    const std::vector<Function> all = allFunctions();
    for (const LabelCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new Fixture for each row keeps the promotion counter checked below at zero from the
        // start.
        Fixture fx;
        const FunctionAnalysis a = fx.analyze(c.words, c.withAllFunctions ? &all : nullptr);
        EXPECT_EQ(sorted(a.labels), c.labels);
        EXPECT_EQ(sorted(a.entryPoints), c.entryPoints);
        EXPECT_EQ(sorted(a.externalEntryTargets), c.externals);
        // No row has an indirect jump other than the return through $ra, so nothing may be
        // promoted or treated as a table.
        EXPECT_TRUE(a.fallbackEntryPoints.empty());
        EXPECT_TRUE(a.jumpTableTargets.empty());
        EXPECT_EQ(fx.diagnostics.counters().indirectFallbackPromotions, 0u);
    }
}

// switch (a0) over `count` cases, shaped as a non-PIC compiler writes it:
//   sltiu at, a0, count; beqz at, default; lui v0, hi; <low v0>; sll v1, a0, 2; addu v1, v1, v0;
//   lw t9, offset(v1); jr t9; nop; then ten nops that the table entries point at.
std::vector<uint32_t> switchWords(uint32_t count, uint32_t hi, uint32_t lowWord, uint32_t offset) {
    // Word 1 is the bounds check, whose target 0x1048 is word 18. Word 5 shifts the index left by
    // 2 because a table entry is 4 bytes wide. The filler brings the function to 20 words, so it
    // ends at 0x1050.
    std::vector<uint32_t> w = {sltiu(1, 4, count), beq(1, 0, 0x1004, 0x1048), nop(), lui(2, hi), lowWord,
                               sll(3, 4, 2),       addu(3, 3, 2),             lw(25, offset, 3), jr(25), nop()};
    while (w.size() < 20) w.push_back(nop());
    return w; // jr at 0x1020, cases from 0x1028 to 0x104c
}

TEST(FunctionAnalyzer, RecoversJumpTableFromTheImage) {
    struct Row {
        const char* what;
        uint32_t hi, lowWord, offset;
    };
    // Every form below computes the table address 0x8000.
    const std::vector<Row> rows = {
        {"ori low part", 0, ori(2, 2, 0x8000), 0},
        {"addiu low part is sign-extended", 1, addiu(2, 2, 0x8000), 0},
        {"negative load offset", 0, ori(2, 2, 0x8004), 0xFFFC},
    };
    const std::vector<Function> all = allFunctions();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Fixture fx;
        fx.addTable(0x8000, {0x1030, 0x1028, 0x1030, 0x2010, 0x1044});
        const FunctionAnalysis a = fx.analyze(switchWords(5, r.hi, r.lowWord, r.offset), &all);
        // Stops here if the jump was not resolved, since at() below would throw on a missing key.
        ASSERT_EQ(a.jumpTableTargets.count(0x1020), 1u);
        // Targets from the image keep the order of first appearance, and the second 0x1030 is
        // dropped. 0x2010 is outside the function, so it goes to the external targets instead.
        EXPECT_EQ(a.jumpTableTargets.at(0x1020), (std::vector<uint32_t>{0x1030, 0x1028, 0x1044}));
        // 0x1048 is not in the table; it comes from the branch to the default case.
        EXPECT_EQ(sorted(a.labels), (Set{0x1028, 0x1030, 0x1044, 0x1048}));
        EXPECT_EQ(sorted(a.externalEntryTargets), Set{0x2010});
        EXPECT_TRUE(a.fallbackEntryPoints.empty());
        EXPECT_TRUE(fx.diagnostics.events().empty());
    }
}

TEST(FunctionAnalyzer, UnreadableTablesPromoteTheFunction) {
    struct Row {
        const char* what;
        uint32_t count;
        uint32_t tableWords;
        bool resolved;
    };
    // Five entries need 20 bytes, but the section of the first row holds 16. The row with 1001 has
    // all its words in the image, so only the limit on the bound can reject it.
    const std::vector<Row> rows = {
        {"table crosses the end of its section", 5, 4, false},
        {"bound of zero", 0, 4, false},
        {"bound above 1000", 1001, 1001, false},
        {"bound of exactly 1000", 1000, 1000, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Fixture fx;
        fx.addTable(0x8000, std::vector<uint32_t>(r.tableWords, 0x1028));
        const FunctionAnalysis a = fx.analyze(switchWords(r.count, 0, ori(2, 2, 0x8000), 0));
        const auto events = fx.diagnostics.events();
        if (r.resolved) {
            // All 1000 entries are 0x1028, so they collapse into one target.
            EXPECT_EQ(a.jumpTableTargets.at(0x1020), std::vector<uint32_t>{0x1028});
            EXPECT_TRUE(events.empty());
            continue;
        }
        EXPECT_TRUE(a.jumpTableTargets.empty());
        // Promotion makes every instruction address an entry, 0x1000 to 0x104c in steps of 4,
        // which is 20 addresses.
        Set every;
        for (uint32_t x = 0x1000; x < 0x1050; x += 4) every.insert(x);
        EXPECT_EQ(sorted(a.fallbackEntryPoints), every);
        EXPECT_EQ(sorted(a.labels), every);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].category, "control-flow");
        EXPECT_EQ(events[0].severity, DiagnosticSeverity::Warning);
        EXPECT_EQ(events[0].message, "unresolved JR/JALR at 0x1020; promoted 20 fallback entries");
        EXPECT_EQ(events[0].functionName, "self");
        EXPECT_EQ(events[0].address, 0x1020u);
        // This counter goes up once per promoted function, the next one by the number of
        // addresses.
        EXPECT_EQ(fx.diagnostics.counters().indirectFallbackPromotions, 1u);
        EXPECT_EQ(fx.diagnostics.counters().fallbackEntries, 20u);
    }
}

TEST(FunctionAnalyzer, ConfiguredTablesComeFirstButOnlyThroughTheComputedAddress) {
    const std::vector<Function> all = allFunctions();
    {
        SCOPED_TRACE("configured targets inside: the image is not needed");
        // No table is added to the image, so the targets can only come from the configuration.
        Fixture fx;
        fx.generator.setJumpTables({{0x8000, 2, {{0, 0x1044}, {1, 0x1028}, {2, 0x2010}}}});
        const FunctionAnalysis a = fx.analyze(switchWords(5, 0, ori(2, 2, 0x8000), 0), &all);
        // Configured targets come out in ascending order, unlike those read from the image.
        EXPECT_EQ(a.jumpTableTargets.at(0x1020), (std::vector<uint32_t>{0x1028, 0x1044}));
        EXPECT_EQ(sorted(a.externalEntryTargets), Set{0x2010});
        EXPECT_TRUE(fx.diagnostics.events().empty());
    }
    {
        SCOPED_TRACE("configured targets all outside: the image is read");
        Fixture fx;
        fx.addTable(0x8000, {0x102c, 0x102c, 0x102c, 0x102c, 0x102c});
        fx.generator.setJumpTables({{0x8000, 2, {{0, 0x2010}}}});
        const FunctionAnalysis a = fx.analyze(switchWords(5, 0, ori(2, 2, 0x8000), 0), &all);
        EXPECT_EQ(a.jumpTableTargets.at(0x1020), std::vector<uint32_t>{0x102c});
        // The image holds only 0x102c, so this external target shows that the configured entry
        // still counts after the fallback to the image.
        EXPECT_EQ(sorted(a.externalEntryTargets), Set{0x2010});
    }
    {
        SCOPED_TRACE("no table load: a configured table does not help");
        Fixture fx;
        fx.generator.setJumpTables({{0x8000, 2, {{0, 0x1008}}}});
        // $v0 holds 0x8000, the address of the configured table, but the code jumps to it directly
        // instead of loading an entry. All four instructions are therefore promoted.
        const FunctionAnalysis a = fx.analyze({lui(2, 0), ori(2, 2, 0x8000), jr(2), nop()});
        EXPECT_TRUE(a.jumpTableTargets.empty());
        EXPECT_EQ(a.fallbackEntryPoints.size(), 4u);
    }
}

// The switch at 0x1020 resolves on its own, but the two other jumps do not, so the whole function
// is promoted and the message names all three. The 20 switch words plus the return and its nop
// make 22 entries.
TEST(FunctionAnalyzer, OneUnresolvedJumpPromotesAndListsEveryIndirectJump) {
    Fixture fx;
    fx.addTable(0x8000, {0x1028, 0x102c, 0x1030, 0x1034, 0x1038});
    std::vector<uint32_t> w = switchWords(5, 0, ori(2, 2, 0x8000), 0);
    w[12] = jalr(31, 8); // at 0x1030, nothing loads $t0 from a table
    w[14] = jr(24);      // at 0x1038
    w.push_back(jr(31)); // returns are never listed
    w.push_back(nop());
    const FunctionAnalysis a = fx.analyze(w);
    const auto events = fx.diagnostics.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].message, "unresolved JR/JALR at 0x1020 0x1030 0x1038; promoted 22 fallback entries");
    EXPECT_EQ(a.jumpTableTargets.size(), 1u); // the resolved one keeps its switch
    EXPECT_EQ(a.fallbackEntryPoints.size(), 22u);
    // 0x1030 + 8. Promoted addresses stay in fallbackEntryPoints and do not leak into this set.
    EXPECT_EQ(sorted(a.entryPoints), Set{0x1038}); // JALR's return address
}

// The jump is the function's only word, so the analysis must also cope with a delay slot that is
// not in the list.
TEST(FunctionAnalyzer, PromotionReportsOneFallbackEntryInTheSingular) {
    Fixture fx;
    const Function f = makeFunction("lonely", 0x1000, 0x1004);
    fx.generator.analyzeFunction(f, program(0x1000, {jr(4)}), nullptr);
    EXPECT_EQ(fx.diagnostics.events().at(0).message, "unresolved JR/JALR at 0x1000; promoted 1 fallback entry");
}

// setDiagnostics is never called here. Promotion has to work without a sink and still return its
// entries.
TEST(FunctionAnalyzer, WithoutDiagnosticsPromotionIsSilent) {
    std::vector<Section> sections;
    CodeGenerator generator({}, &sections);
    const FunctionAnalysis a =
        generator.analyzeFunction(makeFunction("f", 0x1000, 0x1008), program(0x1000, {jr(4), nop()}), nullptr);
    EXPECT_EQ(sorted(a.fallbackEntryPoints), (Set{0x1000, 0x1004}));
}

TEST(CodeGeneratorTables, SetJumpTablesMergesTablesAtOneAddress) {
    std::vector<Section> sections;
    CodeGenerator generator({}, &sections);
    // The two tables at 0x100 are joined by target; the indices 0, 1, 7 and 8 are not kept. 0x30,
    // 0x10 and 0x10, 0x20 become 0x10, 0x20, 0x30, sorted and without the duplicate.
    generator.setJumpTables({{0x100, 4, {{0, 0x30}, {1, 0x10}}}, {0x200, 4, {{0, 0x5}}}, {0x100, 5, {{7, 0x10}, {8, 0x20}}}});
    EXPECT_EQ(generator.getJumpTables().at(0x100), (std::vector<uint32_t>{0x10, 0x20, 0x30}));
    EXPECT_EQ(generator.getJumpTables().at(0x200), std::vector<uint32_t>{0x5});
    // Each call replaces the previous tables, so an empty list clears them.
    generator.setJumpTables({});
    EXPECT_TRUE(generator.getJumpTables().empty());

    // Resume addresses are sorted and freed of duplicates in the same way.
    generator.setResumeEntryPoints({{0x1000, {0x1010, 0x1008, 0x1010}}});
    EXPECT_EQ(generator.getResumeEntryPoints().at(0x1000), (std::vector<uint32_t>{0x1008, 0x1010}));
}

} // namespace
