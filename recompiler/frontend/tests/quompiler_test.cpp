/*
 * Runs Quompiler::initialize() on small configurations and guest ELF files, then checks what it
 * leaves behind: stub bindings, runtime info, counters, diagnostics and the output folder. Each
 * test writes a TOML file with writeConfig, passes its path to a Quompiler and reads the results
 * through the getters after initialize() has returned. eventsIn narrows the diagnostics to one
 * category, and readelfCounts supplies independent numbers to hold against the counters. Several
 * checks use an event's index or take the last event, so the order in which events are recorded is
 * pinned as well as their text.
 */
#include "quompiler.h"
#include "frontend_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

namespace quomp {
namespace {

namespace fs = std::filesystem;

std::string writeConfig(const std::string& name, const std::string& text) {
    return frontendtest::writeConfig("quompiler_test", name, text);
}

// The guest ELF files must already be in the test binary directory; nothing here builds them.
std::string guest(const std::string& name) { return std::string(BKW_TEST_BINARY_DIR) + "/" + name; }

using frontendtest::CapturedStdout;

using frontendtest::commandOutput;

// Section and relocation counts as binutils' readelf sees them.
struct ReadelfCounts {
    size_t sections = 0;
    size_t relocations = 0;
};
// Runs readelf twice, once for the section table and once for the relocations. If the tool prints
// nothing, both counts stay 0, so a caller has to check that sections is above 0 before relying on
// either.
ReadelfCounts readelfCounts(const std::string& path) {
    ReadelfCounts counts;
    std::istringstream sections(commandOutput("mipsel-linux-gnu-readelf -S -W '" + path + "'"));
    std::string line;
    // Matches rows that start with a bracketed index, such as "[ 0]" or "[12]". The heading row
    // starts with "[Nr]", has no digits there and is not counted, while the null section with
    // index 0 is.
    const std::regex sectionLine(R"(^\s*\[\s*\d+\] )");
    while (std::getline(sections, line)) counts.sections += std::regex_search(line, sectionLine) ? 1 : 0;
    std::istringstream relocations(commandOutput("mipsel-linux-gnu-readelf -r -W '" + path + "'"));
    // readelf heads each relocation section with a line such as "contains 3 entries:". The
    // captured numbers are summed over the sections, and stopping at "entr" accepts both "entry"
    // and "entries".
    const std::regex entries(R"(contains (\d+) entr)");
    std::smatch match;
    while (std::getline(relocations, line)) {
        if (std::regex_search(line, match, entries)) counts.relocations += std::stoul(match[1]);
    }
    return counts;
}

// The paths go into TOML basic strings without escaping, so they must not hold quotes or
// backslashes. The text ends inside the [general] table.
std::string generalTable(const std::string& input, const std::string& output) {
    return "[general]\ninput = \"" + input + "\"\noutput = \"" + output + "\"\n";
}

// Returns copies in the order they were recorded, so tests can index the result by position.
std::vector<DiagnosticEvent> eventsIn(Diagnostics& diagnostics, const std::string& category) {
    std::vector<DiagnosticEvent> found;
    for (const DiagnosticEvent& event : diagnostics.events()) {
        if (event.category == category) found.push_back(event);
    }
    return found;
}

// The configuration lists are read before the ELF file, so an input that cannot be read still
// leaves the stub bindings in place.
TEST(Quompiler, StubEntriesBindHandlersAndTheLatestWins) {
    // Address 0x100 is bound three times: going from memcpy to my_memcpy is a conflict and gives
    // the one warning, while the third entry repeats my_memcpy with spaces around the @ and gives
    // none. "@0x300" lacks a name and "plain_name" lacks an address, so neither appears among the
    // bindings.
    const std::string path = writeConfig("stubs.toml", R"([general]
input = "does_not_exist.elf"
output = "unused"
stubs = ["memcpy@0x100", "my_memcpy@0x100", "my_memcpy @ 0x100", "printf@0x200", "@0x300",
         "unknown_thing@0x400", "plain_name"]
)");
    Quompiler quompiler(path);
    EXPECT_FALSE(quompiler.initialize());

    std::vector<DiagnosticEvent> warnings = eventsIn(quompiler.getDiagnostics(), "config");
    std::erase_if(warnings, [](const DiagnosticEvent& e) { return e.severity != DiagnosticSeverity::Warning; });
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].message,
              "Multiple stub handler bindings for 0x100 (keeping latest 'my_memcpy', previous 'memcpy')");
    EXPECT_FALSE(warnings[0].hasAddress);

