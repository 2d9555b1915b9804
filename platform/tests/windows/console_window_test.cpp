// Running a program in a console window of its own through the command processor: the paths
// reach the program exactly, whatever they hold ("%" that the command processor would expand,
// blanks, letters outside ASCII, its own syntax), and its exit code comes back.
#include "console_window.h"
#include "path_text.h"

#include "test_files.h"
#include "under_wine.h"

#include <gtest/gtest.h>

namespace {

using namespace bkwtest;

// A variable's name between percent signs, as a file name may hold it. The command processor
// of Windows expands the line's variables once and leaves what they hold alone; Wine's expands
// what they hold again, so there only names that are not set can be shown passing unchanged.
std::string percentName(const std::string& name) {
    return "%" + (underWine() ? "BKW_NOT_SET_" + name : name) + "%";
}

struct Console {
    ScratchFolder scratch;
    fs::path folder = scratch / bkw::pathFromUtf8("100" + percentName("PATH") + "x Brackwen ä ε & (x) ^!");
    fs::path program = folder / "bkw_setup.exe";
    fs::path record = scratch / "record.txt";

    Console() {
        fs::create_directories(folder);
        fs::copy_file(bkw::pathFromUtf8(BKW_CONSOLE_STAND_IN), program);
    }
    std::vector<std::string> recorded() const {
        std::vector<std::string> lines;
        std::istringstream in(readFile(record));
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }
};

TEST(ConsoleWindow, ThePathsReachTheProgramAsTheyStandAndItsCodeComesBack) {
    Console console;
    ScopedVariable record("BKW_TEST_RECORD", bkw::pathToUtf8(console.record));
    // Names that the command processor would expand if they stood in its line.
    ScopedVariable image("BKW_IMAGE", "expanded");
    const std::vector<std::string> arguments = {
        bkw::pathToUtf8(console.scratch /
                        bkw::pathFromUtf8("my " + percentName("BKW_IMAGE") + " disc " + percentName("PATH") + " ü.iso")),
        bkw::pathToUtf8(console.folder / "extracted"),
        percentName("BKW_CONSOLE_PROGRAM"),
        "C:\\ends with a separator\\",
        "",
        // Last: Wine's second expansion pairs a lone "%" with the next variable's.
        "100% sure",
    };
    for (int code : {0, 3}) {
        SCOPED_TRACE(code);
        fs::remove(console.record);
        ScopedVariable exitCode("BKW_TEST_EXIT_CODE", std::to_string(code));
        const bkw::ConsoleRun run = bkw::runInConsoleWindow(console.program, arguments, console.folder);
        ASSERT_TRUE(run.started) << run.error;
        EXPECT_EQ(run.exitCode, code);
        std::vector<std::string> expected = {"argument " + bkw::pathToUtf8(console.program)};
        for (const std::string& argument : arguments) {
            expected.push_back("argument " + argument);
        }
        expected.push_back("folder " + bkw::pathToUtf8(console.folder));
        EXPECT_EQ(console.recorded(), expected);
    }
}

TEST(ConsoleWindow, AMissingProgramIsTheCommandProcessorsToReport) {
    Console console;
    fs::remove(console.program);
    const bkw::ConsoleRun run = bkw::runInConsoleWindow(console.program, {"a.iso", "out"}, console.folder);
    EXPECT_TRUE(run.started) << run.error;
    EXPECT_NE(run.exitCode, 0);
}

TEST(ConsoleWindow, AnArgumentTheCommandProcessorCannotQuoteStartsNothing) {
    Console console;
    ScopedVariable record("BKW_TEST_RECORD", bkw::pathToUtf8(console.record));
    const bkw::ConsoleRun run = bkw::runInConsoleWindow(console.program, {"say \"hi\""}, console.folder);
    EXPECT_FALSE(run.started);
    EXPECT_EQ(run.error, "an argument holds a double quote: say \"hi\"");
    EXPECT_FALSE(fs::exists(console.record));
}

} // namespace
