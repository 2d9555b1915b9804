#include "quompiler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace quomp {
namespace {

namespace fs = std::filesystem;

std::string writeConfig(const std::string& name, const std::string& text) {
    fs::path dir = fs::path(BKW_TEST_BINARY_DIR) / "quompiler_test";
    fs::create_directories(dir);
    fs::path path = dir / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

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

    std::map<uint32_t, std::string> bindings(quompiler.getStubHandlerBindings().begin(),
                                             quompiler.getStubHandlerBindings().end());
    EXPECT_EQ(bindings, (std::map<uint32_t, std::string>{{0x100, "my_memcpy"}, {0x200, "printf"},
                                                          {0x400, "unknown_thing"}}));

    struct Case {
        Function function;
        bool configured;
    };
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
    EXPECT_FALSE(fs::exists(fs::current_path() / "unused"));
}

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

} // namespace
} // namespace quomp
