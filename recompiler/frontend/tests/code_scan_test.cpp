// The code scan: register tracking, the prologue test and pointer loads on hand-made words; the
// whole scan on hand-written cases and on stripped compiler output, checked against nm and
// objdump of the unstripped file.
#include "elf_test_support.h"

#include "code_scan.h"
#include "diagnostics.h"
#include "elf_parser.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <map>
#include <regex>
#include <set>

using namespace quomp;
using namespace elftest;

namespace {

// ---- encoders ----
constexpr uint32_t R(uint32_t rs, uint32_t rt, uint32_t rd, uint32_t sa, uint32_t fn) {
    // Leaves the opcode at 0, so another opcode can be ORed in, as the mmi case does. The fields
    // are not masked; an oversized value would spill into its neighbour.
    return rs << 21 | rt << 16 | rd << 11 | sa << 6 | fn;
}
// The mask lets callers write negative immediates as 16-bit values, such as 0xFFE0 for -32.
constexpr uint32_t I(uint32_t op, uint32_t rs, uint32_t rt, uint32_t imm) { return op << 26 | rs << 21 | rt << 16 | (imm & 0xFFFF); }
constexpr uint32_t bit(uint32_t reg) { return 1u << reg; }

constexpr uint32_t kZero = 0, kAt = 1, kV0 = 2, kA0 = 4, kA1 = 5, kT0 = 8, kT1 = 9, kS0 = 16, kSp = 29, kRa = 31;
constexpr uint32_t kNop = 0;
constexpr uint32_t kJrRa = R(kRa, 0, 0, 0, 8);
constexpr uint32_t kLui = I(15, 0, kT0, 0x1234);
// addu $v0, $a0, $a1 serves as a word that is neither a LUI nor part of a prologue.
constexpr uint32_t kAddu = R(kA0, kA1, kV0, 0, 0x21);
constexpr uint32_t kAllocate = I(9, kSp, kSp, 0xFFE0); // addiu $sp, $sp, -32
constexpr uint32_t kSaveRa = I(43, kSp, kRa, 0x1C);    // sw $ra, 28($sp)
constexpr uint32_t kLoopForever = I(4, 0, 0, 0xFFFF);  // b .
// The 26-bit field drops the top four address bits, so a target must lie in the same 256 MB region
// as the jump's delay slot.
uint32_t jump(uint32_t address) { return 2u << 26 | ((address >> 2) & 0x3FFFFFF); }
uint32_t jal(uint32_t address) { return 3u << 26 | ((address >> 2) & 0x3FFFFFF); }

// The nop count fixes where the tail lands: padded({}, 7, {x}) makes x the eighth word.
std::vector<uint32_t> padded(std::vector<uint32_t> words, size_t nops, std::vector<uint32_t> tail) {
    words.insert(words.end(), nops, kNop);
    words.insert(words.end(), tail.begin(), tail.end());
    return words;
}

// Lays words out little-endian, as guest memory holds them. Sections built from it point into this
// vector, so it has to outlive them.
struct Bytes {
    std::vector<uint8_t> bytes;
    explicit Bytes(const std::vector<uint32_t>& words) {
        for (uint32_t w : words)
            for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(w >> (8 * i)));
    }
};

// With bytes, the size comes from them and the size argument is ignored. Without bytes, data is
// null and the argument gives the size, which models a section that occupies addresses but has no
// contents.
Section section(const std::string& name, uint32_t address, const Bytes* bytes, bool code, uint32_t size = 0) {
    Section s;
    s.name = name;
    s.address = address;
    s.size = bytes ? static_cast<uint32_t>(bytes->bytes.size()) : size;
    s.isCode = code;
    s.isData = !code;
    s.data = bytes ? bytes->bytes.data() : nullptr;
    return s;
}

// A set drops order and duplicates, so comparisons made through it check only which addresses were
// found.
std::set<uint32_t> starts(const std::vector<Function>& functions) {
    std::set<uint32_t> out;
    for (const auto& f : functions) out.insert(f.start);
    return out;
}