    // Copying into an ordered map makes the comparison independent of the order in which the
    // getter's container is walked.
    std::map<uint32_t, std::string> bindings(quompiler.getStubHandlerBindings().begin(),
                                             quompiler.getStubHandlerBindings().end());
    EXPECT_EQ(bindings, (std::map<uint32_t, std::string>{{0x100, "my_memcpy"}, {0x200, "printf"},
                                                          {0x400, "unknown_thing"}}));

    struct Case {
        Function function;
        bool configured;
    };
    // A binding at the function's start address is decisive, even when it names no runtime handler
    // and the function's own name would. Without a binding the function's name is looked up: one
    // leading underscore is tolerated, case matters and an empty name is never a stub.
    const Case cases[] = {
        {{"anything", 0x200}, true},     // bound to printf
        {{"memcpy", 0x100}, false},      // the binding my_memcpy decides, and it is unknown
        {{"FlushCache", 0x300}, true},   // no binding: the function's own name
        {{"_memcpy", 0x999}, true},
        {{"unknown_thing", 0x400}, false},
        {{"Printf", 0x500}, false},
        {{"", 0x600}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function.name);
        EXPECT_EQ(quompiler.isConfiguredStub(c.function), c.configured);
    }

    std::vector<DiagnosticEvent> elfErrors = eventsIn(quompiler.getDiagnostics(), "elf");
    ASSERT_FALSE(elfErrors.empty());
    EXPECT_EQ(elfErrors.back().message, "Failed to parse ELF file: does_not_exist.elf");
    // The relative output path would resolve against the working directory, so a folder made in
    // spite of the failed ELF read would show up here.
    EXPECT_FALSE(fs::exists(fs::current_path() / "unused"));
}

// The configuration lacks the output key. The same text is recorded first under "config" with a
// prefix and then bare under "initialize".
TEST(Quompiler, ConfigurationErrorIsReportedTwice) {
    Quompiler quompiler(writeConfig("no_output.toml", "[general]\ninput = \"x\"\n"));
    EXPECT_FALSE(quompiler.initialize());
    std::vector<DiagnosticEvent> events = quompiler.getDiagnostics().events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1].category, "config");
    EXPECT_EQ(events[1].severity, DiagnosticSeverity::Error);
    EXPECT_EQ(events[2].category, "initialize");
    EXPECT_EQ(events[2].severity, DiagnosticSeverity::Error);
    EXPECT_EQ(events[1].message, "Error parsing configuration file: " + events[2].message);
}

TEST(QuompilerInitialize, ReadsEntryBssGpInitializersAndRelocations) {
    const fs::path output = fs::path(BKW_TEST_BINARY_DIR) / "quompiler_test" / "layout_out" / "a" / "b";
    // Two parents up is layout_out, so initialize() has to create all of layout_out/a/b and not
    // just the last level.
    fs::remove_all(output.parent_path().parent_path());
    const std::string elf = guest("initialize_layout.elf");
    Quompiler quompiler(writeConfig("layout.toml", generalTable(elf, output.string())));
    std::string progress;
    {
        // Standard output is captured for this block only. The text is copied out because the
        // expected line is built later, from the counters.
        CapturedStdout captured;
        ASSERT_TRUE(quompiler.initialize());
        progress = captured.text();
    }

    const RuntimeInfo& info = quompiler.getRuntimeInfo();
    EXPECT_TRUE(info.valid);
    EXPECT_EQ(info.entryPoint, 0x10000u);
    EXPECT_EQ(info.bssStart, 0x1000u);
    EXPECT_EQ(info.bssEnd, 0x2100u);
    EXPECT_EQ(info.gp, 0x28000u);
    EXPECT_EQ(info.entryFunctionName, "");
    EXPECT_EQ(quompiler.getInitializerAddresses(), (std::unordered_set<uint32_t>{0x1000}));
    EXPECT_TRUE(fs::is_directory(output));

    std::vector<DiagnosticEvent> events = quompiler.getDiagnostics().events();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[1].message, "ELF entry point: 0x10000");
    // bssEnd is the first address past the range, so the size is 0x2100 - 0x1000 = 0x1100.
    EXPECT_EQ(events[2].message, "BSS range: 0x1000 - 0x2100 (size 0x1100), gp=0x28000");
    EXPECT_EQ(events[2].category, "elf");
    EXPECT_EQ(events[3].severity, DiagnosticSeverity::Warning);
    EXPECT_EQ(events[3].category, "relocation");
    // When two relocations at one address name different symbols, the first one stays. This is
    // only a warning, and initialize() still succeeds.
    EXPECT_EQ(events[3].message, "multiple relocation symbols at 0x20000 (keeping '_start', ignoring 'helper')");

    const ReadelfCounts expected = readelfCounts(elf);
    ASSERT_GT(expected.sections, 0u) << "readelf did not run";
    Diagnostics::Counters counts = quompiler.getDiagnostics().counters();
    EXPECT_EQ(counts.functionsDiscovered, quompiler.getFunctions().size());
    // Only a lower bound is fixed for functions, whereas sections and relocations must equal
    // readelf's numbers.
    EXPECT_GE(counts.functionsDiscovered, 2u);
    EXPECT_EQ(counts.sections, expected.sections);
    EXPECT_EQ(counts.relocations, expected.relocations);
    // The whole captured text is compared, so an extra line printed during initialize() would fail
    // the test.
    EXPECT_EQ(progress, "[recompiler] parsing config\n[recompiler] parsing ELF\n[recompiler] extracted " +
                            std::to_string(counts.functionsDiscovered) + " functions, " +
                            std::to_string(counts.symbols) + " symbols, " + std::to_string(expected.sections) +
                            " sections, " + std::to_string(expected.relocations) + " relocations\n");
}

