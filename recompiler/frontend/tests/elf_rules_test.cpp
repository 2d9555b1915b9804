// The reader's own rules on hand-made files: which sections are code, the segment fallback,
// link checks, symbol flags, relocation fields, section lookup and word reads.
#include "elf_test_support.h"

#include "diagnostics.h"
#include "elf_parser.h"

#include <gtest/gtest.h>

using namespace quomp;
using namespace elftest;

namespace {

// Empty `bytes` give the section a claimed size of 0x100, which suits a no-bits section; otherwise
// size stays 0 and the writer takes the length of the bytes. A test that wants a truly empty
// section has to reset size itself.
SectionSpec section(const std::string& name, uint64_t flags, uint64_t address, std::vector<uint8_t> bytes,
                    uint32_t type = kProgbits) {
    SectionSpec s;
    s.name = name;
    s.flags = flags;
    s.address = address;
    s.type = type;
    // Must come before the move below, which leaves `bytes` with unspecified contents.
    s.size = bytes.empty() ? 0x100 : 0;
    s.bytes = std::move(bytes);
    return s;
}

// Keeps a parser together with the diagnostics it reports to. The diagnostics are declared first,
// so they are destroyed after the parser that was handed their address.
struct Loaded {
    Diagnostics diagnostics;
    std::unique_ptr<ElfParser> parser;
    bool ok = false;
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (const auto& e : diagnostics.events()) out.push_back(e.message);
        return out;
    }
};

// Writes the file into a scratch folder of its own, then parses it. The result lives on the heap
// so that the address passed to setDiagnostics stays the same when the owner is returned. Calls
// whose files must coexist need different names, since scratchDir empties the folder it names.
std::unique_ptr<Loaded> load(const ElfWriter& writer, const std::string& name) {
    auto l = std::make_unique<Loaded>();
    const std::string path = (scratchDir(name) / (name + ".elf")).string();
    writer.write(path);
    l->parser = std::make_unique<ElfParser>(path);
    // Set before parse(), or messages from parsing would not reach the list that the tests
    // compare.
    l->parser->setDiagnostics(&l->diagnostics);
    l->ok = l->parser->parse();
    return l;
}

} // namespace

TEST(ElfRules, MicrocodeAndOverlaySectionsAreNeitherCodeNorData) {
    // The name rule takes the exact name or the name followed by a dot, so .vutext.main is not
    // code while .vutext_x is. A .vutext without kExec is plain data, and .comment is neither
    // because it lacks kAlloc.
    struct Case {
        const char* name;
        uint64_t flags;
        bool code, data;
    } cases[] = {
        {".text", kAlloc | kExec, true, false},          {".vutext", kAlloc | kExec, false, false},
        {".vutext.main", kAlloc | kExec, false, false},  {".vutext_x", kAlloc | kExec, true, false},
        {".DVP.overlay", kAlloc | kExec, false, false},  {".DVP.overlay.main", kAlloc | kExec, false, false},
        {".DVP.overlayx", kAlloc | kExec, true, false},  {".vutext", kAlloc, false, true},
        {".data", kAlloc | kWrite, false, true},         {".comment", 0, false, false},
    };
    ElfWriter w;
    for (const auto& c : cases) w.sections.push_back(section(c.name, c.flags, 0x1000, wordBytes({0})));
    auto l = load(w, "microcode");
    ASSERT_TRUE(l->ok);
    auto sections = l->parser->getSections();
    // The two extra entries are the null section at index 0 and .shstrtab at the end; without
    // symbols the writer adds no .symtab or .strtab. Case i is therefore section i + 1.
    ASSERT_EQ(sections.size(), std::size(cases) + 2);
    EXPECT_EQ(sections[0].name, "");
    EXPECT_EQ(sections[0].data, nullptr);
    // Read-only means just that the write flag is absent, so even the null section has it set.
    EXPECT_TRUE(sections[0].isReadOnly);
    EXPECT_FALSE(sections[0].isCode || sections[0].isData || sections[0].isBss);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(sections[i + 1].name, cases[i].name);
        EXPECT_EQ(sections[i + 1].isCode, cases[i].code);
        EXPECT_EQ(sections[i + 1].isData, cases[i].data);
        EXPECT_EQ(sections[i + 1].isReadOnly, !(cases[i].flags & kWrite));
    }
}

