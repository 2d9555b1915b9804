/*
 * Checks the two steps that deal with configured entry addresses. An address where an existing
 * function has a decoded instruction is recorded as a resume point of that function; one left over
 * in executable code becomes a function of its own, named entry_ plus the hex address. The tests
 * build functions, instruction lists and sections in memory, and the second step takes its decoder
 * as a callback, so a lambda can stand in for decoding, log its calls and refuse a chosen address.
 */
#include "frontend/entry_points.h"

#include <gtest/gtest.h>

#include <map>

using namespace quomp;

namespace {

Function fn(std::string name, uint32_t start, uint32_t end, bool stub = false) {
    Function f;
    f.name = std::move(name);
    f.start = start;
    f.end = end;
    f.isRecompiled = !stub;
    f.isStub = stub;
    return f;
}

// The end is exclusive and the step is four bytes, so words(0x1000, 0x1030) finishes with the
// instruction at 0x102c. The address is the one field filled in.
std::vector<Instruction> words(uint32_t start, uint32_t end) {
    std::vector<Instruction> list;
    for (uint32_t a = start; a < end; a += 4) {
        Instruction in;
        in.address = a;
        list.push_back(in);
    }
    return list;
}

Section section(std::string name, uint32_t address, uint32_t size, bool code) {
    Section s;
    s.name = std::move(name);
    s.address = address;
    s.size = size;
    s.isCode = code;
    s.isData = !code;
    return s;
}

TEST(EntryPoints, EntryFunctionNames) {
    EXPECT_TRUE(isEntryFunctionName("entry_"));
    EXPECT_TRUE(isEntryFunctionName("entry_1000"));
    EXPECT_FALSE(isEntryFunctionName("entry"));
    EXPECT_FALSE(isEntryFunctionName("Entry_1000"));
    EXPECT_FALSE(isEntryFunctionName("my_entry_1000"));
}

TEST(EntryPoints, OwnersAreTheInnermostDecodedFunction) {
    const std::vector<Function> functions = {fn("outer", 0x1000, 0x1100), fn("inner", 0x1040, 0x1080),
                                             fn("twin_first", 0x1200, 0x1240), fn("twin_second", 0x1200, 0x1240),
                                             fn("stubbed", 0x1300, 0x1340, true), fn("entry_1400", 0x1400, 0x1440),
                                             fn("short_decode", 0x1500, 0x1540)};
    // Ownership needs a decoded instruction at the exact address, not just a range that covers it:
    // short_decode spans up to 0x1540, but its list stops before 0x1520, so 0x1530 has no owner.
    DecodedFunctions decoded = {{0x1000, words(0x1000, 0x1100)}, {0x1040, words(0x1040, 0x1080)},
                                {0x1200, words(0x1200, 0x1240)}, {0x1300, words(0x1300, 0x1340)},
                                {0x1400, words(0x1400, 0x1440)}, {0x1500, words(0x1500, 0x1520)}};
    struct Row {
        uint32_t x;
        const char* owner; // null: none
    };
    // 0x1050 lies in both outer and inner and goes to the narrower one, while 0x1090 is past
    // inner's end and falls back to outer. The twins share one range, so the one listed first
    // wins. 0x1310 is decoded but belongs to a stub, and 0x1012 falls between two instruction
    // words.
    const std::vector<Row> rows = {{0x1010, "outer"},      {0x1050, "inner"},      {0x1040, "inner"},
                                   {0x1090, "outer"},      {0x1210, "twin_first"}, {0x1310, nullptr},
                                   {0x1410, "entry_1400"}, {0x1530, nullptr},      {0x1012, nullptr}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.x);
        const Function* owner = findEntryOwner(functions, decoded, r.x);
        if (!r.owner) {
            EXPECT_EQ(owner, nullptr);
        } else {
            ASSERT_NE(owner, nullptr);
            EXPECT_EQ(owner->name, r.owner);
        }
    }
}

