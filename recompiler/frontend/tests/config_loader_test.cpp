#include "config_loader.h"
#include "diagnostics.h"
#include "frontend_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace quomp {
namespace {

// The path starts at BKW_SOURCE_DIR and not at the working directory of the test run. Nothing here
// checks that the file exists, which the missing-file case relies on.
std::string fixture(const std::string& name) {
    return std::string(BKW_SOURCE_DIR) + "/recompiler/frontend/tests/config/" + name;
}

// A configuration file written by the test itself, for the cases that need one key changed.
std::string writeConfig(const std::string& name, const std::string& text) {
    return frontendtest::writeConfig("config_loader_test", name, text);
}

// Holds just the two required keys. The text ends inside the [general] table, so keys appended to
// it belong to [general] until another header follows; a root key has to be placed in front of it.
const std::string kGeneral = "[general]\ninput = \"in.elf\"\noutput = \"out\"\n";

// The loader keeps no tie to the test beyond this call. Exceptions from loadConfig() pass straight
// through to the caller.
RecompilerConfig load(const std::string& path, Diagnostics& diagnostics) {
    ConfigLoader loader(path);
    loader.setDiagnostics(&diagnostics);
    return loader.loadConfig();
}

// Returns copies in the order the events were recorded, so an index into the result counts events
// of that severity alone.
std::vector<DiagnosticEvent> eventsOf(const Diagnostics& diagnostics, DiagnosticSeverity severity) {
    std::vector<DiagnosticEvent> found;
    for (const DiagnosticEvent& event : diagnostics.events()) {
        if (event.severity == severity) found.push_back(event);
    }
    return found;
}

TEST(ConfigLoader, MinimalFileKeepsEveryDefault) {
    Diagnostics diagnostics;
    const std::string path = fixture("minimal.toml");
    RecompilerConfig config = load(path, diagnostics);
    EXPECT_EQ(config.inputPath, "in.elf");
    EXPECT_EQ(config.outputPath, "out");
    EXPECT_EQ(config.ghidraOutput, "");
    EXPECT_FALSE(config.singleFileOutput);
    EXPECT_FALSE(config.lowMemoryMode);
    EXPECT_EQ(config.outputWorkerThreads, 0u);
    EXPECT_FALSE(config.patchSyscalls);
    // These two patch switches default to on, unlike patchSyscalls, so a loader that simply zeroed
    // its booleans would fail here.
    EXPECT_TRUE(config.patchCop0);
    EXPECT_TRUE(config.patchCache);
    EXPECT_TRUE(config.skip.empty() && config.stubs.empty() && config.entryPoints.empty());
    EXPECT_TRUE(config.patches.empty() && config.mmio.empty() && config.jumpTables.empty());

    std::vector<DiagnosticEvent> events = diagnostics.events();
    // Asserts instead of expecting, because events[0] is read next. Exactly one event also proves
    // that absent optional keys cause no warning.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].severity, DiagnosticSeverity::Info);
    EXPECT_EQ(events[0].category, "config");
    EXPECT_EQ(events[0].message, "Parsing toml file: " + path);
}

TEST(ConfigLoader, FullFileReadsEveryKeyWithItsFallbacks) {
    Diagnostics diagnostics;
    RecompilerConfig config = load(fixture("full.toml"), diagnostics);

    EXPECT_EQ(config.inputPath, "game.elf");
    EXPECT_EQ(config.outputPath, "out/dir");
    EXPECT_EQ(config.ghidraOutput, "map.csv");
    EXPECT_TRUE(config.singleFileOutput);
    EXPECT_TRUE(config.lowMemoryMode);
    // The worker count is capped at twice the hardware threads. With one thread the cap is 2 and
    // the value survives; when the system reports 0 the cap is 0, so the check is left out.
    if (std::thread::hardware_concurrency() > 0) {
        EXPECT_EQ(config.outputWorkerThreads, 2u) << "the plural key wins over the singular one";
    }
    EXPECT_TRUE(config.patchSyscalls);
    EXPECT_FALSE(config.patchCop0);
    EXPECT_FALSE(config.patchCache);

    // [general] stubs is no array, so the root list counts; [general] skip is, so it wins.
    EXPECT_EQ(config.stubs, (std::vector<std::string>{"root_stub", "memcpy@0x100"}));
    EXPECT_EQ(config.skip, (std::vector<std::string>{"func@bad", "0x1000"}));
    // Vectors compare in order, and this order is that of text, not of value: "0x100" stands
    // before "0x20".
    EXPECT_EQ(config.entryPoints, (std::vector<std::string>{"0x10", "0x100", "0x20", "0x30", "0x40"}));

    // Copying into an ordered map makes the comparison independent of the container's own
    // iteration order. Patch values stay text, while their addresses are already numbers.
    std::map<uint32_t, std::string> patches(config.patches.begin(), config.patches.end());
    EXPECT_EQ(patches, (std::map<uint32_t, std::string>{{0x100, "0x10"}, {0x200, "nop"}, {0x500, "0x23456789"}}));

    std::map<uint32_t, uint32_t> mmio(config.mmio.begin(), config.mmio.end());
    EXPECT_EQ(mmio, (std::map<uint32_t, uint32_t>{
                        {0x1000, 0x10000000}, {0x1004, 0x12000000}, {0x1008, 0}, {0x100C, 0x10003000}}));

    ASSERT_EQ(config.jumpTables.size(), 2u);
    const JumpTable& first = config.jumpTables[0];
    EXPECT_EQ(first.address, 0x5000u);
    EXPECT_EQ(first.baseRegister, 31u);
    ASSERT_EQ(first.entries.size(), 2u);
    // The indexes 0 and 7 show that an entry's index is not simply its position in the list.
    EXPECT_EQ(first.entries[0].index, 0u);
    EXPECT_EQ(first.entries[0].target, 0x100u);
    EXPECT_EQ(first.entries[1].index, 7u);
    EXPECT_EQ(first.entries[1].target, 0x200u);
    const JumpTable& second = config.jumpTables[1];
    EXPECT_EQ(second.address, 0x8000u);
    EXPECT_EQ(second.baseRegister, 0u);
    ASSERT_EQ(second.entries.size(), 1u);
    EXPECT_EQ(second.entries[0].index, 2u);
    EXPECT_EQ(second.entries[0].target, 0x40u);

    EXPECT_TRUE(eventsOf(diagnostics, DiagnosticSeverity::Warning).empty());
    EXPECT_TRUE(eventsOf(diagnostics, DiagnosticSeverity::Error).empty());
}

TEST(ConfigLoader, WorkerCountFallsBackAndClamps) {
    // Widened before doubling so the product is computed in 64 bits. It is 0 where the thread
    // count is unknown.
    const int64_t upper = 2 * static_cast<int64_t>(std::thread::hardware_concurrency());
    struct Case {
        std::string keys;
        uint32_t expected;
        std::string warning; // empty: none expected
    };
    // With 8 hardware threads the limit is 16, so 100000 becomes 16 with a warning. A string or a
    // float is not taken as a count: the string lets the singular key supply 1, and 1.0 leaves the
    // default 0, both without a warning. The value -5000000000 does not fit in 32 bits, yet the
    // warning must show it in full, so the range check has to come before narrowing. The warning
    // names the plural key even when the singular one was read.
    const Case cases[] = {
        {"output_worker_threads = -1\n", 0, "output_worker_threads value -1 is out of range; clamped to 0."},
        {"output_worker_threads = \"4\"\noutput_worker_thread = 1\n", 1, ""},
        {"output_worker_thread = 1\n", 1, ""},
        {"output_worker_threads = 1.0\n", 0, ""},
        {"output_worker_threads = 100000\n", static_cast<uint32_t>(upper),
         "output_worker_threads value 100000 is out of range; clamped to " + std::to_string(upper) + "."},
        {"output_worker_thread = -5000000000\n", 0,
         "output_worker_threads value -5000000000 is out of range; clamped to 0."},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        Diagnostics diagnostics;
        RecompilerConfig config = load(writeConfig("workers" + std::to_string(n++) + ".toml", kGeneral + c.keys),
                                       diagnostics);
        // With a limit of 0 a requested 1 is clamped too, so those expectations do not apply. The
        // cases that expect 0 still run.
        if (upper < 1 && c.expected == 1) continue; // a system that reports no hardware threads
        EXPECT_EQ(config.outputWorkerThreads, c.expected);
        std::vector<DiagnosticEvent> warnings = eventsOf(diagnostics, DiagnosticSeverity::Warning);
        if (c.warning.empty()) {
            EXPECT_TRUE(warnings.empty());
        } else {
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_EQ(warnings[0].category, "config");
            EXPECT_EQ(warnings[0].message, c.warning);
        }
    }
}

TEST(ConfigLoader, EveryErrorIsReportedOnceAndRethrown) {
    // The file itself is unused; its path reveals the folder that writeConfig writes to, so the
    // directory case can be placed beside it.
    const std::string directory = writeConfig("placeholder.toml", "");
    const std::filesystem::path folder = std::filesystem::path(directory).parent_path() / "a_folder.toml";
    std::filesystem::create_directories(folder);

    struct Case {
        std::string what;
        std::string path;
    };
    // Cases built on kGeneral already have both required keys, so the failure must come from what
    // was added. In e8 the first patch is valid and the second is not. The address 0x100000000 is
    // one past the largest 32-bit value. The UTF-8 cases cover a lead byte without its
    // continuation, an encoded surrogate, a code point above U+10FFFF and a sequence cut off after
    // two of three bytes.
    const std::vector<Case> cases = {
        {"missing file", fixture("does_not_exist.toml")},
        {"a directory", folder.string()},
        {"bad TOML", fixture("bad_syntax.toml")},
        {"no [general]", fixture("no_general.toml")},
        {"general no table", writeConfig("e1.toml", "general = 5\n")},
        {"no input", writeConfig("e2.toml", "[general]\noutput = \"out\"\n")},
        {"no output", writeConfig("e3.toml", "[general]\ninput = \"in\"\n")},
        {"input no string", writeConfig("e4.toml", "[general]\ninput = 1\noutput = \"out\"\n")},
        {"stub element no string", writeConfig("e5.toml", kGeneral + "stubs = [\"a\", 1]\n")},
        {"root skip element no string", writeConfig("e6.toml", "skip = [true]\n" + kGeneral)},
        {"entry point no string", writeConfig("e7.toml", kGeneral + "untracked_stubs = [1]\n")},
        {"patch element bare integer",
         writeConfig("e8.toml", kGeneral + "[patches]\ninstructions = [{ address = 1, value = 2 }, 5]\n")},
        {"patch address without digits",
         writeConfig("e9.toml", kGeneral + "[patches]\ninstructions = [{ address = \"zz\", value = 2 }]\n")},
        {"patch address too wide",
         writeConfig("e10.toml", kGeneral + "[patches]\ninstructions = [{ address = \"0x100000000\", value = 2 }]\n")},
        {"mmio key without digits", writeConfig("e11.toml", kGeneral + "[mmio]\nzz = 1\n")},
        {"mmio value without digits", writeConfig("e12.toml", kGeneral + "[mmio]\n0x10 = \"reg\"\n")},
        {"jump table address without digits",
         writeConfig("e13.toml", kGeneral + "[jump_tables]\ntable = [{ address = \"x\", entries = [] }]\n")},
        {"bad UTF-8 in a literal string", writeConfig("e15.toml", kGeneral + "name = 'a\xcc\t'\n")},
        {"bad UTF-8 in a multi-line literal string", writeConfig("e16.toml", kGeneral + "name = '''\xed\xa0\x80'''\n")},
        {"bad UTF-8 in a comment", writeConfig("e17.toml", kGeneral + "# \xf4\x90\x80\x80\n")},
        {"cut-off UTF-8 at the end", writeConfig("e18.toml", kGeneral + "name = \"\xe2\x82")},
        {"jump table target too wide",
         writeConfig("e14.toml",
                     kGeneral + "[jump_tables]\ntable = [{ address = 4, entries = [{ target = \"99999999999\" }] }]\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Diagnostics diagnostics;
        EXPECT_ANY_THROW(load(c.path, diagnostics));
        std::vector<DiagnosticEvent> errors = eventsOf(diagnostics, DiagnosticSeverity::Error);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].category, "config");
        // Searching backwards from position 0 can match at the start alone, which makes this a
        // prefix test. The size check below then demands that a reason follows the prefix.
        EXPECT_EQ(errors[0].message.rfind("Error parsing configuration file: ", 0), 0u) << errors[0].message;
        EXPECT_EQ(errors[0].message.find('\x1b'), std::string::npos) << "parser messages must not be coloured";
        EXPECT_GT(errors[0].message.size(), std::string("Error parsing configuration file: ").size());
    }
}

// `levels` nested arrays or inline tables, with `inner` inside the innermost one.
std::string nested(bool tables, size_t levels, const std::string& inner = "") {
    std::string text;
    for (size_t i = 0; i < levels; ++i) text += tables ? (i + 1 < levels ? "{a=" : "{") : "[";
    text += inner;
    for (size_t i = 0; i < levels; ++i) text += tables ? "}" : "]";
    return text;
}

// Nesting is refused before the parser, which descends recursively, sees the file: up to the
// limit a file reads as any other, beyond it (however deep) it is one config error.
TEST(ConfigLoader, NestingDeeperThanTheLimitIsRefusedBeforeParsing) {
    const std::string refused = "nests arrays and tables deeper than 64 levels (byte ";
    // [jump_tables] table = [{ ... entries = [{ ..., extra = <here> }] }] opens four levels.
    const auto underJumpTable = [](const std::string& value) {
        return kGeneral + "[jump_tables]\ntable = [{ address = 0x100, entries = [{ target = 0x200, extra = " + value +
               " }] }]\n";
    };
    const std::string deep(5000, '['), deepTables(5000, '{');
    const std::string inStringsAndComments = kGeneral + "x = \"" + deep + "\"\ny = '" + deepTables + "'\n" +
                                             "z = \"\"\"\\\"" + deep + "\"\"\"\"\n" + "w = '''" + deep + "'''\n" +
                                             "# " + deepTables + "\n";
    struct Case {
        std::string what;
        std::string text;
        std::string error; // empty: loads; else a part of the one error
    };
    const std::vector<Case> cases = {
        {"arrays, unknown key, at the limit", kGeneral + "x = " + nested(false, 64) + "\n", ""},
        {"arrays, unknown key, one past", kGeneral + "x = " + nested(false, 65) + "\n", refused},
        {"tables, unknown key, at the limit", kGeneral + "x = " + nested(true, 64) + "\n", ""},
        {"tables, unknown key, one past", kGeneral + "x = " + nested(true, 65) + "\n", refused},
        {"arrays and tables together, one past", kGeneral + "x = " + nested(false, 32, nested(true, 33)) + "\n", refused},
        {"arrays, known key, at the limit", kGeneral + "stubs = " + nested(false, 64) + "\n", "must be a string"},
        {"arrays, known key, one past", kGeneral + "stubs = " + nested(false, 65) + "\n", refused},
        {"tables, known key, at the limit", underJumpTable(nested(true, 60)), ""},
        {"tables, known key, one past", underJumpTable(nested(true, 61)), refused},
        {"arrays 6000 deep", kGeneral + "x = " + nested(false, 6000) + "\n", refused},
        {"tables 10000 deep", kGeneral + "x = " + nested(true, 10000) + "\n", refused},
        {"brackets in strings and comments", inStringsAndComments, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Diagnostics diagnostics;
        const std::string path = writeConfig("nesting" + std::to_string(n++) + ".toml", c.text);
        if (c.error.empty()) {
            EXPECT_NO_THROW(load(path, diagnostics));
            EXPECT_TRUE(eventsOf(diagnostics, DiagnosticSeverity::Error).empty());
            continue;
        }
        EXPECT_ANY_THROW(load(path, diagnostics));
        std::vector<DiagnosticEvent> errors = eventsOf(diagnostics, DiagnosticSeverity::Error);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].category, "config");
        EXPECT_EQ(errors[0].message.rfind("Error parsing configuration file: ", 0), 0u) << errors[0].message;
        EXPECT_NE(errors[0].message.find(c.error), std::string::npos) << errors[0].message;
        if (c.error != refused) {
            EXPECT_EQ(errors[0].message.find(refused), std::string::npos) << errors[0].message;
        }
    }
}