// With entry point 0 the BSS range and gp are still found and logged, but none of them reaches
// RuntimeInfo, which stays invalid with zero fields.
TEST(QuompilerInitialize, EntryPointZeroLeavesRuntimeInfoInvalid) {
    const fs::path output = fs::path(BKW_TEST_BINARY_DIR) / "quompiler_test" / "entry0_out";
    Quompiler quompiler(writeConfig("entry0.toml", generalTable(guest("initialize_entry0.elf"), output.string())));
    ASSERT_TRUE(quompiler.initialize());
    const RuntimeInfo& info = quompiler.getRuntimeInfo();
    EXPECT_FALSE(info.valid);
    // The OR of the four values is 0 only if each of them is 0.
    EXPECT_EQ(info.entryPoint | info.bssStart | info.bssEnd | info.gp, 0u);
    std::vector<DiagnosticEvent> events = eventsIn(quompiler.getDiagnostics(), "elf");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].message, "ELF entry point: 0x0");
    EXPECT_EQ(events[1].message, "BSS range: 0x1000 - 0x2100 (size 0x1100), gp=0x28000");
}

TEST(QuompilerInitialize, GuestWithoutCodeStopsBeforeTheOutputFolder) {
    const fs::path output = fs::path(BKW_TEST_BINARY_DIR) / "quompiler_test" / "no_code_out";
    // A folder left by an earlier run would make the final check fail, so it is removed first.
    fs::remove_all(output);
    Quompiler quompiler(writeConfig("no_code.toml", generalTable(guest("initialize_no_code.elf"), output.string())));
    EXPECT_FALSE(quompiler.initialize());
    std::vector<DiagnosticEvent> events = quompiler.getDiagnostics().events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().severity, DiagnosticSeverity::Error);
    EXPECT_EQ(events.back().category, "elf");
    EXPECT_EQ(events.back().message, "No functions found in ELF file.");
    EXPECT_FALSE(events.back().hasAddress);
    EXPECT_FALSE(fs::exists(output));
}

TEST(QuompilerInitialize, OutputFolderThatCannotBeMadeFails) {
    const fs::path blocker = fs::path(BKW_TEST_BINARY_DIR) / "quompiler_test" / "plain_file";
    // A regular file takes the place of a parent folder, so "plain_file/sub" cannot be created.
    // The temporary stream is closed at the end of this statement.
    std::ofstream(blocker) << "a file where a folder should go";
    Quompiler quompiler(
        writeConfig("blocked.toml", generalTable(guest("initialize_layout.elf"), (blocker / "sub").string())));
    EXPECT_FALSE(quompiler.initialize());
    std::vector<DiagnosticEvent> events = quompiler.getDiagnostics().events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().severity, DiagnosticSeverity::Error);
    EXPECT_EQ(events.back().category, "initialize");
    // Only the blocking path's name is required in the message; the rest of the wording is left
    // open.
    EXPECT_NE(events.back().message.find("plain_file"), std::string::npos) << events.back().message;
}

} // namespace
} // namespace quomp