TEST(ElfRules, LoadableSegmentsStandInForMissingSectionHeaders) {
    ElfWriter w;
    w.withSectionHeaders = false;
    w.entry = 0x100000;
    std::vector<uint8_t> code(0x1000, 0);
    code[0] = 0x08; // first word 0x00000008 (jr $zero), enough to tell the bytes apart
    // Type 4 is PT_NOTE, which is not loadable: it yields no section but still takes index 0 among
    // the program headers.
    SegmentSpec note{4, 4, 0, wordBytes({1, 2})};
    // With 0x1000 bytes in the file and 0x1800 in memory, this splits into LOAD1 for the file
    // bytes and LOAD1.bss for the other 0x800, starting at 0x101000.
    SegmentSpec text{1, 5, 0x100000, code, 0x1800};     // R+X with a zero-filled tail
    SegmentSpec data{1, 6, 0x80000, wordBytes({7, 8})}; // R+W, lower address
    SegmentSpec bssOnly{1, 6, 0x200000, {}, 0x100};     // no file bytes at all
    w.segments = {note, text, data, bssOnly};
    auto l = load(w, "segments");
    ASSERT_TRUE(l->ok);
    auto s = l->parser->getSections();
    ASSERT_EQ(s.size(), 4u);
    // Names carry the program header index while the list is sorted by address, so LOAD2 at
    // 0x80000 precedes LOAD1 at 0x100000.
    EXPECT_EQ(s[0].name, "LOAD2");
    EXPECT_EQ(s[0].address, 0x80000u);
    EXPECT_TRUE(s[0].isData && !s[0].isCode && !s[0].isReadOnly && s[0].data);
    EXPECT_EQ(s[1].name, "LOAD1");
    EXPECT_EQ(s[1].address, 0x100000u);
    EXPECT_EQ(s[1].size, 0x1000u);
    // An executable segment counts as both code and data, unlike the executable sections of the
    // previous test.
    EXPECT_TRUE(s[1].isCode && s[1].isData && s[1].isReadOnly && !s[1].isBss && s[1].data);
    EXPECT_EQ(s[2].name, "LOAD1.bss");
    EXPECT_EQ(s[2].address, 0x101000u);
    EXPECT_EQ(s[2].size, 0x800u);
    EXPECT_EQ(s[2].fileOffset, s[1].fileOffset + 0x1000u);
    EXPECT_TRUE(s[2].isData && s[2].isBss && !s[2].isReadOnly && !s[2].isCode && !s[2].data);
    EXPECT_EQ(s[3].name, "LOAD3.bss");
    EXPECT_EQ(s[3].size, 0x100u);
    EXPECT_EQ(l->parser->readWord(0x100000), 8u);
    EXPECT_EQ(l->parser->readWord(0x80004), 8u);
    // The zero-filled tail has an address range but no bytes, so a read there throws instead of
    // returning 0.
    EXPECT_THROW(l->parser->readWord(0x101000), std::runtime_error);
    EXPECT_EQ(l->messages(),
              std::vector<std::string>{"ELF has no section headers; using loadable segments as sections (4 entries)."});

    // 64-bit files pass too; a segment that does not fit in 32 bits is left out silently.
    ElfWriter wide;
    wide.is64 = true;
    wide.withSectionHeaders = false;
    // This size is one more than 32 bits can hold, and the next segment's address is likewise just
    // past the range. Both are dropped but still use up their index, so the one that remains is
    // LOAD2.
    SegmentSpec huge{1, 6, 0x300000, wordBytes({1}), 0x100000000ull};
    SegmentSpec high{1, 5, 0x100000000ull, wordBytes({1})};
    wide.segments = {huge, high, SegmentSpec{1, 5, 0x400000, wordBytes({0x11223344})}};
    auto l64 = load(wide, "segments64");
    ASSERT_TRUE(l64->ok);
    auto s64 = l64->parser->getSections();
    ASSERT_EQ(s64.size(), 1u);
    EXPECT_EQ(s64[0].name, "LOAD2");
    EXPECT_EQ(l64->parser->readWord(0x400000), 0x11223344u);
}

