// bkw_discpick under Wine, copied into a folder whose name holds "%", blanks and letters outside
// ASCII, with a stand-in for bkw_setup beside it that records what it was given.
#include "path_text.h"
#include "process.h"

#include "test_files.h"

#include <gtest/gtest.h>

namespace {

using namespace bkwtest;

struct Picker {
    ScratchFolder scratch;
    // Wine's command processor expands what a variable holds once more (Windows' does not), so
    // a name in percent signs that is set would not survive there, nor would a lone "%" before
    // another path; a name that is not set does.
    fs::path folder = scratch / bkw::pathFromUtf8("100%BKW_NOT_SET%x Brackwen ä ε");
    fs::path record = scratch / "record.txt";
    fs::path messages = scratch / "messages.txt";

    Picker() {
        fs::create_directories(folder);
        fs::copy_file(bkw::pathFromUtf8(BKW_DISCPICK_DRIVER), folder / "bkw_discpick.exe");
        fs::copy_file(bkw::pathFromUtf8(BKW_CONSOLE_STAND_IN), folder / "bkw_setup.exe");
    }
    int run(const std::string& choice, int setupCode) const {
        ScopedVariable chosen("BKW_TEST_CHOICE", choice);
        ScopedVariable recorded("BKW_TEST_RECORD", bkw::pathToUtf8(record));
        ScopedVariable told("BKW_TEST_MESSAGES", bkw::pathToUtf8(messages));
        ScopedVariable code("BKW_TEST_EXIT_CODE", std::to_string(setupCode));
        // No pipe to read to its end: under Wine a window program's first start also starts
        // the desktop's process, which would hold the pipe open.
        bkw::ProcessStart start;
        start.program = folder / "bkw_discpick.exe";
        std::string error;
        std::unique_ptr<bkw::Process> picker = bkw::startProcess(start, error);
        EXPECT_TRUE(picker) << error;
        return picker ? picker->wait() : -2;
    }
};

TEST(WindowsDiscPicker, TheSetupToolGetsTheExactPathsAndItsCodeIsPassedOn) {
    struct Case {
        int setupCode;
        std::string messages;
    };
    const std::vector<Case> cases = {
        {0, "info Brackwen: The game files are ready. Start Brackwen from its launcher.\n"},
        {3, ""}, // the setup tool's console showed why
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setupCode);
        Picker picker;
        const fs::path image = picker.scratch / bkw::pathFromUtf8("my disc %BKW_NOT_SET_EITHER% ü (PAL) & more.iso");
        EXPECT_EQ(picker.run(bkw::pathToUtf8(image), c.setupCode), c.setupCode);
        EXPECT_EQ(readFile(picker.record), "argument " + bkw::pathToUtf8(picker.folder / "bkw_setup.exe") + "\n" +
                                               "argument " + bkw::pathToUtf8(image) + "\n" + "argument " +
                                               bkw::pathToUtf8(picker.folder / "extracted") + "\n" + "folder " +
                                               bkw::pathToUtf8(picker.folder) + "\n");
        EXPECT_EQ(readFile(picker.messages), c.messages);
    }
}

TEST(WindowsDiscPicker, ACancelledDialogStartsNothing) {
    Picker picker;
    EXPECT_EQ(picker.run("", 0), 1);
    EXPECT_FALSE(fs::exists(picker.record));
    EXPECT_FALSE(fs::exists(picker.messages));
}

} // namespace