// Configured addresses inside a function, at a function start, in a gap between functions, in
// a gap that ends at another candidate, at a candidate that does not decode and in data.
TEST(EntryPoints, AssignsOwnersThenSynthesizesStandaloneFunctions) {
    // The range of first runs to 0x1040 but its decoded words stop at 0x1030, which leaves 0x1034
    // inside a function yet without an owner.
    std::vector<Function> functions = {fn("first", 0x1000, 0x1040), fn("second", 0x1100, 0x1140),
                                       fn("manual_initializer_x", 0x0F00, 0x0F00, true)};
    DecodedFunctions decoded = {{0x1000, words(0x1000, 0x1030)}, {0x1100, words(0x1100, 0x1140)}};
    const std::vector<Section> sections = {section(".text", 0x1000, 0x300, true), section(".data", 0x2000, 0x100, false)};
    const std::unordered_set<uint32_t> candidates = {0x1010, 0x1000, 0x1104, 0x1034, 0x1060,
                                                     0x1070, 0x10c0, 0x2010, 0x1200};

    ResumeEntryPoints resume;
    // 0x1010 and 0x1104 are the two that count; 0x1000 is already the start of first and gets no
    // resume point.
    EXPECT_EQ(assignEntriesToOwners(functions, decoded, candidates, resume), 2u);
    EXPECT_EQ(resume, (ResumeEntryPoints{{0x1000, {0x1010}}, {0x1100, {0x1104}}}));
    EXPECT_EQ(assignEntriesToOwners(functions, decoded, candidates, resume), 0u); // never twice

    // Six seeds remain. 0x2010 is in data and is not tried, and 0x10c0 fails to decode, which
    // gives five decode calls and four new functions.
    std::unordered_set<uint32_t> seeds;
    for (uint32_t x : candidates)
        if (x != 0x1000 && x != 0x1010 && x != 0x1104) seeds.insert(x);
    std::vector<uint32_t> decodeCalls;
    auto decode = [&](Function& f) {
        decodeCalls.push_back(f.start);
        if (f.start == 0x10c0) return false;
        const uint32_t end = f.start == 0x1200 ? 0x1220 : f.end; // decoding may stop early
        decoded[f.start] = words(f.start, end);
        f.end = end;
        return true;
    };
    EXPECT_EQ(synthesizeEntryFunctions(functions, sections, decode, seeds), 4u);
    // The seeds come from an unordered set, so this also pins decoding to ascending address order.
    EXPECT_EQ(decodeCalls, (std::vector<uint32_t>{0x1034, 0x1060, 0x1070, 0x10c0, 0x1200}));

    std::vector<std::tuple<std::string, uint32_t, uint32_t>> got;
    for (const Function& f : functions) {
        got.emplace_back(f.name, f.start, f.end);
        if (isEntryFunctionName(f.name)) {
            EXPECT_TRUE(f.isRecompiled && !f.isStub && !f.isSkipped);
            EXPECT_EQ(decoded.count(f.start), 1u);
        }
    }
    // The list comes back sorted by start, which moves the zero-length stub from last to first.
    const std::vector<std::tuple<std::string, uint32_t, uint32_t>> expected = {
        {"manual_initializer_x", 0x0F00, 0x0F00},
        {"first", 0x1000, 0x1040},
        {"entry_1034", 0x1034, 0x1060}, // no instruction of "first" there, so it stands alone
        {"entry_1060", 0x1060, 0x1070},
        {"entry_1070", 0x1070, 0x10c0}, // stops at the candidate that failed to decode
        {"second", 0x1100, 0x1140},
        {"entry_1200", 0x1200, 0x1220}, // the end that decoding left
    };
    EXPECT_EQ(got, expected);
}

TEST(EntryPoints, SynthesisWithoutUsableSeedsKeepsTheList) {
    // b stands before a although its address is higher, so an unwanted sort would show in the name
    // checks below.
    std::vector<Function> functions = {fn("b", 0x1100, 0x1140), fn("a", 0x1000, 0x1040)};
    const std::vector<Section> sections = {section(".text", 0x1000, 0x200, true), section(".data", 0x2000, 0x100, false)};
    bool called = false;
    auto decode = [&](Function&) { return called = true; };
    // One seed is in data, one is outside both sections and one is already the start of b, so none
    // of them reaches the decoder.
    EXPECT_EQ(synthesizeEntryFunctions(functions, sections, decode, {0x2010, 0x9000, 0x1100}), 0u);
    EXPECT_FALSE(called);
    EXPECT_EQ(functions[0].name, "b"); // order untouched when nothing is added

    auto failing = [](Function&) { return false; };
    // 0x1050 is a usable gap address; here it is the failed decode that must leave the list as it
    // was.
    EXPECT_EQ(synthesizeEntryFunctions(functions, sections, failing, {0x1050}), 0u);
    EXPECT_EQ(functions.size(), 2u);
    EXPECT_EQ(functions[0].name, "b");
}

} // namespace
