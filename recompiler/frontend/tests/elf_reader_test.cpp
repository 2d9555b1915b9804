// The ELF reader against binutils: sections, symbols, relocations and the entry point as
// mipsel-linux-gnu-readelf lists them, words as od shows them.
#include "elf_test_support.h"

#include "diagnostics.h"
#include "elf_parser.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>

using namespace quomp;
using namespace elftest;

namespace {

// Path prefix of the tool whose output supplies the expected values. The little-endian tool also
// serves the big-endian object, since readelf takes the byte order from the file's own header. The
// helpers below turn its text into rows, and the tests compare those rows with ElfParser's lists
// by position, so both sides must keep file order.
const std::string kReadelf = "mipsel-linux-gnu-readelf";

// One row of `readelf -S`. Type and flags stay as text because the tests look for NOBITS and for
// single letters such as X, A and W.
struct ReadelfSection {
    std::string name, type, flags;
    uint32_t address = 0, offset = 0, size = 0;
};

// "[Nr] Name Type Addr Off Size ES Flg Lk Inf Al"; the name and the flags may be empty.
std::vector<ReadelfSection> readelfSections(const std::string& path) {
    std::vector<ReadelfSection> out;
    for (const auto& line : lines(run(kReadelf + " -S -W " + path))) {
        // The columns are split only after the bracket: a one-digit index prints as "[ 1]", which
        // would otherwise become two tokens and shift the rest.
        auto close = line.find(']');
        if (line.find("  [") != 0 || close == std::string::npos || line.find("[Nr]") != std::string::npos) continue;
        auto t = tokens(line.substr(close + 1));
        static const std::regex hex8("[0-9a-f]{8}"), hex6("[0-9a-f]{6}");
        // Finds the address column by its shape, eight hex digits followed by an offset of six.
        // Counting from there keeps the columns right when the name is empty: the null section
        // gives k = 1 (type only), a named one k = 2.
        size_t k = 0;
        while (k + 1 < t.size() && !(std::regex_match(t[k], hex8) && std::regex_match(t[k + 1], hex6))) ++k;
        ReadelfSection s;
        // If no address column follows a type, k - 1 is no valid index (zero wraps round), and
        // at() throws instead of yielding a made-up row.
        s.type = t.at(k - 1);
        s.name = k >= 2 ? t[k - 2] : "";
        s.address = std::stoul(t[k], nullptr, 16);
        s.offset = std::stoul(t[k + 1], nullptr, 16);
        s.size = std::stoul(t[k + 2], nullptr, 16);
        // Address, offset, size, ES, Flg, Lk, Inf and Al make eight tokens. With empty flags only
        // seven remain, and t[k + 4] would be the link number.
        s.flags = t.size() - k == 8 ? t[k + 4] : "";
        out.push_back(s);
    }
    return out;
}

// One row of `readelf -s`. The section index stays text because it may be a word such as UND
// instead of a number.
struct ReadelfSymbol {
    uint32_t value = 0, size = 0;
    std::string type, bind, ndx, name;
};

// Every symbol table in file order, each from its index 0.
std::vector<std::vector<ReadelfSymbol>> readelfSymbols(const std::string& path) {
    std::vector<std::vector<ReadelfSymbol>> tables;
    for (const auto& line : lines(run(kReadelf + " -s -W " + path))) {
        // Each heading opens a new table, so a position in the inner vector equals the symbol's
        // index in the file. The relocation test relies on this, which is why the null symbol and
        // nameless symbols are kept here and filtered out only by the caller.
        if (line.find("Symbol table") == 0) {
            tables.emplace_back();
            continue;
        }
        auto t = tokens(line);
        // Seven tokens are the minimum because a nameless symbol, such as the null one, has no
        // eighth. The size check must precede t[0].
        if (tables.empty() || t.size() < 7 || t[0].back() != ':' || t[0] == "Num:") continue;
        ReadelfSymbol s;
        s.value = std::stoul(t[1], nullptr, 16);
        // Base 0 accepts decimal as well as 0x-prefixed sizes, as readelf may print large ones in
        // hex. The value column is hex without a prefix and needs base 16.
        s.size = std::stoul(t[2], nullptr, 0);
        s.type = t[3];
        s.bind = t[4];
        s.ndx = t[6];
        s.name = t.size() > 7 ? t[7] : "";
        tables.back().push_back(s);
    }
    return tables;
}

// Offset and raw info word of one relocation. The info word holds the symbol index in its upper 24
// bits and the type in its low 8.
struct ReadelfRelocation {
    uint32_t offset = 0, info = 0;
};

std::vector<ReadelfRelocation> readelfRelocations(const std::string& path) {
    std::vector<ReadelfRelocation> out;
    // Two eight-digit hex columns followed by an R_ type name mark an entry; headings and blank
    // lines do not match.
    static const std::regex entry("^([0-9a-f]{8})\\s+([0-9a-f]{8})\\s+R_.*");
    for (const auto& line : lines(run(kReadelf + " -r -W " + path))) {
        std::smatch m;
        if (std::regex_match(line, m, entry))
            out.push_back({static_cast<uint32_t>(std::stoul(m[1], nullptr, 16)),
                           static_cast<uint32_t>(std::stoul(m[2], nullptr, 16))});
    }
    return out;
}

// The parser is given a pointer to diagnostics, so diagnostics is declared first: members are
// destroyed in reverse order, and the parser goes before the object it points to.
struct Parsed {
    Diagnostics diagnostics;
    std::unique_ptr<ElfParser> parser;
    bool ok = false;
};

// Returned on the heap so that the address handed to setDiagnostics stays the same for the caller.
// The diagnostics are attached before parse() so that its events are caught. A failed parse is
// reported through ok, which lets the refusal test inspect the events.
std::unique_ptr<Parsed> parseFile(const std::string& path) {
    auto p = std::make_unique<Parsed>();
    p->parser = std::make_unique<ElfParser>(path);
    p->parser->setDiagnostics(&p->diagnostics);
    p->ok = p->parser->parse();
    return p;
}

// Our fixtures, and the demo's guest, which also carries DWARF sections.
const std::vector<std::string> kOracleFixtures = {fixture("elf_program.elf"), fixture("elf_program.o"),
                                                  fixture("elf_program_be.o"), fixture("elf_recompile.elf"),
                                                  std::string(BKW_BINARY_DIR) + "/samples/sample_guest.elf"};

} // namespace