// name -> address of the text symbols nm lists (sized functions only when `sizedOnly`).
std::map<std::string, uint32_t> nmText(const std::string& path, bool sizedOnly) {
    std::map<std::string, uint32_t> out;
    for (const auto& line : lines(run("mipsel-linux-gnu-nm -S " + path))) {
        auto t = tokens(line);
        // With -S, a sized symbol prints address, size, type and name, an unsized one only three
        // fields. T marks a global and t a local text symbol; when a name occurs twice, the later
        // line wins.
        if (t.size() == 4 && (t[2] == "T" || t[2] == "t")) out[t[3]] = std::stoul(t[0], nullptr, 16);
        if (!sizedOnly && t.size() == 3 && (t[1] == "T" || t[1] == "t")) out[t[2]] = std::stoul(t[0], nullptr, 16);
    }
    return out;
}

} // namespace

// Bit n of the mask says that register n holds the tracked value. The function takes one
// instruction and the mask before it and returns the mask after it.
TEST(CodeScan, TrackRegisterMoveFollowsCopiesAndDropsOverwrites) {
    struct Case {
        const char* what;
        uint32_t word, mask, expected;
    };
    // A word that writes a register sets its bit when it copies a tracked register and clears it
    // otherwise. Copying $a0 to $t0 turns {$a0} into {$a0, $t0}; adding $a1 to $a0 into $t0 turns
    // {$a0, $t0} into {$a0}. Copies come in several spellings: an add or OR with $zero, a shift by
    // 0, or an immediate of 0. The nop case sets bit 0 as well, since a nop encodes as a shift of
    // $zero into itself and must leave that bit alone.
    const Case cases[] = {
        {"addu copy", R(kA0, kZero, kT0, 0, 0x21), bit(kA0), bit(kA0) | bit(kT0)},
        {"or copy, source in rt", R(kZero, kA0, kT0, 0, 0x25), bit(kA0), bit(kA0) | bit(kT0)},
        {"daddu copy", R(kA0, kZero, kT0, 0, 0x2D), bit(kA0), bit(kA0) | bit(kT0)},
        {"addu of two registers overwrites", R(kA0, kA1, kT0, 0, 0x21), bit(kA0) | bit(kT0), bit(kA0)},
        {"copy of an untracked register overwrites", R(kA1, kZero, kT0, 0, 0x21), bit(kA0) | bit(kT0), bit(kA0)},
        {"sll by 0 copies", R(0, kA0, kT0, 0, 0), bit(kA0), bit(kA0) | bit(kT0)},
        {"sll by 2 overwrites", R(0, kA0, kT0, 2, 0), bit(kA0) | bit(kT0), bit(kA0)},
        {"nop changes nothing", kNop, bit(kA0) | 1u, bit(kA0) | 1u},
        {"addiu of 0 copies", I(9, kA0, kT0, 0), bit(kA0), bit(kA0) | bit(kT0)},
        {"ori of 0 copies", I(13, kA0, kT0, 0), bit(kA0), bit(kA0) | bit(kT0)},
        {"daddiu of 0 copies", I(25, kA0, kT0, 0), bit(kA0), bit(kA0) | bit(kT0)},
        {"addiu of 4 overwrites", I(9, kA0, kT0, 4), bit(kA0) | bit(kT0), bit(kA0)},
        {"copy onto itself keeps it", R(kA0, kZero, kA0, 0, 0x21), bit(kA0), bit(kA0)},
        {"write to $zero copies nothing", R(kA0, kZero, kZero, 0, 0x21), bit(kA0), bit(kA0)},
        {"lw overwrites rt", I(35, kSp, kA0, 0), bit(kA0) | bit(kS0), bit(kS0)},
        {"lui overwrites rt", I(15, 0, kA0, 0x10), bit(kA0), 0},
        {"lq overwrites rt", I(30, kSp, kA0, 0), bit(kA0), 0},
        {"sw keeps rt", I(43, kSp, kA0, 0), bit(kA0), bit(kA0)},
        {"sq keeps rt", I(31, kSp, kA0, 0), bit(kA0), bit(kA0)},
        {"jal drops $ra", jal(0x1000), bit(kRa) | bit(kA0), bit(kA0)},
        {"mmi overwrites rd", 28u << 26 | R(kA1, kA1, kA0, 0, 0x08), bit(kA0), 0},
        {"beq writes nothing", I(4, kA0, kT0, 3), bit(kA0) | bit(kT0), bit(kA0) | bit(kT0)},
        {"mult writes no general register", R(kA0, kA1, 0, 0, 0x18), bit(kA0), bit(kA0)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(trackRegisterMove(c.word, c.mask), c.expected) << c.what << fmt::format(" {:08x}", c.word);
}

// Pins how far into a candidate each kind of evidence may lie. The cases sit on both sides of a
// limit, one word apart, so a window that grows or shrinks by one fails here.
TEST(CodeScan, LikelyFunctionStartWindows) {
    struct Case {
        const char* what;
        std::vector<uint32_t> words;
        // The first flag lets a return or jump near the start count as evidence, the second lets a
        // path that reaches a return further on count, and the third narrows the window for a
        // jump. Stack allocations and $ra saves count with all three off.
        bool allowReturnOrJump, allowReachesReturn, shortJumpWindow, expected;
    };
    const uint32_t base = 0x1000;
    // A stack allocation counts within the first four words, or up to the twelfth when only LUIs
    // stand before it. A save of $ra relative to $sp counts up to the eighth word. In the branch
    // case, BEQ at word 0 with immediate 14 leads to byte 4 + 56 = 60, which is word 15: three
    // words and twelve nops put the return exactly there. The fall-through meets a branch to
    // itself, so only the taken path can find the return.
    const Case cases[] = {
        {"stack allocation first", {kAllocate, kNop}, false, false, false, true},
        {"stack release is no allocation", {I(9, kSp, kSp, 0x20), kNop}, false, false, false, false},
        {"daddiu allocation as the fourth word", padded({}, 3, {I(25, kSp, kSp, 0xFFF0)}), false, false, false, true},
        {"allocation fifth behind four LUIs", {kLui, kLui, kLui, kLui, kAllocate}, false, false, false, true},
        {"allocation fifth behind other words", {kLui, kLui, kLui, kAddu, kAllocate}, false, false, false, false},
        {"allocation twelfth behind LUIs only", padded({}, 0, {kLui, kLui, kLui, kLui, kLui, kLui, kLui, kLui, kLui,
                                                              kLui, kLui, kAllocate}),
         false, false, false, true},
        {"allocation thirteenth is not looked at", padded({}, 0, {kLui, kLui, kLui, kLui, kLui, kLui, kLui, kLui,
                                                                 kLui, kLui, kLui, kLui, kAllocate}),
         false, false, false, false},
        {"$ra saved as the eighth word", padded({}, 7, {kSaveRa}), false, false, false, true},
        {"$ra saved as the ninth word", padded({}, 8, {kSaveRa}), false, false, false, false},
        {"$ra saved by sq", {I(31, kSp, kRa, 0)}, false, false, false, true},
        {"$ra saved by sd", {I(63, kSp, kRa, 0)}, false, false, false, true},
        {"$ra saved elsewhere", {I(43, kA0, kRa, 0)}, false, false, false, false},
        {"leaf return not allowed", {kJrRa, kNop}, false, false, false, false},
        {"leaf return allowed", {kJrRa, kNop}, true, false, false, true},
        {"return as the ninth word", padded({}, 8, {kJrRa, kNop}), true, false, false, false},
        {"return beyond the window, path allowed", padded({}, 8, {kJrRa, kNop}), true, true, false, true},
        {"jump as the fourth word, short window", padded({}, 3, {jump(base)}), true, false, true, true},
        {"jump as the fifth word, short window", padded({}, 4, {jump(base)}), true, false, true, false},
        {"jump as the fifth word, long window", padded({}, 4, {jump(base)}), true, false, false, true},
        {"jump as the ninth word", padded({}, 8, {jump(base + 0x100)}), true, false, false, false},
        // beq $a0, $zero to word 15 (a return); the fall-through loops forever.
        {"return reached through a branch", padded({I(4, kA0, kZero, 14), kNop, kLoopForever}, 12, {kJrRa, kNop}),
         true, true, false, true},
        {"the same without paths", padded({I(4, kA0, kZero, 14), kNop, kLoopForever}, 12, {kJrRa, kNop}), true, false,
         false, false},
        {"return reached past a call", padded({jal(base + 0x800), kNop}, 11, {kJrRa, kNop}), true, true, false, true},
        {"no path returns", padded({kLoopForever}, 15, {}), true, true, false, false},
        {"a jump out of the section ends the path", padded({}, 8, {jump(0x900000), kNop}), true, true, false, false},
    };
    for (const auto& c : cases) {
        // Named rather than temporary, because the section keeps a pointer into it during the
        // call.
        Bytes bytes(c.words);
        // The section ends with the case's last word, so several cases also have windows that
        // reach past the end of the code.
        const std::vector<Section> sections{section(".text", base, &bytes, true)};
        EXPECT_EQ(isLikelyFunctionStart(sections, base, c.allowReturnOrJump, c.allowReachesReturn, c.shortJumpWindow),
                  c.expected)
            << c.what;
    }

    // The same allocation words go into a data and a code section, so a differing answer can come
    // only from the kind of section or the address.
    Bytes allocate({kAllocate, kAllocate});
    const std::vector<Section> sections{section(".data", base, &allocate, false),
                                        section(".text", 0x2000, &allocate, true),
                                        section(".textbss", 0x3000, nullptr, true, 0x100)};
    // The second word of .text is also its last, so one matching word is enough even where the
    // window is cut short.
    EXPECT_TRUE(isLikelyFunctionStart(sections, 0x2004, false, false, false));
    // The refusals below pass all flags as true, so that even the most permissive mode has to
    // reject these addresses.
    EXPECT_FALSE(isLikelyFunctionStart(sections, 0x2002, true, true, true)) << "unaligned";
    EXPECT_FALSE(isLikelyFunctionStart(sections, base, true, true, true)) << "in data only";
    EXPECT_FALSE(isLikelyFunctionStart(sections, 0x3000, true, true, true)) << "code without bytes";
}

// Checks a load whose base register holds a known upper half: the word it reads must come from
// initialised data and be a plausible function start in code.
TEST(CodeScan, PointerLoadsResolveOnlyCodeStartsFromInitialisedData) {
    const uint32_t code = 0x1000, data = 0x2000;
    // Word 1 is the delay slot of the return, so 0x1004 cannot start a function, whereas 0x1008
    // can.
    Bytes text({kJrRa, kNop, kAllocate, kNop});
    // In order: a function start, a delay slot, an unaligned address (0x100A), an address outside
    // code, and the first word of code, which has no branch before it.
    Bytes values({code + 8, code + 4, code + 10, 0x5000, code});
    // Seven words over the same addresses as .data, which has five. Only offsets 0x14 and 0x18 are
    // covered by the segment alone.
    Bytes segment({code + 12, code + 12, code + 12, code + 12, code + 12, code + 12, code + 12});
    // Holds a valid function start on purpose: if the load were resolved from .bss, the case would
    // succeed and the test would fail.
    Bytes zeroed({code + 8, code + 8});
    // The segment stands ahead of .data, so taking the first section that holds the address would
    // read 0x100C instead of the expected 0x1008.
    std::vector<Section> sections{section("LOAD2", data, &segment, false), section(".text", code, &text, true),
                                  section(".data", data, &values, false), section(".bss", 0x3000, &zeroed, false)};
    // Relies on .bss being the last section in the list above.
    sections.back().isBss = true; // bytes a damaged reader might hand out must still not count
    const uint32_t t0 = bit(kT0);
    struct Case {
        const char* what;
        // The mask names the registers that hold the upper value. Loaded is the word read from
        // data, and destination the register the load writes.
        uint32_t word, upper, mask;
        bool resolves;
        uint32_t loaded, destination;
    };
    // The negative offset case computes 0x2010 - 16 = 0x2000 and reads the same word as offset 0.
    // Offset 0x18 gives 0x2018, past the 20 bytes of .data, so the segment supplies 0x100C. A load
    // into $zero is refused because the value is discarded.
    const Case cases[] = {
        {"lw of a function start", I(35, kT0, kT1, 0), data, t0, true, code + 8, kT1},
        {"lwu of a function start", I(39, kT0, kV0, 0), data, t0, true, code + 8, kV0},
        {"negative offset", I(35, kT0, kT1, 0xFFF0), data + 0x10, t0, true, code + 8, kT1},
        {"base register not tracked", I(35, kA0, kT1, 0), data, t0, false, 0, 0},
        {"into $zero", I(35, kT0, kZero, 0), data, t0, false, 0, 0},
        {"a delay slot", I(35, kT0, kT1, 4), data, t0, false, 0, 0},
        {"unaligned value", I(35, kT0, kT1, 8), data, t0, false, 0, 0},
        {"value outside code", I(35, kT0, kT1, 12), data, t0, false, 0, 0},
        {"first word of code is no delay slot", I(35, kT0, kT1, 16), data, t0, true, code, kT1},
        {"segment piece only where no section holds the word", I(35, kT0, kT1, 0x18), data, t0, true, code + 12, kT1},
        {"zeroed data", I(35, kT0, kT1, 0), 0x3000, t0, false, 0, 0},
        {"no section at all", I(35, kT0, kT1, 0), 0x7000, t0, false, 0, 0},
        {"a store is no load", I(43, kT0, kT1, 0), data, t0, false, 0, 0},
        {"lb is no pointer load", I(32, kT0, kT1, 0), data, t0, false, 0, 0},
    };
    for (const auto& c : cases) {
        uint32_t loaded = 0, destination = 0;
        EXPECT_EQ(resolvePointerLoad(sections, c.word, c.upper, c.mask, loaded, destination), c.resolves) << c.what;
        // The outputs are compared only on success; the test demands nothing of them after a
        // refusal.
        if (c.resolves) {
            EXPECT_EQ(loaded, c.loaded) << c.what;
            EXPECT_EQ(destination, c.destination) << c.what;
        }
    }
}

// The expectation is carried by the fixture's own symbol names, so a new case needs a label with
// the right prefix and an adjusted count below.
TEST(CodeScan, HandWrittenCasesFindExactlyTheMarkedStarts) {
    const std::string path = fixture("discovery_scan_rules.elf");
    ElfParser parser(path);
    ASSERT_TRUE(parser.parse());
    std::set<uint32_t> expected;
    std::vector<uint32_t> missed;
    // Unsized symbols are included here, so a bare assembler label is enough to mark a case.
    for (const auto& [name, address] : nmText(path, false)) {
        if (name == "_start" || name.starts_with("found_")) expected.insert(address);
        if (name.starts_with("missed_")) missed.push_back(address);
    }
    // Pins the number of marked labels; without it, labels that vanished from the fixture would
    // quietly shrink the expectation.
    ASSERT_EQ(expected.size(), 13u);
    // These addresses are not looked up one by one, because the exact comparison below already
    // rejects starts outside the expected set.
    ASSERT_EQ(missed.size(), 2u);

    const auto functions = scanCodeForFunctions(parser.getSections(), parser.getEntryPoint());
    // Compares both ways: a start the scan misses fails as surely as one it makes up.
    EXPECT_EQ(starts(functions), expected);
    for (const auto& f : functions) {
        // Names are built from the address in eight upper-case hex digits, so 0x1000 gives
        // sub_00001000.
        EXPECT_EQ(f.name, fmt::format("sub_{:08X}", f.start));
        // The scan reports starts only; an end of 0 marks the range as still open.
        EXPECT_EQ(f.end, 0u);
        EXPECT_FALSE(f.isRecompiled || f.isStub || f.isSkipped);
    }
    // Checked on the list itself, since starts() sorts and would hide a wrong order.
    EXPECT_TRUE(std::is_sorted(functions.begin(), functions.end(),
                               [](const Function& a, const Function& b) { return a.start < b.start; }));
}

// Takes the expected starts from the unstripped file and runs the parser on the stripped one, so
// the result has to come from code and data rather than from names.
TEST(CodeScan, StrippedCompilerOutputGivesBackItsFunctions) {
    const std::string original = fixture("discovery_scan.elf");
    const std::string stripped = fixture("discovery_scan_stripped.elf");
    const auto symbols = nmText(original, true);
    // Keeps the comparison at the end from passing on an empty or nearly empty symbol list.
    ASSERT_GE(symbols.size(), 13u);
    std::set<uint32_t> functionStarts;
    // Aliases at one address collapse into one start, matching how starts() treats the found
    // functions.
    for (const auto& [name, address] : symbols) functionStarts.insert(address);

    ElfParser parser(stripped);
    ASSERT_TRUE(parser.parse());
    // Fails early if the file still has symbols, since functions taken from them would prove
    // nothing about the scan.
    ASSERT_TRUE(parser.getSymbols().empty());
    const auto found = starts(parser.getFunctions());

    // Every call target is found, and so is the entry point.
    const std::regex call(R"(\sjal\s+([0-9a-f]+) <)");
    size_t calls = 0;
    for (const auto& line : lines(run("mipsel-linux-gnu-objdump -d " + original))) {
        std::smatch m;
        if (!std::regex_search(line, m, call)) continue;
        ++calls;
        EXPECT_TRUE(found.count(std::stoul(m[1], nullptr, 16))) << line;
    }
    // Without a minimum, a change in objdump's format that defeats the pattern would leave the
    // loop above checking nothing.
    EXPECT_GE(calls, 5u);
    EXPECT_TRUE(found.count(parser.getEntryPoint()));
    // Reached only through data, an argument, a store or a run of return stubs, and found anyway.
    for (const char* name : {"table_first", "table_second", "table_third", "as_argument", "stored_only", "stub_next",
                             "stub_last"}) {
        // Asserted first, because symbols.at() would throw for a name the fixture lacks.
        ASSERT_TRUE(symbols.count(name)) << name;
        EXPECT_TRUE(found.count(symbols.at(name))) << name;
    }
    // Nothing begins inside a function: every start the scan accepts here is a real one.
    EXPECT_EQ(found, functionStarts);
}

// Values of several LUIs that run through the same loop: each is followed on its own register,
// an address completed from a live value is found, one completed from an overwritten value not.
TEST(CodeScan, LuiValuesSharingALoopKeepTheirOwnUses) {
    constexpr uint32_t kV1 = 3, kA2 = 6, kS1 = 17;
    // With an upper half of 0, the low half is the whole address. The branch at 0x100C goes to
    // 0x100C + 4 - 8 = 0x1008, so $s0 and $s1 are both live around the loop. The calls target
    // 0x1000, itself an expected start, so new starts can come only from the addresses built in
    // their delay slots.
    const std::vector<uint32_t> words = {
        I(15, 0, kS0, 0),         // 0x1000 lui $s0, 0
        I(15, 0, kS1, 0),         // 0x1004 lui $s1, 0
        I(12, kA0, kV0, 1),       // 0x1008 andi $v0, $a0, 1
        I(4, kV0, kZero, 0xFFFE), // 0x100c beqz $v0, 0x1008
        kNop,
        jal(0x1000),              // 0x1014 jal, the address of $s0 passed in $a0
        I(9, kS0, kA0, 0x1040),
        jal(0x1000),              // 0x101c jal, the address of $s1 passed in $a1
        I(9, kS1, kA1, 0x104C),
        I(15, 0, kV1, 0),         // 0x1024 lui $v1, 0
        I(9, kZero, kV1, 0),      // 0x1028 li $v1, 0: the value is gone
        jal(0x1000),
        I(9, kV1, kA2, 0x1058),   // 0x1030 would pass 0x1058
        kJrRa, kNop, kNop,        // 0x1034
        kJrRa, kNop, kNop,        // 0x1040 reached through $s0
        kJrRa, kNop, kNop,        // 0x104c reached through $s1
        kJrRa, kNop,              // 0x1058 not reached
    };
    const Bytes bytes(words);
    const std::vector<Section> sections = {section(".text", 0x1000, &bytes, true)};
    // 0x1058 has to be absent although li puts the same number, 0, back into $v1: the overwrite
    // ends the tracking whatever value it writes.
    EXPECT_EQ(starts(scanCodeForFunctions(sections, 0x1000)), (std::set<uint32_t>{0x1000, 0x1040, 0x104C}));
}

// Where a value lives on matters only through the registers a later word can still read: a copy
// made in a branch's delay slot carries it past the branch, the fall-through of a likely branch
// skips the delay slot's overwrite, and the first address completed from the value ends its path
// even though a copy of it lives on. Each 0x104c would be accepted if its path reached it.
TEST(CodeScan, LuiValuesFollowDelaySlotsAndEndAtTheFirstCompletedAddress) {
    constexpr uint32_t kS1 = 17;
    // Encodes a register move as an OR with $zero.
    const auto move = [](uint32_t to, uint32_t from) { return R(from, kZero, to, 0, 0x25); };
    // Two leaf functions of the same shape, so whether 0x104C is found depends on the path and not
    // on its code.
    const std::vector<uint32_t> tail = {kJrRa, kNop, kNop, kJrRa, kNop}; // 0x1040 and 0x104c
    struct Case {
        const char* what;
        std::vector<uint32_t> words;
        std::set<uint32_t> expected;
    };
    // In the first case BNE at 0x1004 leads to 0x1010, and the copy at 0x1008 runs on the way. In
    // the second, BEQL leads to 0x1014 after its slot has overwritten $s0, so 0x104C must not
    // appear; the fall-through skips that slot and completes 0x1040 at 0x1010, where its path
    // ends. In the third, 0x1040 is completed from $v0 at 0x1008, and the copy in $s1 is followed
    // no further.
    const std::vector<Case> cases = {
        {"copy in a delay slot",
         {I(15, 0, kV0, 0), I(5, kA0, kZero, 2), move(kS0, kV0), kNop, jal(0x1000), I(9, kS0, kA0, 0x1040)},
         {0x1000, 0x1040}},
        {"likely branch",
         {I(15, 0, kS0, 0), I(20, kA0, kZero, 3), I(9, kZero, kS0, 0), jal(0x1000), I(9, kS0, kA0, 0x1040),
          jal(0x1000), I(9, kS0, kA1, 0x104C)},
         {0x1000, 0x1040}},
        {"first completed address",
         {I(15, 0, kV0, 0), move(kS1, kV0), I(9, kV0, kA0, 0x1040), jal(0x1000), kNop, jal(0x1000),
          I(9, kS1, kA1, 0x104C)},
         {0x1000, 0x1040}},
    };
    for (const Case& c : cases) {
        // Filling up to 16 words puts the tail at 0x1000 + 64 = 0x1040. A case must not exceed 16
        // words, or the unsigned subtraction wraps.
        const Bytes bytes(padded(c.words, 16 - c.words.size(), tail));
        const std::vector<Section> sections = {section(".text", 0x1000, &bytes, true)};
        EXPECT_EQ(starts(scanCodeForFunctions(sections, 0x1000)), c.expected) << c.what;
    }
}

// An address completed below its LUI's upper half, where the code ends just under that half: the
// value can reach the code only through the negative low half, and is followed all the same.
TEST(CodeScan, AddressBelowItsUpperHalfAtTheEndOfTheCodeIsFound) {
    // LUI gives 0x10000 and the ADDIU adds -16, which makes 0xFFF0.
    std::vector<uint32_t> words = {I(15, 0, kA0, 1), jal(0xFF00), I(9, kA0, kA0, 0xFFF0)}; // 0x10000 - 16
    // 0xF0 / 4 = 60 words precede the target: the three above and 57 nops. The return then stands
    // at 0xFFF0, and the section ends at 0xFFF8, short of the upper half 0x10000.
    const Bytes bytes(padded(words, (0xFFF0 - 0xFF00) / 4 - words.size(), {kJrRa, kNop}));
    const std::vector<Section> sections = {section(".text", 0xFF00, &bytes, true)};
    // A scan that dropped the LUI because 0x10000 lies outside the code would return 0xFF00 alone.
    EXPECT_EQ(starts(scanCodeForFunctions(sections, 0xFF00)), (std::set<uint32_t>{0xFF00, 0xFFF0}));
}

namespace {

// One LUI's value copied, each copy under its own branch, into `registers` registers that are all
// loaded through afterwards: the walks would tell 2^registers sets of registers apart. Before it
// another LUI builds the address of the function at the end, which is accepted at once.
std::vector<uint32_t> craftedScanCase(uint32_t registers) {
    static constexpr uint32_t kCopies[] = {1, 3, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15, 16,
                                           17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27};
    std::vector<uint32_t> words = {kAllocate, I(15, 0, kT1, 0x10), I(9, kT1, kT1, 0), I(15, 0, kT0, 0x10)};
    for (uint32_t k = 0; k < registers; ++k) {
        words.insert(words.end(), {I(12, kA0, kV0, 1u << (k % 16)), I(4, kV0, kZero, 2), kNop,
                                   R(kT0, kZero, kCopies[k], 0, 0x21)});
    }
    for (uint32_t k = 0; k < registers; ++k) words.push_back(I(35, kCopies[k], kV0, 0));
    words.insert(words.end(), {kJrRa, kNop});
    words[2] |= static_cast<uint32_t>(4 * words.size()); // the function below, at 0x100000 + its offset
    words.insert(words.end(), {kAllocate, kJrRa, kNop});
    return words;
}

} // namespace

// The walks of one window share a budget of states. Code that would need more than it gives has
// its walks stopped, keeps what they accepted and is named as a cut window; the same shape with
// few registers is walked to the end.
TEST(CodeScan, WalksStopAtTheWindowBudgetAndKeepWhatTheyAccepted) {
    for (uint32_t registers : {8u, 24u}) {
        SCOPED_TRACE(registers);
        const auto words = craftedScanCase(registers);
        const uint32_t function = 0x100000 + 4 * static_cast<uint32_t>(words.size() - 3);
        const Bytes bytes(words);
        const std::vector<Section> sections = {section(".text", 0x100000, &bytes, true)};
        std::vector<CutWindow> cut;
        EXPECT_EQ(starts(scanCodeForFunctions(sections, 0x100000, &cut)), (std::set<uint32_t>{0x100000, function}));
        if (registers == 8) {
            EXPECT_TRUE(cut.empty());
            continue;
        }
        ASSERT_EQ(cut.size(), 1u);
        EXPECT_EQ(cut[0].section, ".text");
        EXPECT_EQ(cut[0].start, 0x100000u);
        EXPECT_EQ(cut[0].end, 0x100000u + 4 * static_cast<uint32_t>(words.size()));

        // The reader records it as a warning of the scan.
        ElfWriter w;
        w.entry = 0x100000;
        SectionSpec text;
        text.name = ".text";
        text.flags = kAlloc | kExec;
        text.address = 0x100000;
        text.bytes = bytes.bytes;
        w.sections = {text};
        const std::string path = (scratchDir("scan_budget") / "crafted.elf").string();
        w.write(path);
        Diagnostics diagnostics;
        ElfParser parser(path);
        parser.setDiagnostics(&diagnostics);
        ASSERT_TRUE(parser.parse());
        std::vector<std::string> warnings;
        for (const DiagnosticEvent& e : diagnostics.events())
            if (e.severity == DiagnosticSeverity::Warning && e.category == "scan") warnings.push_back(e.message);
        EXPECT_EQ(warnings, (std::vector<std::string>{fmt::format(
                                "Address walks between 0x100000 and {:#x} in .text stopped at their limit; functions "
                                "whose addresses are built there may be missed.",
                                cut[0].end)}));
    }
}
