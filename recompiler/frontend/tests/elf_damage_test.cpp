// Damaged guest files: every truncation of the fixtures and headers that point outside the file
// end in the reader's errors or in fewer sections, symbols and relocations, never in a read
// outside the image (this test also runs under the address and undefined-behaviour sanitizers).
#include "elf_test_support.h"

#include "diagnostics.h"
#include "elf_parser.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

using namespace quomp;
using namespace elftest;

namespace {

// Parses the first `length` bytes and touches everything the reader hands out.
// The end of the section header table of a little- or big-endian ELF32 file.
size_t sectionTableEnd(const std::vector<uint8_t>& b) {
    const bool big = b[5] == 2;
    auto get = [&](size_t at, int width) {
        uint32_t v = 0;
        for (int i = 0; i < width; ++i) v |= uint32_t{b[at + (big ? width - 1 - i : i)]} << (8 * i);
        return v;
    };
    return get(0x20, 4) + size_t{get(0x30, 2)} * get(0x2E, 2);
}

// Parses the first `length` bytes and touches everything the reader hands out. A file cut
// before the end of its section header table is refused as a whole.
void parseTruncated(const std::vector<uint8_t>& bytes, size_t length, const std::string& path) {
    writeBytes(path, bytes, length);
    Diagnostics diagnostics;
    ElfParser parser(path);
    parser.setDiagnostics(&diagnostics);
    const bool ok = parser.parse();
    if (length < sectionTableEnd(bytes)) {
        EXPECT_FALSE(ok) << "parsed with the section headers cut at " << length;
    }
    if (!ok) {
        auto events = diagnostics.events();
        ASSERT_EQ(events.size(), 1u) << length;
        EXPECT_TRUE(events[0].message == "Could not load ELF file: " + path || events[0].message == "Not a MIPS ELF file")
            << length << ": " << events[0].message;
        return;
    }
    uint64_t sum = 0;
    for (const Section& s : parser.getSections()) {
        if (!s.data) continue;
        EXPECT_LE(uint64_t{s.fileOffset} + s.size, length) << s.name << " at length " << length;
        for (uint32_t i = 0; i < s.size; ++i) sum += s.data[i];
        if (s.size >= 4) sum += parser.readWord(s.address + s.size - 4);
    }
    for (const Symbol& s : parser.getSymbols()) sum += s.name.size();
    for (const Relocation& r : parser.getRelocations()) sum += r.symbolName.size();
    sum += parser.getFunctions().size();
    EXPECT_GE(sum, 0u);
}

// Thousands of short-lived files: kept in memory when the machine offers a tmpfs.
struct TruncationFile {
    std::filesystem::path dir;
    TruncationFile() {
        const std::filesystem::path shm = "/dev/shm";
        dir = std::filesystem::is_directory(shm) ? shm / ("quomp_truncate_" + std::to_string(getpid()))
                                                 : scratchDir("truncate");
        std::filesystem::create_directories(dir);
    }
    ~TruncationFile() { std::filesystem::remove_all(dir); }
    std::string path() const { return (dir / "cut.elf").string(); }
};

} // namespace

TEST(ElfDamage, EveryTruncationOfTheFixturesIsHandled) {
    TruncationFile file;
    const std::string path = file.path();
    for (const auto& name : {"elf_program.elf", "elf_program_be.o", "elf_program.o", "elf_recompile.elf"}) {
        SCOPED_TRACE(name);
        const auto bytes = readBytes(fixture(name));
        ASSERT_GT(bytes.size(), 1000u);
        // Every length through the headers and small files; a stride through the padding of
        // the large one, with every length near its section header table.
        const size_t dense = bytes.size() <= 16384 ? bytes.size() : 4096;
        for (size_t length = 0; length <= dense; ++length) parseTruncated(bytes, length, path);
        for (size_t length = dense; length < bytes.size(); length += 17) parseTruncated(bytes, length, path);
        for (size_t length = bytes.size() > 2048 ? bytes.size() - 2048 : 0; length <= bytes.size(); ++length)
            parseTruncated(bytes, length, path);
        if (HasFatalFailure()) return;
    }
    // The whole files still parse.
    for (const auto& name : {"elf_program.elf", "elf_program_be.o"}) {
        ElfParser parser(fixture(name));
        EXPECT_TRUE(parser.parse());
    }
}