TEST(ElfReader, SectionsMatchReadelf) {
    for (const auto& path : kOracleFixtures) {
        SCOPED_TRACE(path);
        auto parsed = parseFile(path);
        ASSERT_TRUE(parsed->ok);
        auto expected = readelfSections(path);
        auto sections = parsed->parser->getSections();
        // The sizes must agree before expected[i] is indexed. The lower bound on the next line
        // keeps two empty lists from passing as a match.
        ASSERT_EQ(sections.size(), expected.size());
        ASSERT_GT(sections.size(), 5u);
        for (size_t i = 0; i < sections.size(); ++i) {
            const Section& s = sections[i];
            const ReadelfSection& e = expected[i];
            SCOPED_TRACE(e.name);
            EXPECT_EQ(s.name, e.name);
            EXPECT_EQ(s.address, e.address);
            EXPECT_EQ(s.size, e.size);
            EXPECT_EQ(s.fileOffset, e.offset);
            const bool exec = e.flags.find('X') != std::string::npos;
            const bool alloc = e.flags.find('A') != std::string::npos;
            // .vutext carries the X flag, yet the reader must not report it as code; because it is
            // executable, the next check rules it out as data too.
            EXPECT_EQ(s.isCode, exec && e.name != ".vutext");
            EXPECT_EQ(s.isData, alloc && !exec);
            EXPECT_EQ(s.isBss, e.type == "NOBITS");
            // Read-only means just that the W flag is absent, so sections that are never loaded
            // count as well.
            EXPECT_EQ(s.isReadOnly, e.flags.find('W') == std::string::npos);
            // Bytes are expected only where the file holds some: a NOBITS section has a size but
            // no data, and an empty section has none either.
            EXPECT_EQ(s.data != nullptr, e.size != 0 && e.type != "NOBITS");
        }
        // The null section leads, and the microcode section is neither code nor data.
        EXPECT_TRUE(sections[0].name.empty());
        EXPECT_TRUE(sections[0].isReadOnly);
    }
    auto parsed = parseFile(fixture("elf_program.elf"));
    auto sections = parsed->parser->getSections();
    auto vu = std::find_if(sections.begin(), sections.end(), [](const Section& s) { return s.name == ".vutext"; });
    // Makes the fixture prove it has a .vutext section; the loop above would pass without one.
    ASSERT_NE(vu, sections.end());
    EXPECT_FALSE(vu->isCode);
    EXPECT_FALSE(vu->isData);
}

