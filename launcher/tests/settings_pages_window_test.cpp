// The settings pages and the Mods page on a virtual X screen, in the desktop and couch layouts:
// each page is opened by a click on its tab and read back with tesseract, its screenshot kept
// under screens/ to be looked at; then clicks on the pages change settings and a mod, and what
// the launcher writes at exit is read from "launcher.ini" and "mod.ini".

#include "x_session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace bkw::test {
namespace {

namespace fs = std::filesystem;



// A launcher folder with the game files, the build script and two mods.
fs::path packageFolder(const std::string& name)
{
    const fs::path folder = freshFolder(name);
    writeText(folder / "extracted" / "SLES_912.07", "\x7f" "ELF");
    writeText(folder / "build_game.ps1", "# build");
    writeText(folder / "mods" / "bluesky" / "mod.ini",
        "name = Bluesky\nversion = 1.2\nauthor = Kit\ndescription = A bluer sky over the marsh.\n");
    writeText(folder / "mods" / "bluesky" / "files" / "sky.tm2", "x");
    writeText(folder / "mods" / "Quiet" / "mod.ini", "; no name here\nenabled = off\npriority = 4\n");
    return folder;
}

void clickMiddle(const XSession& session, const XSession::Geometry& box)
{
    session.click(box.x + box.width / 2, box.y + box.height / 2);
}

struct PageCase {
    const char* tab;
    const char* shows; // a word on the page
};

const PageCase pages[] = {
    {"Graphics", "generation"}, {"Audio", "Vibration"}, {"Mods", "Bluesky"},
    {"Advanced", "executable"}, {"Display", "resolution"},
};

struct LayoutCase {
    const char* name;
    int width, height;
    std::vector<std::string> environment;
};

class SettingsPagesOnScreen : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(SettingsPagesOnScreen, EachPageOpensFromItsTab)
{
    const LayoutCase& c = GetParam();
    XSession session(c.width, c.height);
    ASSERT_TRUE(session.ready());
    ASSERT_TRUE(session.startLauncher(packageFolder(c.name), c.environment));
    const fs::path start = session.screenshot(std::string(c.name) + "_start");
    for (const PageCase& page : pages) {
        const std::vector<XSession::Geometry> tab = session.findWord(start, page.tab);
        ASSERT_FALSE(tab.empty()) << page.tab << " tab not read";
        clickMiddle(session, tab.front());
        EXPECT_FALSE(session.awaitWord(std::string(c.name) + "_" + page.tab, page.shows).empty())
            << page.tab << ": " << page.shows << " not read";
    }
}

// The pointer rests on the tab clicked before, which the launcher shows hovered, when the move
// to the next tab, the press and the release come in one frame.
TEST_P(SettingsPagesOnScreen, EachPageOpensFromAClickThatComesWithTheMoveInOneFrame)
{
    const LayoutCase& c = GetParam();
    XSession session(c.width, c.height);
    ASSERT_TRUE(session.ready());
    ASSERT_TRUE(session.startLauncher(packageFolder(std::string(c.name) + "_one_frame"), c.environment));
    const fs::path start = session.screenshot(std::string(c.name) + "_one_frame_start");
    for (const PageCase& page : pages) {
        const std::vector<XSession::Geometry> tab = session.findWord(start, page.tab);
        ASSERT_FALSE(tab.empty()) << page.tab << " tab not read";
        session.clickInOneFrame(tab.front().x + tab.front().width / 2, tab.front().y + tab.front().height / 2);
        EXPECT_FALSE(session.awaitWord(std::string(c.name) + "_one_frame_" + page.tab, page.shows).empty())
            << page.tab << ": " << page.shows << " not read";
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, SettingsPagesOnScreen,
    ::testing::Values(LayoutCase{"pages_desktop", 1920, 1080, {}},
        LayoutCase{"pages_couch", 1280, 800, {"SteamDeck=1"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsPagesOnScreen, ClicksOnThePagesReachLauncherIniAndModIniAtExit)
{
    XSession session(1920, 1080);
    ASSERT_TRUE(session.ready());
    const fs::path folder = packageFolder("pages_clicks");
    ASSERT_TRUE(session.startLauncher(folder));
    const fs::path start = session.screenshot("pages_clicks_start");
    // The top-most place where the word is read.
    const auto clickBox = [&](const std::vector<XSession::Geometry>& found, const std::string& word) {
        ASSERT_FALSE(found.empty()) << word << " not read";
        clickMiddle(session, found.front());
    };

    // Display: 1x instead of the default 3x.
    clickBox(session.awaitWord("pages_clicks_display", "1x"), "1x");
    // Graphics: VSync off, by a click on its check box's text.
    clickBox(session.findWord(start, "Graphics"), "Graphics");
    clickBox(session.awaitWord("pages_clicks_graphics", "Sync"), "Sync");
    // Mods: Bluesky switched off with the check box in its row.
    clickBox(session.findWord(start, "Mods"), "Mods");
    const std::vector<XSession::Geometry> bluesky = session.awaitWord("pages_clicks_mods", "Bluesky");
    ASSERT_FALSE(bluesky.empty());
    const std::vector<XSession::Geometry> on =
        session.findWord(session.screenshotPath("pages_clicks_mods"), "On");
    ASSERT_FALSE(on.empty());
    session.click(on.front().x + on.front().width / 2, bluesky.front().y + bluesky.front().height / 2);

    // The launcher writes mod.ini when the click reaches it, which on a busy machine is a while
    // later; the clicks before it reached it before.
    const std::string switchedOff =
        "name = Bluesky\r\nversion = 1.2\r\nauthor = Kit\r\ndescription = A bluer sky over the marsh.\r\nenabled = false\r\n";
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (readText(folder / "mods" / "bluesky" / "mod.ini") != switchedOff && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    session.screenshot("pages_clicks_done");
    EXPECT_EQ(readText(folder / "mods" / "bluesky" / "mod.ini"), switchedOff);
    EXPECT_FALSE(fs::exists(folder / "launcher.ini")); // written at exit, not before
    ASSERT_TRUE(session.closeLauncher());
    const std::string ini = readText(folder / "launcher.ini");
    EXPECT_NE(ini.find("\r\nscale = 1\r\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("\r\nvsync = false\r\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("\r\nframegen = true\r\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("\r\nelf = \r\n"), std::string::npos) << ini;
}

} // namespace
} // namespace bkw::test