TEST(ElfDamage, HeadersPointingOutsideTheFileGiveNoBytes) {
    ElfWriter w;
    SectionSpec text;
    text.name = ".text";
    text.flags = kAlloc | kExec;
    text.address = 0x100000;
    text.bytes = wordBytes({0x03E00008, 0});
    SectionSpec outside = text; // claims bytes far beyond the end of the file
    outside.name = ".outside";
    outside.address = 0x200000;
    outside.offsetOverride = 0x7FFFFF00;
    SectionSpec oversized = text; // starts inside the file, runs past its end
    oversized.name = ".oversized";
    oversized.address = 0x300000;
    oversized.size = 0x100000;
    w.sections = {text, outside, oversized};
    w.symbols = {{"f", 0x100000, 8}};
    auto bytes = w.build();
    const auto dir = scratchDir("outside");
    const std::string path = (dir / "outside.elf").string();
    writeBytes(path, bytes);
    ElfParser parser(path);
    ASSERT_TRUE(parser.parse());
    auto sections = parser.getSections();
    ASSERT_EQ(sections.size(), 7u);
    EXPECT_NE(sections[1].data, nullptr);
    EXPECT_EQ(sections[2].data, nullptr);
    EXPECT_EQ(sections[3].data, nullptr);
    EXPECT_EQ(sections[3].size, 0x100000u); // the header's size is still reported
    EXPECT_THROW(parser.readWord(0x200000), std::runtime_error);
    EXPECT_THROW(parser.readWord(0x300000), std::runtime_error);
    EXPECT_EQ(parser.readWord(0x100000), 0x03E00008u);
    ASSERT_EQ(parser.getSymbols().size(), 1u);

    // A symbol table that claims far more entries than the file holds, and names that point past
    // the string table or run to its end without a terminator.
    ElfWriter t;
    t.sections = {text};
    t.symbols = {{"kept", 0x100000, 8}, {"second", 0x100004, 4}};
    auto table = t.build();
    // The .symtab header is the third section header; its size field sits at offset 20 (ELF32).
    const uint32_t shoff = table[0x20] | table[0x21] << 8 | table[0x22] << 16 | uint32_t{table[0x23]} << 24;
    const size_t symtabHeader = shoff + 2 * 40;
    const size_t strtabHeader = shoff + 3 * 40;
    auto patched = table;
    for (int i = 0; i < 4; ++i) patched[symtabHeader + 20 + i] = 0x7F; // sh_size
    writeBytes(path, patched);
    {
        ElfParser p(path);
        ASSERT_TRUE(p.parse());
        EXPECT_TRUE(p.getSymbols().empty()); // the table's bytes are not all in the file
    }
    patched = table;
    // Shorten .strtab so that "second" loses its terminator and the last name starts past its end.
    const uint32_t strtabSize = patched[strtabHeader + 20];
    ASSERT_EQ(strtabSize, 1u + 5 + 7);
    patched[strtabHeader + 20] = static_cast<uint8_t>(strtabSize - 3);
    writeBytes(path, patched);
    {
        ElfParser p(path);
        ASSERT_TRUE(p.parse());
        auto symbols = p.getSymbols();
        ASSERT_EQ(symbols.size(), 2u);
        EXPECT_EQ(symbols[0].name, "kept");
        EXPECT_EQ(symbols[1].name, "seco");
    }
    patched[strtabHeader + 20] = 5; // "second" now starts past the table's end: no name, dropped
    writeBytes(path, patched);
    {
        ElfParser p(path);
        ASSERT_TRUE(p.parse());
        auto symbols = p.getSymbols();
        ASSERT_EQ(symbols.size(), 1u);
        EXPECT_EQ(symbols[0].name, "kept");
    }
}

TEST(ElfDamage, QuompEndsWithExitCodeOneOnDamagedInput) {
    const auto dir = scratchDir("quomp_damaged");
    const auto program = readBytes(fixture("elf_program.elf"));
    struct Case {
        std::string name;
        std::vector<uint8_t> bytes;
        std::string message;
    } cases[] = {
        {"empty", {}, "Could not load ELF file: "},
        {"header_cut", std::vector<uint8_t>(program.begin(), program.begin() + 40), "Could not load ELF file: "},
        {"tables_cut", std::vector<uint8_t>(program.begin(), program.end() - 100), "Could not load ELF file: "},
        {"host", readBytes(fixture("elf_host.o")), "Not a MIPS ELF file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string elf = (dir / (c.name + ".elf")).string(), config = (dir / (c.name + ".toml")).string();
        writeBytes(elf, c.bytes);
        writeText(config, "[general]\ninput = \"" + elf + "\"\noutput = \"" + (dir / "out").string() + "\"\n");
        const std::string command = std::string(BKW_BINARY_DIR) + "/recompiler/quomp " + config + " 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string out;
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
        const int status = pclose(pipe);
        ASSERT_TRUE(WIFEXITED(status)) << out;
        EXPECT_EQ(WEXITSTATUS(status), 1) << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        EXPECT_NE(out.find("Failed to parse ELF file: " + elf), std::string::npos) << out;
        EXPECT_NE(out.find("Failed to initialize recompiler"), std::string::npos) << out;
    }
}