TEST(ElfReader, SymbolsMatchReadelf) {
    for (const auto& path : kOracleFixtures) {
        SCOPED_TRACE(path);
        auto parsed = parseFile(path);
        ASSERT_TRUE(parsed->ok);
        std::vector<ReadelfSymbol> expected;
        // Flattens the tables in file order and drops what the reader leaves out. SECTION symbols
        // need their own test because some readelf versions print the section's name for them.
        for (const auto& table : readelfSymbols(path))
            for (const auto& s : table)
                if (!s.name.empty() && s.type != "SECTION") expected.push_back(s);
        auto symbols = parsed->parser->getSymbols();
        ASSERT_EQ(symbols.size(), expected.size());
        ASSERT_GT(symbols.size(), 5u);
        for (size_t i = 0; i < symbols.size(); ++i) {
            SCOPED_TRACE(expected[i].name);
            EXPECT_EQ(symbols[i].name, expected[i].name);
            EXPECT_EQ(symbols[i].address, expected[i].value);
            EXPECT_EQ(symbols[i].size, expected[i].size);
            EXPECT_EQ(symbols[i].isFunction, expected[i].type == "FUNC");
            // Imported means undefined. Exported means defined with GLOBAL binding, so a local
            // symbol is neither.
            EXPECT_EQ(symbols[i].isImported, expected[i].ndx == "UND");
            EXPECT_EQ(symbols[i].isExported, expected[i].ndx != "UND" && expected[i].bind == "GLOBAL");
        }
    }
    // The weak function is neither imported nor exported.
    auto parsed = parseFile(fixture("elf_program.elf"));
    auto symbols = parsed->parser->getSymbols();
    auto mul = std::find_if(symbols.begin(), symbols.end(), [](const Symbol& s) { return s.name == "mul"; });
    ASSERT_NE(mul, symbols.end());
    EXPECT_TRUE(mul->isFunction);
    EXPECT_FALSE(mul->isImported);
    EXPECT_FALSE(mul->isExported);
}

TEST(ElfReader, RelocationsMatchReadelf) {
    for (const auto& name : {"elf_program.elf", "elf_program.o", "elf_program_be.o"}) {
        SCOPED_TRACE(name);
        const std::string path = fixture(name);
        auto parsed = parseFile(path);
        ASSERT_TRUE(parsed->ok);
        auto expected = readelfRelocations(path);
        auto tables = readelfSymbols(path);
        // Relocations are resolved against tables[0] below, which is only unambiguous with a
        // single symbol table.
        ASSERT_EQ(tables.size(), 1u);
        auto relocations = parsed->parser->getRelocations();
        ASSERT_EQ(relocations.size(), expected.size());
        ASSERT_GT(relocations.size(), 5u);
        for (size_t i = 0; i < relocations.size(); ++i) {
            const Relocation& r = relocations[i];
            EXPECT_EQ(r.offset, expected[i].offset);
            EXPECT_EQ(r.info, expected[i].info);
            // For example, an info word of 0x00000905 gives symbol index 9 here and type 5 on the
            // next line.
            EXPECT_EQ(r.symbolIndex, expected[i].info >> 8);
            EXPECT_EQ(r.type, expected[i].info & 0xFF);
            EXPECT_EQ(r.addend, 0); // REL: the addend stays in the word
            ASSERT_LT(r.symbolIndex, tables[0].size());
            const ReadelfSymbol& target = tables[0][r.symbolIndex];
            // A relocation against a section symbol must come back with an empty name, whatever
            // readelf prints for that symbol.
            EXPECT_EQ(r.symbolName, target.type == "SECTION" ? "" : target.name);
        }
    }
}

TEST(ElfReader, EntryPointMatchesReadelf) {
    for (const auto& path : kOracleFixtures) {
        std::smatch m;
        // Kept in a named variable because the match results point into this string and are read
        // after the search.
        const std::string header = run(kReadelf + " -h -W " + path);
        ASSERT_TRUE(std::regex_search(header, m, std::regex("Entry point address:\\s+(0x[0-9a-f]+)")));
        auto parsed = parseFile(path);
        EXPECT_EQ(parsed->parser->getEntryPoint(), std::stoul(m[1], nullptr, 16)) << path;
    }
}

