// The launcher's window on a virtual X screen: where it goes and how large in each layout, what
// its footer and main button say for the files of its folder, and keyboard navigation. Every
// screenshot stays under screens/ in the test folder to be looked at.

#include "x_session.h"

#include <gtest/gtest.h>

#include <fstream>

namespace bkw::test {
namespace {

struct LayoutCase {
    const char* name;
    int screenWidth, screenHeight, dpi;
    std::vector<std::string> environment;
    XSession::Geometry expected;
    int minWidth, minHeight; // 0: no minimum, and no decorations
};

class LauncherWindowLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LauncherWindowLayout, HasTheLayoutsGeometry)
{
    const LayoutCase& c = GetParam();
    XSession session(c.screenWidth, c.screenHeight, c.dpi);
    ASSERT_TRUE(session.ready());
    const std::filesystem::path folder = freshFolder(c.name);
    ASSERT_TRUE(session.startLauncher(folder, c.environment));
    const XSession::Geometry g = session.launcherGeometry();
    EXPECT_EQ(g.x, c.expected.x);
    EXPECT_EQ(g.y, c.expected.y);
    EXPECT_EQ(g.width, c.expected.width);
    EXPECT_EQ(g.height, c.expected.height);
    const std::string properties = session.launcherProperties();
    if (c.minWidth > 0) {
        EXPECT_NE(properties.find("program specified minimum size: " + std::to_string(c.minWidth) + " by " +
                      std::to_string(c.minHeight)),
            std::string::npos)
            << properties;
        EXPECT_EQ(properties.find("_MOTIF_WM_HINTS"), std::string::npos) << properties;
    } else {
        // GLFW asks for no decorations through the Motif hints: flags 2 (decorations given), none.
        EXPECT_NE(properties.find("_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x2, 0x0, 0x0"), std::string::npos) << properties;
    }
    const int fontRow = g.height / 9; // the footer's band
    std::string footer, header;
    session.awaitScreen(c.name, [&](const std::filesystem::path& shot) {
        footer = session.readText(shot, {g.x, g.y + g.height - fontRow, g.width, fontRow});
        header = session.readText(shot, {g.x, g.y, g.width, g.height / 5});
        return footer.find("PLAY") != std::string::npos && footer.find("Game files not found") != std::string::npos &&
            header.find("Brackwen") != std::string::npos && header.find("Advanced") != std::string::npos;
    });
    EXPECT_NE(footer.find("PLAY"), std::string::npos) << footer;
    EXPECT_NE(footer.find("Game files not found"), std::string::npos) << footer;
    EXPECT_NE(header.find("Brackwen"), std::string::npos) << header;
    EXPECT_NE(header.find("Advanced"), std::string::npos) << header;
}

INSTANTIATE_TEST_SUITE_P(Layouts, LauncherWindowLayout,
    ::testing::Values(LayoutCase{"desktop_dpi1", 1920, 1080, 0, {}, {550, 220, 820, 640}, 640, 480},
        LayoutCase{"desktop_dpi1_5", 1920, 1080, 144, {}, {345, 60, 1230, 960}, 960, 720},
        LayoutCase{"couch_1280x800", 1280, 800, 0, {"SteamDeck=1"}, {0, 0, 1280, 800}, 0, 0},
        LayoutCase{"couch_3840x2160", 3840, 2160, 0, {"BRACKWEN_LAUNCHER_UI=Couch"}, {0, 0, 3840, 2160}, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct PackageCase {
    const char* name;
    bool runner, buildScript, game;
    const char* settings; // launcher.ini, or nullptr
    const char* button;
    std::vector<std::string> footer; // texts of the footer's status line
};

class LauncherPackageFiles : public ::testing::TestWithParam<PackageCase> {};

TEST_P(LauncherPackageFiles, FooterAndMainButtonFollowTheFilesOfTheLauncherFolder)
{
    const PackageCase& c = GetParam();
    XSession session(1920, 1080);
    ASSERT_TRUE(session.ready());
    const std::filesystem::path folder = freshFolder(c.name);
    if (c.runner)
        std::ofstream(folder / "Velmarsh.exe") << "runner";
    if (c.buildScript)
        std::ofstream(folder / "build_game.ps1") << "# build";
    if (c.game) {
        std::filesystem::create_directory(folder / "extracted");
        std::filesystem::copy_file("/bin/true", folder / "extracted" / "SLES_912.07"); // an ELF file
    }
    if (c.settings)
        std::ofstream(folder / "launcher.ini") << c.settings;
    ASSERT_TRUE(session.startLauncher(folder));
    const XSession::Geometry g = session.launcherGeometry();
    std::string button, status;
    session.awaitScreen(c.name, [&](const std::filesystem::path& shot) {
        button = session.readText(shot, {g.x + g.width * 3 / 4, g.y + g.height - 70, g.width / 4, 70});
        status = session.readText(shot, {g.x, g.y + g.height - 70, g.width * 3 / 4, 70});
        bool all = button.find(c.button) != std::string::npos;
        for (const std::string& text : c.footer)
            all = all && status.find(text) != std::string::npos;
        return all;
    });
    EXPECT_NE(button.find(c.button), std::string::npos) << button;
    for (const std::string& text : c.footer)
        EXPECT_NE(status.find(text), std::string::npos) << text << " in " << status;
}

const std::vector<std::string> noGameFiles = {"Game files not found: choose SLES_912.07 under Advanced."};

INSTANTIATE_TEST_SUITE_P(Folders, LauncherPackageFiles,
    ::testing::Values(PackageCase{"not_built", false, true, false, nullptr, "BUILD GAME", noGameFiles},
        PackageCase{"built", true, true, false, nullptr, "PLAY", noGameFiles},
        PackageCase{"runner_only", true, false, false, nullptr, "PLAY", noGameFiles},
        PackageCase{"no_package_files", false, false, false, nullptr, "PLAY", noGameFiles},
        PackageCase{"game_not_built", false, true, true, nullptr, "BUILD GAME",
            {"The game is not built yet: Brackwen builds it on this PC from your disc."}},
        PackageCase{"game_built", true, true, true, nullptr, "PLAY", {"GPU", "3x", "windowed"}},
        PackageCase{"game_built_cpu_fullscreen", true, true, true, "renderer=cpu\nfullscreen=1\n", "PLAY",
            {"CPU", "1x", "fullscreen"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LauncherKeyboard, ArrowKeysAndSpaceChangeTheTabAlsoWhenEachKeyLastsUnderAFrame)
{
    for (const bool quick : {true, false}) {
        const std::string name = quick ? "keys_quick" : "keys_held";
        XSession session(1920, 1080);
        ASSERT_TRUE(session.ready());
        ASSERT_TRUE(session.startLauncher(freshFolder(name)));
        const XSession::Span first = session.selectedTabColumns();
        // The first arrow key puts the cursor on the Display page's first control; up from there
        // into the tab row, left to its first tab, five tabs right to LAN, select it, and back
        // down so that the cursor no longer colours the tab.
        std::vector<std::string> keys = {"Up"};
        keys.insert(keys.end(), 6, "Left");
        keys.insert(keys.end(), 5, "Right");
        keys.insert(keys.end(), {"space", "Down"});
        session.pressKeys(keys, quick);
        XSession::Span lan;
        session.awaitScreen(name, [&](const std::filesystem::path& shot) {
            lan = session.selectedTabColumns(shot);
            return lan.first > first.last + 300;
        });
        ASSERT_GE(first.first, 0) << name;
        ASSERT_GE(lan.first, 0) << name;
        // Display is the first tab; LAN, the sixth, lies far to its right.
        EXPECT_GT(lan.first, first.last + 300) << name;
        EXPECT_LT(first.first, 600) << name;
    }
}

} // namespace
} // namespace bkw::test

namespace bkw::test {
namespace {

TEST(LauncherKeyboard, SpaceOnBuildGameOpensTheBuildDialog)
{
    struct DialogCase {
        const char* name;
        int width, height;
        std::vector<std::string> environment;
    };
    const DialogCase cases[] = {{"dialog_desktop", 1920, 1080, {}}, {"dialog_couch", 1280, 800, {"SteamTenfoot=1"}}};
    for (const DialogCase& c : cases) {
        XSession session(c.width, c.height);
        ASSERT_TRUE(session.ready());
        const std::filesystem::path folder = freshFolder(c.name);
        std::ofstream(folder / "build_game.ps1") << "# build";
        ASSERT_TRUE(session.startLauncher(folder, c.environment));
        // Down past the first page's controls to the main button at the bottom, and press it.
        std::vector<std::string> keys(10, "Down");
        keys.push_back("space");
        session.pressKeys(keys, false);
        const XSession::Geometry g = session.launcherGeometry();
        // The dialog's text; its title bar and buttons read unreliably.
        std::string text;
        session.awaitScreen(c.name, [&](const std::filesystem::path& shot) {
            text = session.readText(shot, {g.x, g.y + g.height / 4, g.width, g.height / 2});
            return text.find("Brackwen builds the game on this PC") != std::string::npos &&
                text.find("and about 5 GB.") != std::string::npos;
        });
        EXPECT_NE(text.find("Brackwen builds the game on this PC"), std::string::npos) << c.name << "\n" << text;
        EXPECT_NE(text.find("and about 5 GB."), std::string::npos) << c.name << "\n" << text;
    }
}

} // namespace
} // namespace bkw::test

namespace bkw::test {
namespace {

std::string fileText(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

TEST(LauncherSteamDeck, FirstRunTurnsTheDefaultScaleToAutoAndSavesAtOnce)
{
    XSession session(1280, 800);
    ASSERT_TRUE(session.ready());
    const std::filesystem::path first = freshFolder("deck_first_run");
    ASSERT_TRUE(session.startLauncher(first, {"SteamDeck=1"}));
    const std::string written = fileText(first / "launcher.ini"); // while the launcher still runs
    EXPECT_NE(written.find("scale = 0\r\n"), std::string::npos) << written;
    EXPECT_NE(written.find("deck_scale = true\r\n"), std::string::npos) << written;
    session.stopLauncher();

    // A later run leaves the player's choice alone and writes nothing before it ends.
    const std::filesystem::path later = freshFolder("deck_later_run");
    const std::string chosen = "scale=3\ndeck_scale=true\n";
    std::ofstream(later / "launcher.ini") << chosen;
    ASSERT_TRUE(session.startLauncher(later, {"SteamDeck=1"}));
    EXPECT_EQ(fileText(later / "launcher.ini"), chosen);
}

} // namespace
} // namespace bkw::test
