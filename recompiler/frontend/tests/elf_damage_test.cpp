// Damaged guest files: every truncation of the fixtures and headers that point outside the file
// end in the reader's errors or in fewer sections, symbols and relocations, never in a read
// outside the image (this test also runs under the address and undefined-behaviour sanitizers).
#include "elf_test_support.h"

#include "diagnostics.h"
#include "elf_parser.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

using namespace quomp;
using namespace elftest;

namespace {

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
        // One load error, or one error per section or segment that the cut left outside.
        auto events = diagnostics.events();
        ASSERT_FALSE(events.empty()) << length;
        for (const DiagnosticEvent& e : events) {
            EXPECT_EQ(e.severity, DiagnosticSeverity::Error) << length << ": " << e.message;
            const bool loadError = e.message == "Could not load ELF file: " + path || e.message == "Not a MIPS ELF file";
            EXPECT_TRUE(loadError ? events.size() == 1
                                  : e.message.ends_with(fmt::format("does not lie in the file ({:#x} bytes)", length)))
                << length << ": " << e.message;
        }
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

struct QuompRun {
    int status = -1; // as pclose gives it; -1 when quomp could not be started
    std::string out; // standard output and standard error together
};

// Runs quomp on a configuration that reads `elf` and writes into `output`, written to `config`.
QuompRun runQuomp(const std::string& config, const std::string& elf, const std::string& output) {
    writeText(config, "[general]\ninput = \"" + elf + "\"\noutput = \"" + output + "\"\n");
    const std::string command = std::string(BKW_BINARY_DIR) + "/recompiler/quomp " + config + " 2>&1";
    QuompRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        ADD_FAILURE() << "cannot run " << command;
        return run;
    }
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
    run.status = pclose(pipe);
    return run;
}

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

// The errors of a parse, in order.
std::vector<std::string> errorsOf(const Diagnostics& diagnostics) {
    std::vector<std::string> out;
    for (const DiagnosticEvent& e : diagnostics.events())
        if (e.severity == DiagnosticSeverity::Error) out.push_back(e.category + ": " + e.message);
    return out;
}

TEST(ElfDamage, SectionsOutsideTheFileFailTheParse) {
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
    SectionSpec bss; // no bytes: where its header points does not matter
    bss.name = ".bss";
    bss.type = kNobits;
    bss.flags = kAlloc | kWrite;
    bss.address = 0x400000;
    bss.size = 0x10000000;
    bss.offsetOverride = 0x7FFFFF00;
    SectionSpec empty; // likewise for an empty section
    empty.name = ".empty";
    empty.offsetOverride = 0x7FFFFF00;
    w.sections = {text, outside, oversized, bss, empty};
    w.symbols = {{"f", 0x100000, 8}};
    auto bytes = w.build();
    const auto dir = scratchDir("outside");
    const std::string path = (dir / "outside.elf").string();
    writeBytes(path, bytes);
    const std::string fileSize = fmt::format("{:#x} bytes", bytes.size());
    {
        Diagnostics diagnostics;
        ElfParser parser(path);
        parser.setDiagnostics(&diagnostics);
        EXPECT_FALSE(parser.parse());
        const auto errors = errorsOf(diagnostics);
        ASSERT_EQ(errors.size(), 2u) << ::testing::PrintToString(errors);
        EXPECT_EQ(errors[0], "elf: Section 2 (.outside) at offset 0x7fffff00 with size 0x8 does not lie in the file (" +
                                 fileSize + ")");
        EXPECT_TRUE(errors[1].starts_with("elf: Section 3 (.oversized) at offset 0x")) << errors[1];
        EXPECT_TRUE(errors[1].ends_with(" with size 0x100000 does not lie in the file (" + fileSize + ")")) << errors[1];
        EXPECT_TRUE(parser.getSections().empty());
    }
    // Without the two, the same file parses, the no-bits and the empty section included.
    w.sections = {text, bss, empty};
    writeBytes(path, w.build());
    {
        Diagnostics diagnostics;
        ElfParser parser(path);
        parser.setDiagnostics(&diagnostics);
        ASSERT_TRUE(parser.parse()) << ::testing::PrintToString(errorsOf(diagnostics));
        EXPECT_EQ(parser.readWord(0x100000), 0x03E00008u);
        EXPECT_THROW(parser.readWord(0x400000), std::runtime_error);
    }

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
        Diagnostics diagnostics;
        ElfParser p(path);
        p.setDiagnostics(&diagnostics);
        EXPECT_FALSE(p.parse()); // the table's bytes are not all in the file
        const auto errors = errorsOf(diagnostics);
        ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
        EXPECT_TRUE(errors[0].starts_with("elf: Section 2 (.symtab) at offset 0x")) << errors[0];
        EXPECT_TRUE(p.getSymbols().empty());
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
        const auto [status, out] = runQuomp(config, elf, (dir / "out").string());
        ASSERT_TRUE(WIFEXITED(status)) << out;
        EXPECT_EQ(WEXITSTATUS(status), 1) << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        EXPECT_NE(out.find("Failed to parse ELF file: " + elf), std::string::npos) << out;
        EXPECT_NE(out.find("Failed to initialize recompiler"), std::string::npos) << out;
    }
}

// The copies of a real guest that damage.py makes: quomp refuses each damaged one with an error
// that names the section or segment, and takes the legal ones as they are.
TEST(ElfDamage, QuompRefusesRangesOutsideTheFileAndTakesTheLegalCases) {
    const auto dir = scratchDir("quomp_ranges");
    const std::string fileSize = fmt::format("{:#x} bytes", readBytes(fixture("elf_program.elf")).size());
    struct Case {
        const char* name;
        std::string message; // empty: the run succeeds
    } cases[] = {
        {"text_offset_past_end", "Section 5 (.text) at offset "},
        {"text_runs_past_end", "Section 5 (.text) at offset 0x160 with size "},
        {"text_huge_size", "Section 5 (.text) at offset 0x160 with size 0xfffffff0 does not lie in the file (" + fileSize + ")"},
        {"segment_offset_past_end", "Segment 2 (LOAD2) at offset "},
        {"segment_runs_past_end", "Segment 2 (LOAD2) at offset 0x0 with size "},
        {"segment_huge_size", "Segment 2 (LOAD2) at offset 0x0 with size 0xfffffff0 does not lie in the file (" + fileSize + ")"},
        {"legal_nobits_past_end", ""},
        {"legal_empty_at_end", ""},
        {"legal_no_section_headers", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string elf = fixture(std::string("damaged/") + c.name + ".elf");
        const std::string config = (dir / (std::string(c.name) + ".toml")).string();
        const auto [status, out] = runQuomp(config, elf, (dir / c.name).string());
        ASSERT_TRUE(WIFEXITED(status)) << out;
        if (c.message.empty()) {
            EXPECT_EQ(WEXITSTATUS(status), 0) << out;
            EXPECT_NE(out.find("Recompilation completed successfully"), std::string::npos) << out;
            continue;
        }
        EXPECT_EQ(WEXITSTATUS(status), 1) << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        EXPECT_NE(out.find("does not lie in the file (" + fileSize + ")"), std::string::npos) << out;
        EXPECT_NE(out.find("Failed to parse ELF file: " + elf), std::string::npos) << out;
        EXPECT_EQ(out.find("Recompilation completed successfully"), std::string::npos) << out;
    }
}
