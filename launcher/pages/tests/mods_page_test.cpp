// The Mods page drawn without a window, clicked with the mouse, with a launcher folder of its own
// for each test; what it writes into mod.ini is compared with diff.

#include "launcher_utilities.h"
#include "mods.h"
#include "mods_page.h"
#include "page_harness.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

using namespace bkwtest;
using pagetest::PageHarness;

// Found from the source tree, so the tests do not depend on the directory they are run from.
const fs::path fixtures = fs::path(BKW_SOURCE_DIR) / "launcher/pages/tests/fixtures";

// Returns "same\n" when the files are equal, because echo runs only after diff succeeds. Otherwise
// it returns diff's own output, which then appears in the failed comparison.
std::string sameAs(const fs::path& expected, const fs::path& actual) {
    const std::string command = "diff '" + expected.string() + "' '" + actual.string() + "' && echo same";
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    char buffer[1024];
    // Reads until fread returns 0 at the end of the output; a pipe that could not be opened skips
    // the loop and leaves the result empty, which never equals "same\n".
    for (size_t n; pipe != nullptr && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        output.append(buffer, n);
    }
    if (pipe != nullptr) {
        ::pclose(pipe);
    }
    return output;
}

class ModsPage : public ::testing::Test {
protected:
    ModsPage()
        : launcher_(bkw::kLauncherFolderVariable, scratch_.path().string()),
          path_("PATH", (scratch_ / "bin").string() + ":" + std::getenv("PATH")) {
        writeScript(scratch_ / "bin" / "xdg-open", "printf '%s\\n' \"$1\" >> '" + (scratch_ / "opened.txt").string() + "'\n");
    }

