#include "ini_file.h"
#include "process.h"

#include "test_files.h"
#include "test_processes.h"

#include <gtest/gtest.h>

namespace {

using namespace bkwtest;

const fs::path kSetFixtures = fs::path(BKW_SOURCE_DIR) / "launcher/core/tests/fixtures/set_ini";

// `diff -u expected actual`: its exit code and what it printed.
std::pair<int, std::string> diffFiles(const fs::path& expected, const fs::path& actual) {
    bkw::ProcessStart start;
    start.program = bkw::findProgramOnPath("diff");
    start.arguments = {"-u", expected.string(), actual.string()};
    const ChildRun diff = runToEnd(start);
    return {diff.exitCode, diff.started ? diff.output : diff.error};
}

TEST(IniFile, ReaderTakesTrimmedLowerCaseKeysAndTheLastValue) {
    ScratchFolder scratch;
    writeFile(scratch / "mod.ini",
              "\xEF\xBB\xBF"
              "Name = Better Lights \r\n"
              "; Enabled = true\r\n"
              "#priority = 1\r\n"
              "\tDESCRIPTION=  a = b ; still value\r\n"
              "no equals sign\r\n"
              "ENABLED=false\n"
              "enabled = 0\n"
              " = orphan\n"
              "empty =\n"
              "Über = umlaut stays\n"
              "last = no line end");
    const bkw::IniMap map = bkw::readIniFile(scratch / "mod.ini");
    EXPECT_EQ(map, (bkw::IniMap{{"name", "Better Lights"},
                                {"description", "a = b ; still value"},
                                {"enabled", "0"},
                                {"", "orphan"},
                                {"empty", ""},
                                {"Über", "umlaut stays"},
                                {"last", "no line end"}}));
    EXPECT_EQ(bkw::findIniValue(map, "empty"), "");
    EXPECT_EQ(bkw::findIniValue(map, "missing"), std::nullopt);
    EXPECT_EQ(bkw::iniValueOr(map, "name"), "Better Lights");
    EXPECT_EQ(bkw::iniValueOr(map, "missing"), "");

    EXPECT_TRUE(bkw::readIniFile(scratch / "absent.ini").empty());
    fs::create_directory(scratch / "folder.ini");
    EXPECT_TRUE(bkw::readIniFile(scratch / "folder.ini").empty());
}

TEST(IniFile, TrimAndBooleans) {
    EXPECT_EQ(bkw::trim(" \t\n\v\f\r a b \t\n\v\f\r"), "a b");
    EXPECT_EQ(bkw::trim(" \t "), "");
    EXPECT_EQ(bkw::trim(std::string_view("\0x\0", 3)), std::string("\0x\0", 3));
    for (const char* falseValue : {"0", "false", "no", "off", " OFF ", "False", "\tNo\r"}) {
        EXPECT_FALSE(bkw::parseIniBool(falseValue)) << falseValue;
    }
    for (const char* trueValue : {"", "1", "true", "yes", "on", "2", "nope", "00", "offline"}) {
        EXPECT_TRUE(bkw::parseIniBool(trueValue)) << trueValue;
    }
}

TEST(IniFile, SettingAKeyChangesTheLineTheReaderTakes) {
    struct Case {
        std::string fixture;
        std::string key;
        std::string value;
    };
    const std::vector<Case> cases = {
        {"toggle", "enabled", "true"},       {"repeated", "enabled", "true"}, {"appended", "enabled", "true"},
        {"marked_first", "enabled", "true"}, {"lookalikes", "enabled", "true"}, {"extra_cr", "enabled", "true"},
        {"missing", "enabled", "true"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        ScratchFolder scratch;
        const fs::path file = scratch / "mod.ini";
        if (fs::exists(kSetFixtures / (c.fixture + ".before.ini"))) {
            fs::copy_file(kSetFixtures / (c.fixture + ".before.ini"), file);
        }
        std::string error;
        ASSERT_TRUE(bkw::setIniValue(file, c.key, c.value, &error)) << error;
        const auto [exitCode, differences] = diffFiles(kSetFixtures / (c.fixture + ".after.ini"), file);
        EXPECT_EQ(exitCode, 0) << differences;
        EXPECT_EQ(bkw::iniValueOr(bkw::readIniFile(file), c.key), c.value);
    }
}

TEST(IniFile, SettingAKeyGivesUpWhenTheFileCannotBeReadOrWritten) {
    ScratchFolder scratch;
    // Something is there, but its lines cannot be read: rewriting it would lose them.
    fs::create_directory(scratch / "folder.ini");
    writeFile(scratch / "folder.ini/inside", "kept");
    fs::create_symlink("loop.ini", scratch / "loop.ini");
    for (const fs::path& unreadable : {scratch / "folder.ini", scratch / "loop.ini"}) {
        std::string error;
        EXPECT_FALSE(bkw::setIniValue(unreadable, "enabled", "true", &error));
        EXPECT_EQ(error, "Cannot read " + unreadable.string());
    }
    EXPECT_EQ(readFile(scratch / "folder.ini/inside"), "kept");
    EXPECT_TRUE(fs::is_symlink(scratch / "loop.ini"));

    const fs::path mod = scratch / "mod.ini";
    writeFile(mod, "enabled = false\r\nname = x\r\n");
    fs::create_symlink("/dev/full", mod.string() + "." + std::to_string(::getpid()) + ".tmp");
    std::string error;
    EXPECT_FALSE(bkw::setIniValue(mod, "enabled", "true", &error));
    EXPECT_EQ(error, "Cannot write " + mod.string() + ": No space left on device (error 28)");
    EXPECT_EQ(readFile(mod), "enabled = false\r\nname = x\r\n");
}

} // namespace