TEST(ElfReader, WordsMatchOdInEveryByteOrder) {
    // The reader hands out the file's bytes as they are and reads words little-endian, also in
    // the big-endian object.
    for (const auto& name : {"elf_program.elf", "elf_program_be.o"}) {
        SCOPED_TRACE(name);
        const std::string path = fixture(name);
        auto parsed = parseFile(path);
        int compared = 0;
        for (const Section& s : parsed->parser->getSections()) {
            // Sections under four bytes are skipped because s.size - 4 would wrap. Address 0 is
            // skipped because several sections can share it, and readWord might answer from
            // another one.
            if (!s.data || s.size < 4 || s.address == 0) continue;
            // Probes the first word, one near the middle rounded down to a multiple of four, and
            // the last four bytes. A size of 22 gives offsets 0, 8 and 18, so the last read may be
            // unaligned.
            for (uint32_t offset : {0u, s.size / 2 & ~3u, s.size - 4}) {
                EXPECT_EQ(parsed->parser->readWord(s.address + offset), odWord(path, s.fileOffset + offset))
                    << s.name << "+" << offset;
                ++compared;
            }
        }
        if (std::string(name) == "elf_program_be.o") {
            // Every section of an object sits at address 0: the first one with bytes answers.
            auto sections = parsed->parser->getSections();
            auto text = std::find_if(sections.begin(), sections.end(), [](const Section& s) { return s.name == ".text"; });
            ASSERT_NE(text, sections.end());
            EXPECT_EQ(parsed->parser->readWord(0), odWord(path, text->fileOffset));
            ++compared;
        }
        // Guards against a pass in which the filter skipped every section.
        EXPECT_GT(compared, 0);
    }
}

TEST(ElfReader, WordReadsStopAtSectionBytes) {
    auto parsed = parseFile(fixture("elf_program.elf"));
    const ElfParser& elf = *parsed->parser;
    auto sections = elf.getSections();
    // Returns a copy of the named section. The name must exist in the fixture, as the search
    // result is dereferenced directly.
    auto byName = [&](const std::string& n) {
        return *std::find_if(sections.begin(), sections.end(), [&](const Section& s) { return s.name == n; });
    };
    const Section bss = byName(".bss");
    try {
        elf.readWord(bss.address + 8);
        FAIL() << "a word in .bss has no bytes";
    } catch (const std::runtime_error& e) {
        // The message carries the address in decimal, as std::to_string writes it.
        EXPECT_EQ(std::string(e.what()), "Invalid address for readWord: " + std::to_string(bss.address + 8));
    }
    // .data ends where .bss begins: its last word reads, a word three bytes before its end does not.
    const Section data = byName(".data");
    // The two sections must touch for the next checks to mean anything: a word at the end minus
    // three takes three bytes from .data and its fourth from .bss, and must be refused, not pieced
    // together.
    ASSERT_EQ(data.address + data.size, bss.address);
    EXPECT_NO_THROW(elf.readWord(data.address + data.size - 4));
    EXPECT_THROW(elf.readWord(data.address + data.size - 3), std::runtime_error);
    // Validity is about address ranges, not bytes: .bss addresses are valid although readWord
    // throws there. The end address is exclusive.
    EXPECT_TRUE(elf.isValidAddress(bss.address));
    EXPECT_FALSE(elf.isValidAddress(bss.address + bss.size));
    // Code sections win, and an address in data has no section while code exists.
    const Section text = byName(".text");
    EXPECT_EQ(elf.findSection(text.address + 4)->name, ".text");
    EXPECT_EQ(elf.findSection(data.address), nullptr);
}

