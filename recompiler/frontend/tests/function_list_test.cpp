// The function list: end clamping, the Ghidra map's parsing and filtering, the merge of symbols
// and mapped functions, and a map made by nm from the fixture read back on a stripped copy.
#include "elf_test_support.h"

#include "diagnostics.h"
#include "elf_parser.h"
#include "function_list.h"

#include <gtest/gtest.h>

#include <tuple>

#include <sys/stat.h>

using namespace quomp;
using namespace elftest;

namespace {


// Events of every severity are included, so comparing this list with an exact vector also fails on
// an extra message, one raised by the parse in setup among them.
std::vector<std::string> messages(const Diagnostics& d) {
    std::vector<std::string> out;
    for (const auto& e : d.events()) out.push_back(e.message);
    return out;
}

// The default flags make the section executable. Passing kAlloc | kWrite instead gives one whose
// addresses the Ghidra map must reject.
SectionSpec codeSection(const std::string& name, uint64_t address, uint64_t size, uint64_t flags = kAlloc | kExec) {
    SectionSpec s;
    s.name = name;
    s.flags = flags;
    s.address = address;
    s.size = size; // no bytes: the lists only need the extents
    s.type = kNobits;
    return s;
}

// The diagnostics are declared before the parser, which is given a pointer to them; members are
// destroyed in reverse order, so the parser goes first and that pointer stays valid for its whole
// life.
struct Setup {
    std::filesystem::path dir;
    Diagnostics diagnostics;
    std::unique_ptr<ElfParser> parser;
    // The path is the same on each call, so a second map replaces the first on disk. Load a map
    // before writing the next one.
    std::string map(const std::string& text) {
        const std::string path = (dir / "map.csv").string();
        writeText(path, text);
        return path;
    }
};

std::unique_ptr<Setup> setup(const ElfWriter& w, const std::string& name) {
    // The object lives on the heap so that the address handed to setDiagnostics stays the same
    // when the Setup is returned to the test.
    auto s = std::make_unique<Setup>();
    s->dir = scratchDir(name);
    const std::string path = (s->dir / "guest.elf").string();
    w.write(path);
    s->parser = std::make_unique<ElfParser>(path);
    s->parser->setDiagnostics(&s->diagnostics);
    // The ASSERT macros need a function that returns void, so a failed parse is reported by
    // throwing, which gtest turns into a failure of the calling test.
    if (!s->parser->parse()) throw std::runtime_error("fixture did not parse");
    return s;
}

} // namespace

// An end of 0 means unknown and becomes the section's end. An end at or below the start becomes
// start + 4, one instruction, so 0x100010 with end 0x100008 gives 0x100014. The result is then cut
// to the section: 0x17FFFE + 4 is 0x180002, which is cut to 0x180000.
TEST(FunctionList, EndsAreClampedToTheSection) {
    Section text;
    text.address = 0x100000;
    text.size = 0x80000;
    Section top;
    // This section ends at 0x100000000, which does not fit in 32 bits, so ends inside it saturate
    // at 0xFFFFFFFF instead of wrapping to 0. A function that starts at 0xFFFFFFFF therefore stays
    // empty.
    top.address = 0xFFFFFF00;
    top.size = 0x100;
    struct Case {
        uint32_t start, end, expected;
        const Section* section;
    } cases[] = {
        {0x100000, 0, 0x180000, &text},        {0x100010, 0x100008, 0x100014, &text},
        {0x100000, 0x200000, 0x180000, &text}, {0x100000, 0x100040, 0x100040, &text},
        {0x17FFFC, 0x17FFFC, 0x180000, &text}, {0x17FFFE, 0x17FFFE, 0x180000, &text},
        {0xFFFFFFF0, 0, 0xFFFFFFFF, &top},     {0xFFFFFFFF, 0, 0xFFFFFFFF, &top}, // still empty: invalid
    };
    for (const auto& c : cases)
        EXPECT_EQ(clampEndToSection(c.start, c.end, *c.section), c.expected) << std::hex << c.start << " " << c.end;
}