    // Waits until opened.txt holds at least `count` lines, since the opener runs apart from the
    // test. It looks up to 500 times, 10 ms apart, so about five seconds; after that it returns
    // what is there and leaves the failing to the caller's comparison.
    std::string openedTargets(size_t count) {
        for (int i = 0; i < 500; ++i) {
            const std::string text = readFile(scratch_ / "opened.txt");
            if (static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) >= count) {
                return text;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return readFile(scratch_ / "opened.txt");
    }

    // The table's rows live in a window of their own, from the table's identity.
    std::string clickInRow(const char* folder, std::initializer_list<const char*> path) {
        std::vector<const char*> parts = {folder};
        parts.insert(parts.end(), path.begin(), path.end());
        // Repeats how ImGui forms an id: each part is hashed with the id before it as the seed.
        // For the plus button of a mod "shiny" the chain is mods, shiny, ##priority, +, so it has
        // to follow the PushID calls and labels in drawModRow.
        ImGuiID id = PageHarness::id("mods");
        for (const char* part : parts) {
            id = ImHashStr(part, 0, id);
        }
        return gui_.click(bkw::drawModsPage, app_, {}, PageHarness::childWindow("mods_"), id);
    }

    ScratchFolder scratch_;
    ScopedVariable launcher_;
    ScopedVariable path_;
    PageHarness gui_;
    bkw::LauncherApp app_;
};

TEST_F(ModsPage, WithoutModsItOffersTheFolderAndRefreshListsWhatIsPutThere) {
    std::string text = gui_.frame(bkw::drawModsPage, app_);
    EXPECT_TRUE(PageHarness::shows(text, "Enabled mods below are loaded when the game starts."));
    EXPECT_TRUE(PageHarness::shows(text, "No mods installed yet."));
    EXPECT_TRUE(PageHarness::shows(text, "A mod folder holds files/ (disc files to replace), textures/ and an optional mod.ini."));

    gui_.click(bkw::drawModsPage, app_, {"\xef\x81\xbc  Open mods folder"});
    EXPECT_TRUE(fs::is_directory(scratch_ / "mods"));
    // Each opener runs on its own: the first has written its line before the second starts, so
    // the order below is the order of the clicks.
    EXPECT_EQ(openedTargets(1), (scratch_ / "mods").string() + "\n");
    gui_.click(bkw::drawModsPage, app_, {"\xef\x85\x9c  How to make a mod"});
    EXPECT_EQ(openedTargets(2), (scratch_ / "mods").string() + "\n" + (scratch_ / "mods" / "README.txt").string() + "\n");

    // The name holds format directives and an escape character, the description a tab and a
    // carriage return, to show what reaches the page from a mod.ini.
    writeFile(scratch_ / "mods" / "sky" / "mod.ini",
              "name = Sky %s%n\x1b[31m\nversion = 2.0\nauthor = Kit\ndescription = Bluer\tskies\r\n");
    writeFile(scratch_ / "mods" / "sky" / "files" / "a.bin", "x");
    writeFile(scratch_ / "mods" / "sky" / "mod.dll", "MZ");
    // An empty folder without a mod.ini counts as a mod too, which makes the two expected below.
    fs::create_directories(scratch_ / "mods" / "plain");
    gui_.click(bkw::drawModsPage, app_, {"\xef\x8b\xb1  Refresh"});
    ASSERT_EQ(app_.mods.size(), 2u);
    text = gui_.frame(bkw::drawModsPage, app_);
    // Drawn as typed, never as a format, and without the escape and the tab.
    EXPECT_TRUE(PageHarness::shows(text, "Sky %s%n[31m v2.0 by Kit")) << text;
    EXPECT_TRUE(PageHarness::shows(text, "Bluerskies"));
    EXPECT_TRUE(PageHarness::shows(text, "Code mod (F2 in game), 1 file, 0 textures  -  mods/sky"));
    EXPECT_TRUE(PageHarness::shows(text, "0 files, 0 textures  -  mods/plain"));
    EXPECT_FALSE(PageHarness::shows(text, "No mods installed yet."));

    clickInRow("sky", {"\xef\x81\xbc"});
    // The search backwards starts at size - 2 to step over the newline that ends the text, so it
    // finds the end of the second line and leaves just the third path.
    EXPECT_EQ(openedTargets(3).substr(openedTargets(3).rfind('\n', openedTargets(3).size() - 2) + 1),
              (scratch_ / "mods" / "sky").string() + "\n");
}

// Compares the saved mod.ini with a fixture after one switch and one step, which checks the rest
// of the file as well as the two values.
TEST_F(ModsPage, SwitchingAndPriorityAreWrittenIntoModIniAtOnce) {
    fs::create_directories(scratch_ / "mods" / "shiny");
    fs::copy_file(fixtures / "shiny.before.ini", scratch_ / "mods" / "shiny" / "mod.ini");
    app_.mods = bkw::scanMods();
    ASSERT_EQ(app_.mods.size(), 1u);
    // One frame is drawn before the first click in the table, whose rows are in a child window
    // that exists only once it has been drawn.
    gui_.frame(bkw::drawModsPage, app_);
    clickInRow("shiny", {"##on"});
    EXPECT_FALSE(app_.mods[0].enabled);
    // InputInt puts its buttons under its own label, hence two parts in the path.
    clickInRow("shiny", {"##priority", "+"});
    EXPECT_EQ(app_.mods[0].priority, 1);
    EXPECT_EQ(sameAs(fixtures / "shiny.after.ini", scratch_ / "mods" / "shiny" / "mod.ini"), "same\n");

    // With Load mods off the table is greyed and takes no clicks; the file stays.
    gui_.click(bkw::drawModsPage, app_, {"Load mods"});
    EXPECT_FALSE(app_.settings.mods);
    EXPECT_TRUE(PageHarness::shows(gui_.frame(bkw::drawModsPage, app_), "The game starts without any mods."));
    // Had these clicks got through, enabled would be true again and the priority 2.
    clickInRow("shiny", {"##on"});
    clickInRow("shiny", {"##priority", "+"});
    EXPECT_FALSE(app_.mods[0].enabled);
    EXPECT_EQ(app_.mods[0].priority, 1);
    EXPECT_EQ(sameAs(fixtures / "shiny.after.ini", scratch_ / "mods" / "shiny" / "mod.ini"), "same\n");
}

// Covers the three-column form of the table along with the missing buttons; the mods folder's path
// is shown as text in their place.
TEST_F(ModsPage, GamescopeLeavesOutTheDesktopButtons) {
    fs::create_directories(scratch_ / "mods" / "m");
    app_.mods = bkw::scanMods();
    app_.gamescope = true;
    const std::string text = gui_.frame(bkw::drawModsPage, app_);
    EXPECT_FALSE(PageHarness::shows(text, "Open mods folder"));
    EXPECT_FALSE(PageHarness::shows(text, "How to make a mod"));
    EXPECT_TRUE(PageHarness::shows(text, "Add mods from Desktop Mode, in " + (scratch_ / "mods").string()));
    EXPECT_TRUE(PageHarness::shows(text, "0 files, 0 textures  -  mods/m"));
    // No folder button anywhere, neither above the table nor in its rows.
    EXPECT_FALSE(PageHarness::shows(text, "\xef\x81\xbc")) << text;
}

} // namespace