TEST(ElfReader, FileWithoutSectionHeadersUsesLoadableSegments) {
    // Remove the section header table by patching e_shoff, e_shnum and e_shstrndx.
    const std::string original = fixture("elf_program.elf");
    auto bytes = readBytes(original);
    // Only section header fields are cleared; the program headers and the entry point stay intact
    // for the fallback to use.
    for (size_t at : {0x20, 0x21, 0x22, 0x23, 0x30, 0x31, 0x32, 0x33}) bytes[at] = 0;
    const std::string path = (scratchDir("noshdr") / "noshdr.elf").string();
    writeBytes(path, bytes);

    struct Load {
        uint32_t index, offset, address, fileSize, memSize;
        std::string flags;
    };
    std::vector<Load> loads;
    uint32_t index = 0;
    // The flags are matched as exactly three characters because readelf leaves a blank for a
    // missing one, as in "R E"; splitting on spaces would break them apart.
    static const std::regex header("^\\s+(\\w+)\\s+(0x[0-9a-f]+)\\s+(0x[0-9a-f]+)\\s+0x[0-9a-f]+\\s+"
                                   "(0x[0-9a-f]+)\\s+(0x[0-9a-f]+)\\s+(.{3})\\s+0x[0-9a-f]+$");
    for (const auto& line : lines(run(kReadelf + " -l -W " + original))) {
        std::smatch m;
        if (!std::regex_match(line, m, header)) continue;
        if (m[1] == "LOAD")
            loads.push_back({index, static_cast<uint32_t>(std::stoul(m[2], nullptr, 16)),
                             static_cast<uint32_t>(std::stoul(m[3], nullptr, 16)),
                             static_cast<uint32_t>(std::stoul(m[4], nullptr, 16)),
                             static_cast<uint32_t>(std::stoul(m[5], nullptr, 16)), m[6]});
        // Counts every program header, not just LOAD ones, because the reader names a section
        // after its header's index. A LOAD that follows one other header is "LOAD1".
        ++index;
    }
    ASSERT_EQ(loads.size(), 2u);

    auto parsed = parseFile(path);
    ASSERT_TRUE(parsed->ok);
    auto sections = parsed->parser->getSections();
    std::vector<Section> expected;
    for (const Load& l : loads) {
        Section s;
        s.name = "LOAD" + std::to_string(l.index);
        s.address = l.address;
        s.size = l.fileSize;
        s.fileOffset = l.offset;
        s.isCode = l.flags.find('E') != std::string::npos;
        // A segment section is data even when it is executable, unlike sections from real headers,
        // where the two exclude each other.
        s.isData = true;
        s.isReadOnly = l.flags.find('W') == std::string::npos;
        expected.push_back(s);
        // Memory beyond the file bytes becomes a second section. A segment at 0x500000 with 0x100
        // bytes in the file and 0x180 in memory gives a tail at 0x500100 of size 0x80.
        if (l.memSize > l.fileSize) {
            Section tail;
            tail.name = s.name + ".bss";
            tail.address = l.address + l.fileSize;
            tail.size = l.memSize - l.fileSize;
            tail.fileOffset = l.offset + l.fileSize;
            tail.isData = tail.isBss = true;
            expected.push_back(tail);
        }
    }
    // Two segments, of which exactly one has a zero-filled tail.
    ASSERT_EQ(sections.size(), 3u);
    ASSERT_EQ(sections.size(), expected.size());
    for (size_t i = 0; i < sections.size(); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(sections[i].name, expected[i].name);
        EXPECT_EQ(sections[i].address, expected[i].address);
        EXPECT_EQ(sections[i].size, expected[i].size);
        EXPECT_EQ(sections[i].fileOffset, expected[i].fileOffset);
        EXPECT_EQ(sections[i].isCode, expected[i].isCode);
        EXPECT_EQ(sections[i].isData, expected[i].isData);
        EXPECT_EQ(sections[i].isBss, expected[i].isBss);
        EXPECT_EQ(sections[i].isReadOnly, expected[i].isReadOnly);
        EXPECT_EQ(sections[i].data != nullptr, !expected[i].isBss);
        if (sections[i].data) {
            // Offset of the last aligned word that lies wholly inside: a size of 0x1A6 gives
            // 0x1A2, rounded down to 0x1A0.
            const uint32_t offset = (sections[i].size - 4) & ~3u;
            EXPECT_EQ(parsed->parser->readWord(sections[i].address + offset),
                      odWord(path, sections[i].fileOffset + offset));
        }
    }
    // Symbol tables are located through section headers, so none can be found now. The fallback
    // must also announce itself once, and its count of 3 includes the .bss tail.
    EXPECT_TRUE(parsed->parser->getSymbols().empty());
    auto events = parsed->diagnostics.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].message, "ELF has no section headers; using loadable segments as sections (3 entries).");
    EXPECT_EQ(parsed->parser->getEntryPoint(), 0x4001fcu);
}

TEST(ElfReader, RefusesFilesItCannotRead) {
    const auto dir = scratchDir("refuse");
    const std::string empty = (dir / "empty").string(),
                      missing = (dir / "missing.elf").string(), host = fixture("elf_host.o");
    writeBytes(empty, {});
    // An empty file, a missing one, a directory and a C source all fail the same way, with one
    // error event naming the path.
    for (const auto& path : {empty, missing, dir.string(),
                             std::string(BKW_SOURCE_DIR "/recompiler/frontend/tests/elf/program.c")}) {
        auto parsed = parseFile(path);
        EXPECT_FALSE(parsed->ok);
        auto events = parsed->diagnostics.events();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].severity, DiagnosticSeverity::Error);
        EXPECT_EQ(events[0].category, "elf");
        EXPECT_EQ(events[0].message, "Could not load ELF file: " + path);
    }
    // The host object is a readable ELF file for another machine, so it gets past loading and
    // fails with a different message. The accessors must still be callable afterwards and return
    // empty lists.
    auto parsed = parseFile(host);
    EXPECT_FALSE(parsed->ok);
    auto events = parsed->diagnostics.events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].message, "Not a MIPS ELF file");
    EXPECT_TRUE(parsed->parser->getSections().empty());
    EXPECT_TRUE(parsed->parser->getSymbols().empty());
    EXPECT_TRUE(parsed->parser->getRelocations().empty());
}
