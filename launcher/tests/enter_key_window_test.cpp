// Return and keypad Enter on a virtual X screen: they press the focused PLAY button and settings
// buttons as Space does, and the join-code field still takes them for its editing. Return is held
// for 0.2 s (the GUI backend sees it), keypad Enter pressed and released at once (the shell's key
// feed brings it); what they did is read from the runner's traces and from "launcher.ini" at exit.

#include "x_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace bkw::test {
namespace {

namespace fs = std::filesystem;




// One key as the player presses it: Return held, keypad Enter quick.
void pressEnter(const XSession& session, const std::string& key)
{
    session.pressKeys({key}, key == "KP_Enter");
}

// The game files and the runner, which leaves a line in "runs" each time it is started.
fs::path builtPackage(const std::string& name)
{
    const fs::path folder = freshFolder(name);
    writeText(folder / "extracted" / "SLES_912.07", "\x7f" "ELF");
    writeText(folder / "build_game.ps1", "# build");
    writeText(folder / "Velmarsh.exe", "#!/bin/sh\necho run >> \"$(dirname \"$0\")/runs\"\n", true);
    return folder;
}

TEST(LauncherEnterKey, ReturnAndKeypadEnterPressPlay)
{
    XSession session(1920, 1080);
    ASSERT_TRUE(session.ready());
    const fs::path folder = builtPackage("enter_play");
    ASSERT_TRUE(session.startLauncher(folder));
    // Down past the first page's controls to the main button, which keeps the cursor.
    session.pressKeys(std::vector<std::string>(10, "Down"), false);
    session.screenshot("enter_play_1_focused");
    int runs = 0;
    for (const std::string key : {"Return", "KP_Enter"}) {
        pressEnter(session, key);
        ++runs;
        ASSERT_TRUE(waitFor([&] {
            const std::string traces = readText(folder / "runs");
            return std::count(traces.begin(), traces.end(), '\n') >= runs;
        })) << key << " did not start the game";
        // The window is hidden while the game runs and shown again after it, without a window
        // manager to give it the keyboard back.
        ASSERT_TRUE(waitFor([&] { return session.launcherMapped(); })) << key;
        session.run("xdotool", {"search", "--onlyvisible", "--name", "^Brackwen Launcher$", "windowfocus", "--sync"});
        // Keys count once the window draws again.
        ASSERT_FALSE(session.awaitWord("enter_play_shown_" + key, "Graphics").empty()) << key;
    }
    session.screenshot("enter_play_2_after");
    EXPECT_EQ(readText(folder / "runs"), "run\nrun\n");
}

// Where the mouse clicks a word that tesseract reads in the window; false when it reads none.
bool clickWord(const XSession& session, const std::string& name, const std::string& word)
{
    const std::vector<XSession::Geometry> found = session.awaitWord(name, word);
    if (found.empty())
        return false;
    session.click(found.front().x + found.front().width / 2, found.front().y + found.front().height / 2);
    return true;
}

struct ResolutionCase {
    const char* key;
    int rightSteps; // from Auto
    const char* scaleLine;
};

TEST(LauncherEnterKey, ReturnAndKeypadEnterPressTheResolutionButtons)
{
    const ResolutionCase cases[] = {{"Return", 1, "\r\nscale = 1\r\n"}, {"KP_Enter", 2, "\r\nscale = 2\r\n"}};
    for (const ResolutionCase& c : cases) {
        XSession session(1920, 1080);
        ASSERT_TRUE(session.ready());
        const std::string name = std::string("enter_resolution_") + c.key;
        const fs::path folder = builtPackage(name);
        ASSERT_TRUE(session.startLauncher(folder));
        // A click on Auto (which it presses) puts the cursor there; the arrow keys then move it
        // right to the button that the key presses.
        ASSERT_TRUE(clickWord(session, name + "_1_start", "Auto"));
        // Quick presses: one held 0.2 s may already repeat.
        session.pressKeys(std::vector<std::string>(c.rightSteps, "Right"), true);
        session.screenshot(name + "_2_focused");
        pressEnter(session, c.key);
        session.screenshot(name + "_3_pressed");
        ASSERT_TRUE(session.closeLauncher());
        const std::string ini = readText(folder / "launcher.ini");
        EXPECT_NE(ini.find(c.scaleLine), std::string::npos) << c.key << "\n" << ini;
        EXPECT_FALSE(fs::exists(folder / "runs")) << c.key << " pressed Play";
    }
}

struct JoinCodeCase {
    const char* key;
    const char* typed;
    const char* codeLine;
};

TEST(LauncherEnterKey, TheJoinCodeFieldTakesReturnAndKeypadEnterForItsEditing)
{
    const JoinCodeCase cases[] = {
        {"Return", "abcd1234", "\r\nnet_code = ABCD-1234\r\n"}, {"KP_Enter", "wxyz5678", "\r\nnet_code = WXYZ-5678\r\n"}};
    for (const JoinCodeCase& c : cases) {
        XSession session(1920, 1080);
        ASSERT_TRUE(session.ready());
        const std::string name = std::string("enter_join_code_") + c.key;
        const fs::path folder = builtPackage(name);
        writeText(folder / "launcher.ini", "net_mode = join\n");
        ASSERT_TRUE(session.startLauncher(folder));
        // A click opens the Co-op tab; down from it through the page's Mode and Your name to the
        // host's code.
        ASSERT_TRUE(clickWord(session, name + "_0_start", "Co-op"));
        session.pressKeys({"Down", "Down", "Down"}, true);
        session.screenshot(name + "_1_focused");
        // The key begins the editing and ends it; the letters typed after that reach no field.
        pressEnter(session, c.key);
        session.run("xdotool", {"type", "--delay", "150", c.typed});
        session.screenshot(name + "_2_typed");
        pressEnter(session, c.key);
        session.run("xdotool", {"type", "--delay", "150", "zz"});
        session.screenshot(name + "_3_done");
        ASSERT_TRUE(session.closeLauncher());
        const std::string ini = readText(folder / "launcher.ini");
        EXPECT_NE(ini.find(c.codeLine), std::string::npos) << c.key << "\n" << ini;
        EXPECT_NE(ini.find("\r\nnet_name = \r\n"), std::string::npos) << c.key << "\n" << ini;
    }
}

} // namespace
} // namespace bkw::test