// When several functions share a start, the one sorted first survives. Discovered functions
// compare by start, then real names before automatic ones, then the larger end first.
TEST(FunctionList, OrdersPutTheKeptFunctionFirst) {
    const Function named{"name", 0x100, 0x120}, autoNamed{"sub_00000100", 0x100, 0x200},
        longer{"other", 0x100, 0x140}, sameEnd{"aaa", 0x100, 0x120}, later{"FUN_1", 0x104, 0x108};
    // The real name wins although its range is shorter, with end 0x120 against 0x200. Length
    // counts between names of the same kind, as the next pair but one shows.
    EXPECT_TRUE(discoveredFunctionLess(named, autoNamed));
    EXPECT_FALSE(discoveredFunctionLess(autoNamed, named));
    EXPECT_TRUE(discoveredFunctionLess(longer, named));
    EXPECT_TRUE(discoveredFunctionLess(autoNamed, later));
    // Neither is less than the other, so the two are equivalent in this order and a plain sort may
    // leave them either way round.
    EXPECT_FALSE(discoveredFunctionLess(sameEnd, named)); // names do not order here
    EXPECT_FALSE(discoveredFunctionLess(named, sameEnd));
    // The order for mapped functions does break this tie, by name, so the result does not depend
    // on the order of the lines in the map.
    EXPECT_TRUE(mappedFunctionLess(sameEnd, named));
    EXPECT_TRUE(mappedFunctionLess(Function{"ab", 0x100, 0x120}, Function{"abc", 0x100, 0x120}));
    // Names compare as unsigned bytes. With signed characters 0x80 would be negative and sort
    // before 0x7f.
    EXPECT_TRUE(mappedFunctionLess(Function{"a\x7f", 0x100, 0x120}, Function{"a\x80", 0x100, 0x120}));
    // The prefix alone decides, even with nothing after it. It is case-sensitive and must stand at
    // the very start of the name.
    for (const char* name : {"sub_", "FUN_x", "LAB_1", "DAT_2"}) EXPECT_TRUE(isAutoName(name)) << name;
    for (const char* name : {"", "sub", "Sub_1", "fun_1", "_sub_1"}) EXPECT_FALSE(isAutoName(name)) << name;
}

TEST(FunctionList, GhidraMapLinesAreParsedFilteredAndDeduplicated) {
    ElfWriter w;
    w.sections = {codeSection(".text", 0x100000, 0x80000), codeSection(".data", 0x200000, 0x10000, kAlloc | kWrite),
                  codeSection(".top", 0xFFFFFF00, 0x100)};
    auto s = setup(w, "ghidra_lines");
    // The first line is skipped as a header. A row needs something after its third comma: "three",
    // "nothing" and "crlf" fail that, the last because its carriage return does not count, while
    // the extra comma in "emptyfourth" is enough. Numbers follow C prefixes, so 04000000 is octal
    // for 0x100000, and -0xFFEFF800 wraps to 0x100800. Leading blanks and trailing letters around
    // a number are tolerated, a quote before it is not.
    const std::string path = s->map("Name,Start,End,Size\n"
                                    "f1,0x100000,0,x\n"
                                    "f2,0x100010,0x100008,x\n"
                                    "f3,0x100100,0x200000,x\n"
                                    "three,0x100200,0x100300\n"
                                    "nothing,0x100200,0x100300,\n"
                                    "quoted,\"0x100200\",0x100300,x\n"
                                    "emptyfourth,0x100400,0x100500,,x\n"
                                    "  padded , 0x100600 ,  0x100700zz,x\n"
                                    "octal,04000000,0,x\n"
                                    "FUN_00100000,0x100000,0x100010,x\n"
                                    "\n"
                                    "data,0x200000,0x200010,x\n"
                                    "neg,-0xFFEFF800,0,x\n"
                                    "toobig,0x100000000,0,x\n"
                                    "crlf,0x100900,0x100a00,\r\n"
                                    "crlf2,0x100b00,0x100c00,y\r\n"
                                    ",0x100d00,0x100d10,x\n"
                                    "top,0xFFFFFFFF,0,x\n");
    EXPECT_TRUE(s->parser->loadGhidraFunctionMap(path));
    // The ten loaded rows still include "octal" and "FUN_00100000", which share the start 0x100000
    // with f1 and disappear later, leaving eight functions. The data row is the one outside
    // executable sections, and "top" is the one with an empty range. Malformed rows, and "toobig",
    // are in neither count.
    EXPECT_EQ(messages(s->diagnostics), (std::vector<std::string>{
                                            "Loaded 10 functions from Ghidra map",
                                            "Ignored 1 Ghidra function(s) outside executable sections.",
                                            "Ignored 1 Ghidra function(s) with invalid ranges after section clamping.",
                                        }));
    // Unnamed functions are kept by the map but never supply a range, and the merge keeps them.
    EXPECT_EQ(entries(s->parser->getFunctions()), (std::vector<Entry>{
                                                      {"f1", 0x100000, 0x180000},
                                                      {"f2", 0x100010, 0x100014},
                                                      {"f3", 0x100100, 0x180000},
                                                      {"emptyfourth", 0x100400, 0x100500},
                                                      {"  padded ", 0x100600, 0x100700},
                                                      {"neg", 0x100800, 0x180000},
                                                      {"crlf2", 0x100b00, 0x100c00},
                                                      {"", 0x100d00, 0x100d10},
                                                  }));
}

