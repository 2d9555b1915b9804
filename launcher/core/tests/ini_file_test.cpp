/*
 * Checks the ini reader with its trimming and its reading of booleans, and the setter that changes
 * one key in an existing file. The setter's result is compared byte for byte with a stored fixture
 * and then read back, so that writer and reader agree on which line counts. The last test makes
 * reading and writing fail, and checks the error text and that the old content is still there.
 */
#include "ini_file.h"
#include "process.h"

#include "test_files.h"
#include "test_processes.h"

#include <gtest/gtest.h>

#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

using namespace bkwtest;

// A case called "toggle" starts from toggle.before.ini and must end up equal to toggle.after.ini.
const fs::path kSetFixtures = fs::path(BKW_SOURCE_DIR) / "launcher/core/tests/fixtures/set_ini";

// `diff -u expected actual`: its exit code and what it printed. Windows has no diff: there the
// bytes are compared, which is what diff's exit code 0 says.
std::pair<int, std::string> diffFiles(const fs::path& expected, const fs::path& actual) {
#ifdef _WIN32
    const std::string want = readFile(expected), got = readFile(actual);
    return {want == got ? 0 : 1, "expected:\n" + want + "\nwritten:\n" + got};
#else
    bkw::ProcessStart start;
    start.program = bkw::findProgramOnPath("diff");
    start.arguments = {"-u", expected.string(), actual.string()};
    const ChildRun diff = runToEnd(start);
    // If diff could not be started, the text is the reason for that, so the failed check still
    // explains itself.
    return {diff.exitCode, diff.started ? diff.output : diff.error};
#endif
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
    // Keys are trimmed and put in lower case, but only for ASCII letters: "Über" keeps its
    // capital. The byte order mark is dropped, or the first key would not be "name". Of the two
    // lines for enabled the later "0" wins, and a semicolon inside a value starts no comment.
    const bkw::IniMap map = bkw::readIniFile(scratch / "mod.ini");
    EXPECT_EQ(map, (bkw::IniMap{{"name", "Better Lights"},
                                {"description", "a = b ; still value"},
                                {"enabled", "0"},
                                {"", "orphan"},
                                {"empty", ""},
                                {"Über", "umlaut stays"},
                                {"last", "no line end"}}));
    // An empty value is still a value, unlike a missing key. iniValueOr gives an empty string for
    // both, so callers who need the difference must use findIniValue.
    EXPECT_EQ(bkw::findIniValue(map, "empty"), "");
    EXPECT_EQ(bkw::findIniValue(map, "missing"), std::nullopt);
    EXPECT_EQ(bkw::iniValueOr(map, "name"), "Better Lights");
    EXPECT_EQ(bkw::iniValueOr(map, "missing"), "");

    EXPECT_TRUE(bkw::readIniFile(scratch / "absent.ini").empty());
    fs::create_directory(scratch / "folder.ini");
    // A folder reads as an empty map, just as a missing file does: the map alone does not tell
    // that something could not be read.
    EXPECT_TRUE(bkw::readIniFile(scratch / "folder.ini").empty());
}

TEST(IniFile, TrimAndBooleans) {
    EXPECT_EQ(bkw::trim(" \t\n\v\f\r a b \t\n\v\f\r"), "a b");
    EXPECT_EQ(bkw::trim(" \t "), "");
    // The length is given because the text would otherwise end at its first zero byte. Zero bytes
    // are not blanks, so they stay.
    EXPECT_EQ(bkw::trim(std::string_view("\0x\0", 3)), std::string("\0x\0", 3));
    for (const char* falseValue : {"0", "false", "no", "off", " OFF ", "False", "\tNo\r"}) {
        EXPECT_FALSE(bkw::parseIniBool(falseValue)) << falseValue;
    }
    // Whatever is not one of the four false words counts as true, even empty text and "00". Whole
    // words are compared, so "nope" and "offline" are not taken for "no" and "off".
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
        // A case without a before file starts with no mod.ini at all, and the setter has to make
        // it.
        if (fs::exists(kSetFixtures / (c.fixture + ".before.ini"))) {
            fs::copy_file(kSetFixtures / (c.fixture + ".before.ini"), file);
        }
        std::string error;
        ASSERT_TRUE(bkw::setIniValue(file, c.key, c.value, &error)) << error;
        // Expected first, so in the printed differences "-" marks what is missing and "+" what was
        // written instead.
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
    std::vector<fs::path> unreadables = {scratch / "folder.ini"};
    if (kLinksHere) {
        // A link to itself: the entry exists but opening it fails. It must not be taken for a
        // missing file, which the setter would simply create.
        fs::create_symlink("loop.ini", scratch / "loop.ini");
        unreadables.push_back(scratch / "loop.ini");
    }
    for (const fs::path& unreadable : unreadables) {
        std::string error;
        EXPECT_FALSE(bkw::setIniValue(unreadable, "enabled", "true", &error));
        EXPECT_EQ(error, "Cannot read " + unreadable.string());
    }
    EXPECT_EQ(readFile(scratch / "folder.ini/inside"), "kept");
    EXPECT_TRUE(!kLinksHere || fs::is_symlink(scratch / "loop.ini"));

    // The new text goes first to a file beside the old one: here the full device, or on Windows
    // a folder under that name.
    const fs::path mod = scratch / "mod.ini";
    writeFile(mod, "enabled = false\r\nname = x\r\n");
    std::string error;
#ifdef _WIN32
    fs::create_directory(mod.string() + "." + std::to_string(::GetCurrentProcessId()) + ".tmp");
    EXPECT_FALSE(bkw::setIniValue(mod, "enabled", "true", &error));
    const std::string start = "Cannot write " + mod.string() + ": ";
    EXPECT_EQ(error.substr(0, start.size()), start) << error;
    // Only the beginning and the error number are compared, since Windows words the message in the
    // system's language.
    EXPECT_NE(error.find("(error 5)"), std::string::npos) << error; // access denied
#else
    // The name has to be the one the setter uses, the file's path with the process id and ".tmp",
    // or the write would succeed. Writing through the link reaches /dev/full, which refuses every
    // byte with error 28.
    fs::create_symlink("/dev/full", mod.string() + "." + std::to_string(::getpid()) + ".tmp");
    EXPECT_FALSE(bkw::setIniValue(mod, "enabled", "true", &error));
    EXPECT_EQ(error, "Cannot write " + mod.string() + ": No space left on device (error 28)");
#endif
    // After a failed write the unfinished text must not take the place of the old file.
    EXPECT_EQ(readFile(mod), "enabled = false\r\nname = x\r\n");
}

} // namespace