TEST(ElfRules, SymbolFlagsAndRelocationFields) {
    // Both classes must give the same results, although ELF64 orders the symbol fields differently
    // and packs the relocation info in another layout.
    for (bool is64 : {false, true}) {
        SCOPED_TRACE(is64 ? "ELF64" : "ELF32");
        ElfWriter w;
        w.is64 = is64;
        w.sections.push_back(section(".text", kAlloc | kExec, 0x1000, wordBytes({0, 0, 0, 0})));
        // The columns are name, value, size, type, bind and section index. Bind 0 is local, 1
        // global and 2 weak; section index 0 marks an undefined symbol, reported as imported. A
        // weak definition is not reported as exported.
        w.symbols = {
            {"global_fn", 0x1000, 8, 2, 1, 1}, {"weak_fn", 0x1008, 4, 2, 2, 1}, {"local_fn", 0x100C, 4, 2, 0, 1},
            {"imported", 0, 0, 2, 1, 0},       {"", 0x1000, 0, 3, 0, 1},         {"object", 0x1004, 4, 1, 1, 1},
        };
        // Symbol indices count the null symbol, so 1 is global_fn and 4 is imported. The table has
        // seven entries, which puts 99 past its end.
        w.addRelocations(".rela.text", true, {{0x1000, 1, 5, -8}, {0x1004, 99, 6, 0x7FFFFFFF}});
        w.addRelocations(".rel.text", false, {{0x1008, 4, 4, 0}});
        auto l = load(w, is64 ? "symbols64" : "symbols");
        ASSERT_TRUE(l->ok);
        auto symbols = l->parser->getSymbols();
        ASSERT_EQ(symbols.size(), 5u); // the unnamed one is dropped
        struct Expect {
            const char* name;
            bool function, imported, exported;
        } expected[] = {{"global_fn", true, false, true}, {"weak_fn", true, false, false}, {"local_fn", true, false, false},
                        {"imported", true, true, false},  {"object", false, false, true}};
        for (size_t i = 0; i < symbols.size(); ++i) {
            EXPECT_EQ(symbols[i].name, expected[i].name);
            EXPECT_EQ(symbols[i].isFunction, expected[i].function) << expected[i].name;
            EXPECT_EQ(symbols[i].isImported, expected[i].imported) << expected[i].name;
            EXPECT_EQ(symbols[i].isExported, expected[i].exported) << expected[i].name;
        }
        EXPECT_EQ(symbols[1].address, 0x1008u);
        EXPECT_EQ(symbols[1].size, 4u);

        auto r = l->parser->getRelocations();
        ASSERT_EQ(r.size(), 3u);
        EXPECT_EQ(r[0].offset, 0x1000u);
        EXPECT_EQ(r[0].symbolIndex, 1u);
        EXPECT_EQ(r[0].symbolName, "global_fn");
        EXPECT_EQ(r[0].type, 5u);
        // Symbol 1 and type 5 give 1 << 8 | 5 = 0x105. An ELF64 file stores the symbol 32 bits up
        // instead, so its info has to be repacked to match.
        EXPECT_EQ(r[0].info, 0x105u);
        // The ELF32 file holds this as 0xFFFFFFF8, which has to be read as a signed value.
        EXPECT_EQ(r[0].addend, -8);
        EXPECT_EQ(r[1].symbolIndex, 99u); // beyond the table: listed without a name
        EXPECT_EQ(r[1].symbolName, "");
        EXPECT_EQ(r[1].info, 99u << 8 | 6);
        EXPECT_EQ(r[1].addend, 0x7FFFFFFF);
        EXPECT_EQ(r[2].symbolName, "imported");
        // REL entries have no addend field, so 0 is reported.
        EXPECT_EQ(r[2].addend, 0);
        EXPECT_TRUE(l->messages().empty());
    }
}

TEST(ElfRules, LinksOutsideTheSectionTableAreReported) {
    ElfWriter w;
    w.sections.push_back(section(".text", kAlloc | kExec, 0x1000, wordBytes({0})));
    // Two zeroed entries of 16 bytes, the ELF32 symbol size, so that only the link is out of
    // order.
    SectionSpec badSymtab = section(".badsym", 0, 0, std::vector<uint8_t>(32, 0), kSymtab);
    badSymtab.link = 99;
    badSymtab.entrySize = 16;
    w.sections.push_back(badSymtab);                               // index 2
    w.symbols = {{"f", 0x1000, 4}};                                // .symtab follows the hand-made sections
    w.addRelocations(".rel.bad", false, {{0x1000, 0, 4, 0}}, 77);  // link outside
    w.addRelocations(".rel.badsym", false, {{0x1000, 0, 4, 0}}, 2); // links to the table with the bad link
    // The default link resolves to index 6, the .symtab that follows these five sections.
    w.addRelocations(".rel.good", false, {{0x1000, 1, 4, 0}});
    auto l = load(w, "links");
    ASSERT_TRUE(l->ok);
    // The order is part of the check: the message about the symbol table comes before those about
    // relocation sections. A bad link costs only the section concerned, and parse() still
    // succeeds.
    EXPECT_EQ(l->messages(), (std::vector<std::string>{"Symbol section link out of bounds: 99",
                                                       "Relocation section link out of bounds: 77",
                                                       "Symbol section link out of bounds (in relocation): 99"}));
    for (const auto& e : l->diagnostics.events()) EXPECT_EQ(e.severity, DiagnosticSeverity::Warning);
    ASSERT_EQ(l->parser->getSymbols().size(), 1u);
    auto r = l->parser->getRelocations();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].symbolName, "f");
}