// Three outcomes are told apart: an empty path or a file without a usable row fails silently, a
// path that cannot be opened gives a warning, and rows that parse but are all filtered out give a
// message with the tallies.
TEST(FunctionList, GhidraMapThatGivesNothing) {
    ElfWriter w;
    w.sections = {codeSection(".text", 0x100000, 0x1000), codeSection(".data", 0x200000, 0x1000, kAlloc | kWrite)};
    auto s = setup(w, "ghidra_nothing");
    EXPECT_FALSE(s->parser->loadGhidraFunctionMap(""));
    EXPECT_FALSE(s->parser->loadGhidraFunctionMap(s->map("")));
    EXPECT_FALSE(s->parser->loadGhidraFunctionMap(s->map("header only\n\nbad line\n")));
    // This check has to come before the unreadable paths below, which do add messages.
    EXPECT_TRUE(messages(s->diagnostics).empty());
    const std::string missing = (s->dir / "missing.csv").string();
    EXPECT_FALSE(s->parser->loadGhidraFunctionMap(missing));
    EXPECT_FALSE(s->parser->loadGhidraFunctionMap(s->dir.string()));
    EXPECT_FALSE(s->parser->loadGhidraFunctionMap(s->map("h\nd,0x200000,0,x\n")));
    EXPECT_EQ(messages(s->diagnostics),
              (std::vector<std::string>{"Could not open Ghidra function map: " + missing,
                                        "Could not open Ghidra function map: " + s->dir.string(),
                                        "Loaded 0 functions from Ghidra map after filtering (1 non-executable, 0 "
                                        "invalid range)."}));
    for (const auto& e : s->diagnostics.events()) EXPECT_EQ(e.category, "ghidra-map");
    // The sections hold no bytes and the file has no symbols, so any function here could only have
    // come from a rejected map.
    EXPECT_TRUE(s->parser->getFunctions().empty());
}