// Two-, three- and four-byte sequences appear in a comment, a literal string and a basic string,
// and the values must come back byte for byte. A hex escape in C++ runs on through following hex
// digits, so a letter from a to f placed right after one would change the bytes.
TEST(ConfigLoader, TextBeyondAsciiIsRead) {
    Diagnostics diagnostics;
    const RecompilerConfig config =
        load(writeConfig("utf8.toml", "# d\xc3\xa9j\xc3\xa0 vu\n[general]\ninput = '\xe2\x82\xac.elf'\n"
                                      "output = \"\xf0\x9f\x8e\xae\"\n"),
             diagnostics);
    EXPECT_EQ(config.inputPath, "\xe2\x82\xac.elf");
    EXPECT_EQ(config.outputPath, "\xf0\x9f\x8e\xae");
}

// Builds the loaders directly because load() attaches a Diagnostics object. Success and failure
// both have to work with none attached.
TEST(ConfigLoader, WithoutDiagnosticsStillReadsAndThrows) {
    ConfigLoader good(fixture("minimal.toml"));
    EXPECT_EQ(good.loadConfig().outputPath, "out");
    ConfigLoader bad(fixture("no_general.toml"));
    EXPECT_ANY_THROW(bad.loadConfig());
}

} // namespace
} // namespace quomp
