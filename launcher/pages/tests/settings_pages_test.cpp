// The Display, Graphics, Audio & Input and Advanced pages drawn without a window, pressed by the
// identities of their controls, with the launcher folder, the desktop's opener and the file
// dialog of each test its own.

#include "advanced_page.h"
#include "audio_input_page.h"
#include "display_page.h"
#include "file_dialog.h"
#include "graphics_page.h"
#include "launcher_flags.h"
#include "launcher_utilities.h"
#include "page_harness.h"
#include "test_files.h"
#include "update_state.h"
#include "window_sizes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace bkwtest;
using pagetest::PageHarness;

// Fixture that gives each test its own launcher folder, desktop opener and file dialog. The member
// order matters: scratch_ comes first because both environment variables are built from its path,
// they are set before app_ is constructed, and gui_ creates the GUI context ahead of app_ and
// outlives it. Tests write app_.settings directly or click controls through gui_, then read back
// the settings, the shown text or the targets the opener wrote down.
class SettingsPages : public ::testing::Test {
protected:
    // The scratch bin folder goes to the front of PATH, so a lookup of xdg-open meets the script
    // written there before the desktop's own.
    SettingsPages()
        : launcher_(bkw::kLauncherFolderVariable, scratch_.path().string()),
          path_("PATH", (scratch_ / "bin").string() + ":" + std::getenv("PATH")) {
        // The desktop's opener writes down what it was asked to open.
        writeScript(scratch_ / "bin" / "xdg-open", "printf '%s\\n' \"$1\" >> '" + opened().string() + "'\n");
        // The handler reads dialogAnswer_ at the moment of the call, so a test can set a new
        // answer before each click on Browse.
        bkw::replaceFileDialogHandler([this](const bkw::FileDialogRequest& request) {
            dialogTitle_ = request.title;
            return dialogAnswer_;
        });
    }
    ~SettingsPages() override {
        // The handler captured this fixture, and the update state and request flag are globals:
        // left as they were, they would carry over into the next test of the process.
        bkw::replaceFileDialogHandler(nullptr);
        bkw::updateRecord().updateState = bkw::UpdateState::Idle;
        bkw::updateDialogRequested = false;
    }