// Paths that are no map: the open must not wait (a FIFO without a writer), the read must not run
// without end (/dev/zero) or past a sane size (a sparse file of 257 MiB). Each is a map that
// cannot be opened; a real map read afterwards is unaffected.
TEST(FunctionList, GhidraMapThatIsNoRegularFileIsNotRead) {
    ElfWriter w;
    w.sections = {codeSection(".text", 0x100000, 0x1000)};
    auto s = setup(w, "ghidra_special");
    const std::string fifo = (s->dir / "fifo.csv").string();
    // mkfifo fails if the path already exists, so the directory must not hold a FIFO left by an
    // earlier run.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string huge = (s->dir / "huge.csv").string();
    writeText(huge, "Name,Start,End,Size\nf,0x100000,0,x\n");
    // The file begins with a valid header and row, so its size, not its content, must be what gets
    // it refused. Growing it this way adds zeros without writing them.
    std::filesystem::resize_file(huge, (uint64_t{257} << 20));
    const std::vector<std::string> paths = {"/dev/zero", "/dev/urandom", fifo, s->dir.string(), huge};
    std::vector<std::string> expected;
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(s->parser->loadGhidraFunctionMap(path));
        expected.push_back("Could not open Ghidra function map: " + path);
    }
    EXPECT_EQ(messages(s->diagnostics), expected);
    for (const auto& e : s->diagnostics.events()) {
        EXPECT_EQ(e.category, "ghidra-map");
        EXPECT_EQ(e.severity, DiagnosticSeverity::Warning);
    }
    EXPECT_TRUE(s->parser->loadGhidraFunctionMap(s->map("Name,Start,End,Size\nf,0x100000,0x100010,x\n")));
    EXPECT_EQ(entries(s->parser->getFunctions()), (std::vector<Entry>{{"f", 0x100000, 0x100010}}));
}

// First the list from symbols alone, then the same file with a map. In both, functions may
// overlap, as A and B do, but each start appears once.
TEST(FunctionList, SymbolsAndMappedFunctionsMerge) {
    ElfWriter w;
    w.sections = {codeSection(".text", 0x1000, 0x5000), codeSection(".text2", 0x7000, 0x100),
                  codeSection(".data", 0x8000, 0x100, kAlloc | kWrite)};
    w.symbols = {
        {"A", 0x1000, 0x100},        {"B", 0x1080, 0x40},         {"sub_2000", 0x2000, 0x100},
        {"FUN_3000", 0x3000, 0x10},  {"alpha", 0x4000, 0},        {"beta", 0x4000, 0},
        {"gap", 0x4100, 0},          {"last", 0x5000, 0},         {"imported", 0x1200, 0, 2, 1, 0},
        {"object", 0x1300, 4, 1, 1}, {"in_data", 0x8000, 4},      {"second", 0x7000, 0},
        {"huge", 0x5ff0, 0x7fffffff},
    };
    // A symbol of size 0 runs to the next different start: alpha skips beta at its own address and
    // ends at gap, 0x4100. With no later function in its section, "second" ends at the section's
    // end, 0x7100. The end of "huge" would be 0x5ff0 + 0x7fffffff and is cut to 0x6000. The
    // symbols imported, object and in_data yield no function.
    const std::vector<Entry> withoutMap = {
        {"A", 0x1000, 0x1100},    {"B", 0x1080, 0x10C0},   {"sub_2000", 0x2000, 0x2100},
        {"FUN_3000", 0x3000, 0x3010}, {"alpha", 0x4000, 0x4100}, {"gap", 0x4100, 0x5000},
        {"last", 0x5000, 0x5ff0}, {"huge", 0x5ff0, 0x6000}, {"second", 0x7000, 0x7100},
    };
    {
        auto s = setup(w, "merge_plain");
        EXPECT_EQ(entries(s->parser->getFunctions()), withoutMap);
        EXPECT_EQ(entries(s->parser->getFunctions()), withoutMap); // a pure function of the reader
    }
    // huge's range was clamped to its section, so it does not swallow anything after it.
    auto s = setup(w, "merge_map");
    ASSERT_TRUE(s->parser->loadGhidraFunctionMap(s->map("h\n"
                                                        "sub_00001040,0x1040,0,x\n"  // inside A: dropped
                                                        "sub_000010D0,0x10D0,0,x\n"  // beyond B's end: kept
                                                        "inner,0x2040,0x2080,x\n"    // sub_2000 gives no range now
                                                        "real3000,0x3000,0x3020,x\n" // beats FUN_3000, wider end
                                                        "beta2,0x4000,0x4010,x\n"))); // alpha keeps its name
    // 0x10D0 is below A's end, yet it stays because the closest range before it is B's, which ends
    // at 0x10C0. Its unknown end becomes the section's end, 0x6000, not the next start as for a
    // symbol without a size. sub_2000 stays although the map does not list it, since a symbol
    // supplied it. alpha has no size of its own, so the map's end 0x4010 replaces the 0x4100
    // inferred from gap.
    EXPECT_EQ(entries(s->parser->getFunctions()), (std::vector<Entry>{
                                                      {"A", 0x1000, 0x1100},
                                                      {"B", 0x1080, 0x10C0},
                                                      {"sub_000010D0", 0x10D0, 0x6000},
                                                      {"sub_2000", 0x2000, 0x2100},
                                                      {"inner", 0x2040, 0x2080},
                                                      {"real3000", 0x3000, 0x3020},
                                                      {"alpha", 0x4000, 0x4010},
                                                      {"gap", 0x4100, 0x5000},
                                                      {"last", 0x5000, 0x5ff0},
                                                      {"huge", 0x5ff0, 0x6000},
                                                      {"second", 0x7000, 0x7100},
                                                  }));
}