TEST(ElfRules, SectionLookupAndWordReads) {
    // No code section: any section answers findSection.
    ElfWriter dataOnly;
    dataOnly.sections.push_back(section(".data", kAlloc | kWrite, 0x2000, wordBytes({5, 6})));
    auto d = load(dataOnly, "dataonly");
    ASSERT_TRUE(d->ok);
    ASSERT_NE(d->parser->findSection(0x2004), nullptr);
    EXPECT_EQ(d->parser->findSection(0x2004)->name, ".data");
    // The end is exclusive: eight bytes from 0x2000 stop at 0x2007.
    EXPECT_EQ(d->parser->findSection(0x2008), nullptr);

    // A no-bits section first, then bytes for the same addresses; overlapping sections where a
    // word three bytes before the first one's end fails over to the second.
    ElfWriter w;
    w.sections.push_back(section(".bss", kAlloc | kWrite, 0x1000, {}, kNobits));
    w.sections.push_back(section(".a", kAlloc | kWrite, 0x1000, wordBytes({0x11111111, 0x22222222})));
    w.sections.push_back(section(".b", kAlloc | kWrite, 0x1004, wordBytes({0x33333333, 0x44444444})));
    w.sections.push_back(section(".text", kAlloc | kExec, 0x3000, wordBytes({0x0C000000})));
    w.sections.push_back(section(".empty", kAlloc | kExec, 0x4000, {}));
    // Replaces the 0x100 that section() filled in, so the section covers no address at all.
    w.sections.back().size = 0;
    auto l = load(w, "words");
    ASSERT_TRUE(l->ok);
    const ElfParser& p = *l->parser;
    EXPECT_EQ(p.readWord(0x1000), 0x11111111u);
    EXPECT_EQ(p.readWord(0x1004), 0x22222222u);
    // Only three bytes of .a remain from 0x1005, so the whole word comes from .b at offset 1:
    // bytes 33 33 33 44, or 0x44333333. It is not pieced together from both sections.
    EXPECT_EQ(p.readWord(0x1005), 0x44333333u);
    EXPECT_EQ(p.readWord(0x1008), 0x44444444u);
    // Three bytes remain in .b, and .bss covers the address but has nothing to read.
    EXPECT_THROW(p.readWord(0x1009), std::runtime_error);
    EXPECT_EQ(p.findSection(0x1000), nullptr); // data while code exists
    EXPECT_EQ(p.findSection(0x3000)->name, ".text");
    EXPECT_EQ(p.findSection(0x3004), nullptr);
    // The last byte of .bss: an address can be valid without being readable.
    EXPECT_TRUE(p.isValidAddress(0x10FF));
    EXPECT_FALSE(p.isValidAddress(0x4000));
    try {
        // Adding 4 to this address in 32 bits wraps to 3, so a range check built on that sum would
        // misjudge it. The message gives the address in decimal.
        p.readWord(0xFFFFFFFF);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Invalid address for readWord: 4294967295");
    }
}

TEST(ElfRules, OtherMachinesAreRefused) {
    ElfWriter w;
    // 3 is EM_386. The rest of the file is well formed, so the refusal rests on this field alone.
    w.machine = 3;
    w.sections.push_back(section(".text", kAlloc | kExec, 0x1000, wordBytes({0})));
    w.symbols = {{"f", 0x1000, 4}};
    auto l = load(w, "machine");
    EXPECT_FALSE(l->ok);
    EXPECT_EQ(l->messages(), std::vector<std::string>{"Not a MIPS ELF file"});
    EXPECT_TRUE(l->parser->getSections().empty());
    EXPECT_TRUE(l->parser->getSymbols().empty());
    EXPECT_EQ(l->parser->findSection(0x1000), nullptr);
}