    fs::path opened() const { return scratch_ / "opened.txt"; }
    // The targets the desktop was asked to open, once `count` of them have arrived.
    std::string openedTargets(size_t count) {
        // The opener runs as a process of its own and may write after the click has returned, so
        // the file is polled: 500 tries 10 ms apart, about 5 seconds. After that the text so far
        // is returned, and the caller's comparison fails with it.
        for (int i = 0; i < 500; ++i) {
            const std::string text = readFile(opened());
            if (static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) >= count) {
                return text;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return readFile(opened());
    }

    ScratchFolder scratch_;
    ScopedVariable launcher_;
    ScopedVariable path_;
    PageHarness gui_;
    bkw::LauncherApp app_;
    bkw::FileDialogResult dialogAnswer_;
    std::string dialogTitle_;
};

TEST_F(SettingsPages, ResolutionButtonsSetTheScaleAndTheNoteFollows) {
    struct Case {
        bkw::Renderer renderer;
        int scale;
        const char* note;
    };
    // Scale multiplies 640 x 512: 3 gives 1920 x 1536 and 4 gives 2560 x 2048, while 0 is the Auto
    // button. Notes are matched as parts of the frame's text, so an entry may stop early. The last
    // row has scale 2 yet expects the original size, since the CPU renderer ignores the scale.
    const Case cases[] = {
        {bkw::Renderer::Auto, 3, "1920 x 1536 (default). How sharp the 3D is drawn; higher needs a stronger graphics card."},
        {bkw::Renderer::Gpu, 2, "1280 x 1024. How sharp"},
        {bkw::Renderer::Auto, 1, "640 x 512 (original). How sharp"},
        {bkw::Renderer::Auto, 4, "2560 x 2048. How sharp"},
        {bkw::Renderer::Auto, 0, "Up to 3x (1920 x 1536), lowered while your graphics card cannot keep up"},
        {bkw::Renderer::Cpu, 2, "The CPU renderer always draws at the original 640 x 512."},
    };
    for (const Case& c : cases) {
        app_.settings.renderer = c.renderer;
        app_.settings.scale = c.scale;
        EXPECT_TRUE(PageHarness::shows(gui_.frame(bkw::drawDisplayPage, app_), c.note)) << c.note;
    }
    // The table ended on the CPU renderer, under which these buttons take no click.
    app_.settings.renderer = bkw::Renderer::Gpu;
    gui_.click(bkw::drawDisplayPage, app_, {"Internal resolution", "2x"});
    EXPECT_EQ(app_.settings.scale, 2);
    gui_.click(bkw::drawDisplayPage, app_, {"Internal resolution", "Auto"});
    EXPECT_EQ(app_.settings.scale, 0);
    // The button is still drawn, or the click would fail the test, but it is greyed: the scale
    // stays at the 0 that Auto set.
    app_.settings.renderer = bkw::Renderer::Cpu;
    gui_.click(bkw::drawDisplayPage, app_, {"Internal resolution", "4x"});
    EXPECT_EQ(app_.settings.scale, 0);
}

TEST_F(SettingsPages, WindowSizesFitTheMonitorAndChoosingOneLeavesFitting) {
    std::string listed;
    for (const bkw::WindowSize size : bkw::windowSizesFitting(1920, 1080)) {
        listed += std::to_string(size.width) + "x" + std::to_string(size.height) + " " + bkw::windowSizeAspect(size) + "; ";
    }
    // Limits are inclusive: 1440x1080 fits a height of 1080, 1600x1200 does not. The 4:3 sizes
    // come first because the table lists them first, not because of sorting.
    EXPECT_EQ(listed, "960x720 4:3; 1280x960 4:3; 1440x1080 4:3; 1280x720 16:9; 1600x900 16:9; 1920x1080 16:9; ");
    // 2560 x 3 = 7680 differs from 1440 x 4 = 5760, while 1440 x 3 and 1080 x 4 are both 4320.
    EXPECT_STREQ(bkw::windowSizeAspect({2560, 1440}), "16:9");
    EXPECT_STREQ(bkw::windowSizeAspect({1440, 1080}), "4:3");

    std::string text = gui_.frame(bkw::drawDisplayPage, app_);
    EXPECT_TRUE(PageHarness::shows(text, "Fit to screen (default)"));
    EXPECT_TRUE(PageHarness::shows(text, "Your screen is 1920 x 1080. The window can still be resized while playing."));
    // The first click opens the list. Its entries live in a popup window with its own identity, so
    // the second click must name that window, which can be found only once the combo has been
    // opened.
    gui_.click(bkw::drawDisplayPage, app_, {"Window size", "##window"});
    text = gui_.click(bkw::drawDisplayPage, app_, {"1600 x 900  (16:9)"}, PageHarness::openCombo());
    EXPECT_FALSE(app_.settings.windowFit);
    EXPECT_EQ(app_.settings.windowWidth, 1600);
    EXPECT_EQ(app_.settings.windowHeight, 900);
    EXPECT_TRUE(PageHarness::shows(gui_.frame(bkw::drawDisplayPage, app_), "1600 x 900"));

    // A larger monitor offers the larger sizes.
    app_.monitorWidth = 2560;
    app_.monitorHeight = 1440;
    gui_.click(bkw::drawDisplayPage, app_, {"Window size", "##window"});
    gui_.click(bkw::drawDisplayPage, app_, {"1920 x 1440  (4:3)"}, PageHarness::openCombo());
    EXPECT_EQ(app_.settings.windowWidth, 1920);
    gui_.click(bkw::drawDisplayPage, app_, {"Window size", "##window"});
    gui_.click(bkw::drawDisplayPage, app_, {"Fit to screen (default)"}, PageHarness::openCombo());
    // Going back to fitting sets the flag and leaves the last chosen width in place.
    EXPECT_TRUE(app_.settings.windowFit);
    EXPECT_EQ(app_.settings.windowWidth, 1920);

    // Fullscreen greys the combo, which keeps its value and opens no list.
    gui_.click(bkw::drawDisplayPage, app_, {"Fullscreen", "Start in borderless fullscreen"});
    EXPECT_TRUE(app_.settings.fullscreen);
    gui_.click(bkw::drawDisplayPage, app_, {"Window size", "##window"});
    // A closed popup's window stays known to ImGui by name, so finding it proves nothing; Active
    // tells whether it was drawn in the last frame.
    EXPECT_TRUE(PageHarness::openCombo() == nullptr || !PageHarness::openCombo()->Active);
}

TEST_F(SettingsPages, GamescopeShowsTheScreenAsFullscreen) {
    app_.gamescope = true;
    const std::string text = gui_.frame(bkw::drawDisplayPage, app_);
    EXPECT_TRUE(PageHarness::shows(text, "In Steam Deck Game Mode the game always fills the screen."));
    EXPECT_FALSE(PageHarness::shows(text, "Window size"));
}

TEST_F(SettingsPages, CombosListTheirLabelsAndSetTheirSetting) {
    // A click without a window looks up the page window by name and reads its identity, so one
    // frame has to be drawn before the first click of a test.
    gui_.frame(bkw::drawDisplayPage, app_);
    gui_.click(bkw::drawDisplayPage, app_, {"Aspect ratio", "##v"});
    gui_.click(bkw::drawDisplayPage, app_, {"Native (square pixels)"}, PageHarness::openCombo());
    EXPECT_EQ(app_.settings.aspect, bkw::AspectMode::Native);

    // Equal control labels on other rows stay apart: the filter combo has its own.
    gui_.click(bkw::drawDisplayPage, app_, {"Scaling filter", "##v"});
    gui_.click(bkw::drawDisplayPage, app_, {"Nearest (blocky)"}, PageHarness::openCombo());
    EXPECT_EQ(app_.settings.filter, bkw::ScaleFilter::Nearest);
    EXPECT_EQ(app_.settings.aspect, bkw::AspectMode::Native);

    gui_.frame(bkw::drawGraphicsPage, app_);
    gui_.click(bkw::drawGraphicsPage, app_, {"Renderer", "##v"});
    gui_.click(bkw::drawGraphicsPage, app_, {"CPU (exact reference, needs many cores)"}, PageHarness::openCombo());
    EXPECT_EQ(app_.settings.renderer, bkw::Renderer::Cpu);

    gui_.frame(bkw::drawAudioInputPage, app_);
    gui_.click(bkw::drawAudioInputPage, app_, {"Button icons", "##v"});
    gui_.click(bkw::drawAudioInputPage, app_, {"PlayStation buttons"}, PageHarness::openCombo());
    EXPECT_EQ(app_.settings.glyphs, bkw::ButtonGlyphs::PlayStation);
}

TEST_F(SettingsPages, CheckBoxesSwitchTheirSettingAndTheCpuRendererGreysHdTextures) {
    struct Case {
        const char* row;
        const char* box;
        bool bkw::LauncherSettings::*member;
        void (*page)(bkw::LauncherApp&);
    };
    const Case cases[] = {
        {"Fullscreen", "Start in borderless fullscreen", &bkw::LauncherSettings::fullscreen, bkw::drawDisplayPage},
        {"Frame generation", "Show the game's 30 FPS at ~60 FPS", &bkw::LauncherSettings::framegen, bkw::drawGraphicsPage},
        {"VSync", "Sync to the monitor", &bkw::LauncherSettings::vsync, bkw::drawGraphicsPage},
        {"HD textures", "Use high-resolution texture packs", &bkw::LauncherSettings::hdTextures, bkw::drawGraphicsPage},
        {"Title logo", "Brackwen title logo", &bkw::LauncherSettings::branding, bkw::drawGraphicsPage},
        {"Sound", "Play sound", &bkw::LauncherSettings::audio, bkw::drawAudioInputPage},
        {"Vibration", "Controller rumble", &bkw::LauncherSettings::rumble, bkw::drawAudioInputPage},
        {"Steam Input", "Use Steam's virtual controller", &bkw::LauncherSettings::steamInput, bkw::drawAudioInputPage},
        {"Console", "Show the game's console window", &bkw::LauncherSettings::showConsole, bkw::drawAdvancedPage},
        {"60 FPS patch", "Run the game at 60 FPS where your PC keeps up", &bkw::LauncherSettings::fps60,
         bkw::drawAdvancedPage},
    };
    for (const Case& c : cases) {
        // The box is expected to flip whatever value it had, so the table needs no defaults.
        // Changes pile up from case to case, since app_ is not reset between them.
        const bool before = app_.settings.*c.member;
        gui_.frame(c.page, app_);
        gui_.click(c.page, app_, {c.row, c.box});
        EXPECT_NE(app_.settings.*c.member, before) << c.row;
    }
    app_.settings.renderer = bkw::Renderer::Cpu;
    // The loop has already flipped hdTextures, so its value is taken afresh here; a greyed box
    // must leave it alone.
    const bool hd = app_.settings.hdTextures;
    const std::string text = gui_.click(bkw::drawGraphicsPage, app_, {"HD textures", "Use high-resolution texture packs"});
    EXPECT_EQ(app_.settings.hdTextures, hd);
    EXPECT_TRUE(PageHarness::shows(text, "GPU renderer only."));
}

TEST_F(SettingsPages, VolumeIsGreyedWithoutSound) {
    std::string text = gui_.frame(bkw::drawAudioInputPage, app_);
    EXPECT_TRUE(PageHarness::shows(text, "50%"));
    EXPECT_TRUE(PageHarness::shows(text, "The game mixes very loud, like a real PS2; 50% is a comfortable start."));
    // A click in the middle of the slider sets about half.
    app_.settings.volume = 0;
    gui_.click(bkw::drawAudioInputPage, app_, {"Volume", "##volume"});
    // The harness clicks the centre of the control; 47 to 53 is accepted because the exact value
    // depends on the slider's pixel geometry.
    EXPECT_NEAR(app_.settings.volume, 50, 3);
    // Starting from 0 makes an accepted click visible, as it would move the volume to about 50.
    app_.settings.volume = 0;
    app_.settings.audio = false;
    gui_.click(bkw::drawAudioInputPage, app_, {"Volume", "##volume"});
    EXPECT_EQ(app_.settings.volume, 0);
}

TEST_F(SettingsPages, BrowseTakesOnlyAnElfFileAndFindAutomaticallyForgetsTheSavedPath) {
    // The literal is split because a hex escape takes every hex digit that follows: in one piece
    // the E of ELF would be read as part of it.
    writeFile(scratch_ / "disc" / "SLES_912.07", "\x7f" "ELF rest");
    writeFile(scratch_ / "disc.iso", "CD001");
    writeFile(scratch_ / "extracted" / "SLES_912.07", "\x7f" "ELF");
    std::string text = gui_.frame(bkw::drawAdvancedPage, app_);
    // The copy under extracted already exists, yet the page shows none found: drawing the page
    // does not search for it.
    EXPECT_TRUE(PageHarness::shows(text, "(not found)"));
    EXPECT_FALSE(PageHarness::shows(text, "Find automatically"));

    dialogAnswer_ = {bkw::FileDialogStatus::Cancelled, {}, {}};
    gui_.click(bkw::drawAdvancedPage, app_, {"Game executable", "Browse..."});
    EXPECT_EQ(dialogTitle_, "Choose the game executable (SLES_912.07) from the extracted disc");
    EXPECT_TRUE(app_.gameExecutable.empty());
    EXPECT_FALSE(app_.statusIsError);

    dialogAnswer_ = {bkw::FileDialogStatus::Chosen, scratch_ / "disc.iso", {}};
    gui_.click(bkw::drawAdvancedPage, app_, {"Game executable", "Browse..."});
    EXPECT_TRUE(app_.gameExecutable.empty());
    EXPECT_TRUE(app_.statusIsError);
    EXPECT_EQ(app_.status,
              "That is not the game executable: choose SLES_912.07 from the extracted disc, not the disc image.");

    // A good choice is both put to use in gameExecutable and saved as text in settings.elf, and it
    // clears the error left by the refused image.
    dialogAnswer_ = {bkw::FileDialogStatus::Chosen, scratch_ / "disc" / "SLES_912.07", {}};
    gui_.click(bkw::drawAdvancedPage, app_, {"Game executable", "Browse..."});
    text = gui_.frame(bkw::drawAdvancedPage, app_);
    EXPECT_EQ(app_.gameExecutable, scratch_ / "disc" / "SLES_912.07");
    EXPECT_EQ(app_.settings.elf, (scratch_ / "disc" / "SLES_912.07").string());
    EXPECT_TRUE(app_.status.empty());
    EXPECT_FALSE(app_.statusIsError);
    EXPECT_TRUE(PageHarness::shows(text, "{ " + (scratch_ / "disc" / "SLES_912.07").string() + " }"));

    gui_.click(bkw::drawAdvancedPage, app_, {"Find automatically"});
    EXPECT_TRUE(app_.settings.elf.empty());
    // With the saved path gone, the search settles on the copy under extracted, not on the one in
    // disc chosen before.
    EXPECT_EQ(app_.gameExecutable, scratch_ / "extracted" / "SLES_912.07");
}

TEST_F(SettingsPages, TheBuildRowFollowsThePackageFilesAndTheUpdate) {
    EXPECT_FALSE(PageHarness::shows(gui_.frame(bkw::drawAdvancedPage, app_), "Game build"));
    writeFile(scratch_ / "build_game.ps1", "# build");
    std::string text = gui_.frame(bkw::drawAdvancedPage, app_);
    EXPECT_TRUE(PageHarness::shows(text, "Build the game"));
    EXPECT_FALSE(PageHarness::shows(text, "Rebuild"));
    // A control's identity is the hash of its whole label, so the leading bytes and both spaces
    // have to match the page exactly.
    gui_.click(bkw::drawAdvancedPage, app_, {"Game", "\xef\x9b\xa3  Build the game"});
    EXPECT_TRUE(app_.openBuildDialog);

    writeFile(scratch_ / "Velmarsh.exe", "runner");
    // Both times are set by hand because files written moments apart could not be told apart
    // reliably. A script one hour older than the runner gives a plain rebuild offer; one hour
    // newer adds "(updated)".
    const auto now = fs::file_time_type::clock::now();
    fs::last_write_time(scratch_ / "Velmarsh.exe", now);
    fs::last_write_time(scratch_ / "build_game.ps1", now - std::chrono::hours(1));
    text = gui_.frame(bkw::drawAdvancedPage, app_);
    EXPECT_TRUE(PageHarness::shows(text, "Rebuild the game"));
    EXPECT_FALSE(PageHarness::shows(text, "(updated)"));
    fs::last_write_time(scratch_ / "build_game.ps1", now + std::chrono::hours(1));
    EXPECT_TRUE(PageHarness::shows(gui_.frame(bkw::drawAdvancedPage, app_), "Rebuild the game (updated)"));

    bkw::updateRecord().latestVersion = "1.4.0";
    bkw::updateRecord().updateState = bkw::UpdateState::Available;
    text = gui_.frame(bkw::drawAdvancedPage, app_);
    EXPECT_TRUE(PageHarness::shows(text, "Update to 1.4.0"));
    EXPECT_TRUE(PageHarness::shows(text, "A new Brackwen is out."));
    gui_.click(bkw::drawAdvancedPage, app_, {"Game", "\xef\x80\x99  Update to 1.4.0"});
    EXPECT_TRUE(bkw::updateDialogRequested);

    // While the download runs the row is greyed.
    bkw::updateDialogRequested = false;
    bkw::updateRecord().updateState = bkw::UpdateState::Downloading;
    // The first click on this row raised the flag, and drawBuildDialog, which clears it, is not
    // run here. Once reset, it shows whether the greyed button took the click.
    app_.openBuildDialog = false;
    gui_.click(bkw::drawAdvancedPage, app_, {"Game", "\xef\x9b\xa3  Rebuild the game (updated)"});
    EXPECT_FALSE(app_.openBuildDialog);
}

TEST_F(SettingsPages, FolderButtonsOpenTheLogTheMemoryCardAndTheLauncherFolder) {
#ifdef _WIN32
    GTEST_SKIP() << "the desktop's open is watched through a fake xdg-open; the shell's would open windows";
#endif
    gui_.frame(bkw::drawAdvancedPage, app_);
    // Without a game executable only the launcher folder opens.
    gui_.click(bkw::drawAdvancedPage, app_, {"Folders", "\xef\x85\x9c  run_log.txt"});
    gui_.click(bkw::drawAdvancedPage, app_, {"Folders", "\xef\x81\xbc  Memory card"});
    gui_.click(bkw::drawAdvancedPage, app_, {"Folders", "\xef\x81\xbc  Launcher folder"});
    // Exactly one line is expected, so the two clicks before it opened nothing. A line arriving
    // late would still break the full comparison further down.
    EXPECT_EQ(openedTargets(1), scratch_.path().string() + "\n");

    // The path is set directly and no file is created. The log is expected one folder above the
    // executable's, the memory card in mc0 beside it.
    app_.gameExecutable = scratch_ / "Extracted" / "SLES_912.07";
    gui_.click(bkw::drawAdvancedPage, app_, {"Folders", "\xef\x85\x9c  run_log.txt"});
    // Each open is waited for before the next click, because separate processes could otherwise
    // write their lines in another order.
    openedTargets(2);
    gui_.click(bkw::drawAdvancedPage, app_, {"Folders", "\xef\x81\xbc  Memory card"});
    openedTargets(3);
    gui_.click(bkw::drawAdvancedPage, app_, {"Discord", "\xef\x82\x86  Join the Brackwen Discord"});
    EXPECT_EQ(openedTargets(4), scratch_.path().string() + "\n" + (scratch_ / "run_log.txt").string() + "\n" +
                                    (scratch_ / "Extracted" / "mc0").string() + "\nhttps://discord.gg/brackwen\n");

    app_.gamescope = true;
    const std::string text = gui_.frame(bkw::drawAdvancedPage, app_);
    EXPECT_FALSE(PageHarness::shows(text, "Browse..."));
    EXPECT_FALSE(PageHarness::shows(text, "Troubleshooting"));
    EXPECT_TRUE(PageHarness::shows(text, "Pick another copy from Desktop Mode."));
}

TEST_F(SettingsPages, RestoreDefaultsKeepsTheSavedGameExecutable) {
    app_.settings.elf = "/games/SLES_912.07";
    app_.settings.scale = 1;
    app_.settings.volume = 7;
    app_.settings.netMode = bkw::NetMode::Join;
    app_.settings.netName = "Kit";
    app_.settings.deckScale = true;
    gui_.frame(bkw::drawAdvancedPage, app_);
    gui_.click(bkw::drawAdvancedPage, app_, {"Restore default settings"});
    // A default object with the path put back is compared as a whole, so the scale, volume and
    // network values changed above must have gone back to their defaults.
    bkw::LauncherSettings expected;
    expected.elf = "/games/SLES_912.07";
    EXPECT_EQ(app_.settings, expected);
}

} // namespace