TEST(FunctionList, MapFromNmRebuildsTheFunctionsOfAStrippedCopy) {
    const std::string original = fixture("elf_program.elf");
    const auto dir = scratchDir("nm_map");
    const std::string stripped = (dir / "stripped.elf").string();
    run("mipsel-linux-gnu-strip -o " + stripped + " " + original);

    std::vector<Entry> expected;
    std::string map = "Name,Location,End,Size\n";
    for (const auto& line : lines(run("mipsel-linux-gnu-nm -n -S " + original))) {
        auto t = tokens(line);
        // With -S, nm prints address, size, type and name, but leaves out the size when it is
        // zero; such lines have three columns and are skipped. W admits weak functions, like mul
        // in program.c.
        if (t.size() != 4 || (t[2] != "T" && t[2] != "t" && t[2] != "W")) continue;
        const uint32_t start = std::stoul(t[0], nullptr, 16), size = std::stoul(t[1], nullptr, 16);
        expected.emplace_back(t[3], start, start + size);
        // The start is written in hex and the end in decimal, so both notations are read back. A
        // function at 0x400160 of size 0x20 gives the end 4194688. The size fills the fourth
        // column, without which the row would be dropped.
        map += t[3] + ",0x" + t[0] + "," + std::to_string(start + size) + "," + t[1] + "\n";
    }
    // Guards the comparisons below: if nm failed or printed something else, an empty expected list
    // could otherwise match an empty result.
    ASSERT_EQ(expected.size(), 6u);

    // The unstripped file's own symbols give the same list.
    ElfParser full(original);
    ASSERT_TRUE(full.parse());
    EXPECT_EQ(entries(full.getFunctions()), expected);

    Diagnostics diagnostics;
    ElfParser parser(stripped);
    parser.setDiagnostics(&diagnostics);
    ASSERT_TRUE(parser.parse());
    // Confirms that strip removed the symbols, so the real names found after loading can only come
    // from the map.
    ASSERT_TRUE(parser.getSymbols().empty());
    // Without symbols only the code scan finds functions, and it names them automatically.
    for (const auto& f : parser.getFunctions()) EXPECT_TRUE(isAutoName(f.name)) << f.name;
    const std::string mapPath = (dir / "map.csv").string();
    writeText(mapPath, map);
    ASSERT_TRUE(parser.loadGhidraFunctionMap(mapPath));
    EXPECT_EQ(entries(parser.getFunctions()), expected);
    // An exact match, so parsing the stripped file must have reported nothing and no row of the
    // map may have been filtered out.
    EXPECT_EQ(messages(diagnostics), std::vector<std::string>{"Loaded 6 functions from Ghidra map"});
}
