/*
 * Tests saving the launcher's settings to launcher.ini and loading them back. Each test makes its
 * own launcher folder and points the folder variable at it, so saveSettings and loadSettings,
 * which are given no path, work on a scratch file. Saving is checked against golden files and by a
 * round trip, loading by a table that pairs a file's text with its difference from the defaults.
 * The last two tests cover a file that cannot be read, which gives the defaults, and saves that
 * fail, which return false with a message.
 */
#include "launcher_app.h"
#include "launcher_utilities.h"
#include "settings_store.h"

#include "test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

using namespace bkwtest;
using bkw::LauncherSettings;

const fs::path kFixtures = fs::path(BKW_SOURCE_DIR) / "launcher/core/tests/fixtures";

// A launcher folder of the test's own.
struct LauncherFolder {
    // The order of the members matters: the variable and the ini path are both made from scratch,
    // so it must come first. In destruction the variable goes before the folder it names.
    ScratchFolder scratch;
    ScopedVariable folder{bkw::kLauncherFolderVariable, scratch.path().string()};
    fs::path ini = scratch / "launcher.ini";
};

// A field lost in saving or loading comes back as its default, so the tests notice the loss only
// if the value here is a different one. A new setting needs a line here and one in
// changed_launcher.ini.
LauncherSettings changedSettings() {
    LauncherSettings s;
    s.elf = "/games/The Ambrels 2/extracted/SLES_912.07";
    s.renderer = bkw::Renderer::Cpu;
    s.scale = 0;
    s.fullscreen = true;
    s.windowFit = false;
    s.windowWidth = 1920;
    s.windowHeight = 1080;
    s.aspect = bkw::AspectMode::Native;
    s.filter = bkw::ScaleFilter::Nearest;
    s.vsync = false;
    s.framegen = false;
    s.interlace = bkw::InterlaceMode::Tv;
    s.hdTextures = false;
    s.branding = false;
    s.glyphs = bkw::ButtonGlyphs::PlayStation;
    s.audio = false;
    // The upper end of the range, as is the delay of 10 below, so a limit set too low would change
    // the value on loading.
    s.volume = 100;
    s.rumble = false;
    s.steamInput = true;
    s.mods = false;
    s.fps60 = true;
    s.showConsole = true;
    s.netMode = bkw::NetMode::Join;
    s.netName = "Ilse von B.";
    s.netCode = "AB12-CD34";
    s.netDelay = 10;
    s.deckScale = true;
    return s;
}

TEST(SettingsStore, SavedFileIsExactlyTheGoldenText) {
    LauncherFolder launcher;
    bkw::LauncherApp app;
    std::string error;
    ASSERT_TRUE(bkw::saveSettings(app, &error)) << error;
    EXPECT_EQ(readFile(launcher.ini), readFile(kFixtures / "default_launcher.ini"));

    // Saved over the file of the first save, so this also checks that the old text is replaced as
    // a whole.
    app.settings = changedSettings();
    ASSERT_TRUE(bkw::saveSettings(app, &error)) << error;
    EXPECT_EQ(readFile(launcher.ini), readFile(kFixtures / "changed_launcher.ini"));
    // Nothing else is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(launcher.scratch.path()), fs::directory_iterator()), 1);
}

TEST(SettingsStore, SavedSettingsLoadBackExceptOuterWhiteSpace) {
    LauncherFolder launcher;
    // Nothing has been saved yet: a missing file gives the defaults.
    EXPECT_EQ(bkw::loadSettings(), LauncherSettings());
    bkw::LauncherApp app;
    app.settings = changedSettings();
    ASSERT_TRUE(bkw::saveSettings(app));
    EXPECT_EQ(bkw::loadSettings(), changedSettings());

    // White space at the ends is lost, while the space between the two words stays.
    app.settings.netName = "  spaced name\t";
    app.settings.netCode = " code ";
    ASSERT_TRUE(bkw::saveSettings(app));
    LauncherSettings expected = changedSettings();
    expected.netName = "spaced name";
    expected.netCode = "code";
    EXPECT_EQ(bkw::loadSettings(), expected);
}

// A window size needs a lower-case x straight after the width and must be at least 320 by 224. A
// refused size also undoes an earlier good one: 1920x1080 followed by 300x720 ends with the
// default window settings, not with the first size.
TEST(SettingsStore, LoadedValuesFollowTheReadersRules) {
    using Change = std::function<void(LauncherSettings&)>;
    struct Case {
        std::string text;
        // Applied to default settings. An empty function means that the text must leave every
        // default in place, also where it holds a value that is refused.
        Change expected;
    };
    // Numbers are read as far as their digits go and then limited: scale to 0 to 4, volume to 0 to
    // 100, delay to 1 to 10. So +70% gives 70, while an empty delay reads as 0 and becomes 1. The
    // value 4294967298 is 2^32 + 2, which a wrapping read would turn into a delay of 2 instead of
    // 10. When a key is repeated, the last line counts.
    const std::vector<Case> cases = {
        {"", [](LauncherSettings&) {}},
        {"SCALE = 7\nVolume=-5\nnet_delay = 0\n", [](LauncherSettings& s) { s.scale = 4, s.volume = 0, s.netDelay = 1; }},
        {"scale = -1\nvolume = 101\nnet_delay = 11\n", [](LauncherSettings& s) { s.scale = 0, s.volume = 100, s.netDelay = 10; }},
        {"scale = 0\nvolume = 0\nnet_delay = 1\n", [](LauncherSettings& s) { s.scale = 0, s.volume = 0, s.netDelay = 1; }},
        {"scale = 4\nvolume = 100\nnet_delay = 10\n", [](LauncherSettings& s) { s.scale = 4, s.volume = 100, s.netDelay = 10; }},
        // Numbers far beyond int saturate instead of wrapping.
        {"scale = 99999999999999999999\nvolume = -99999999999999999999\nnet_delay = 4294967298\n",
         [](LauncherSettings& s) { s.scale = 4, s.volume = 0, s.netDelay = 10; }},
        {"scale = abc\nvolume = +70%\nnet_delay =\n", [](LauncherSettings& s) { s.scale = 0, s.volume = 70, s.netDelay = 1; }},
        {"scale = 2 ; two\n", [](LauncherSettings& s) { s.scale = 2; }},
        {"scale = 1\nscale = 2\n", [](LauncherSettings& s) { s.scale = 2; }},
        {"renderer = GPU\n", [](LauncherSettings&) {}},
        {"renderer = gpu\naspect = 16:9\nfilter = linear\ninterlace = tv\nglyphs = xbox\nnet_mode = host\n",
         [](LauncherSettings& s) {
             // Keys match in any letter case, but these values do not: gpu counts here, while GPU
             // in the row before and Join in the row after leave the defaults.
             s.renderer = bkw::Renderer::Gpu, s.aspect = bkw::AspectMode::SixteenByNine,
             s.filter = bkw::ScaleFilter::Linear, s.interlace = bkw::InterlaceMode::Tv,
             s.glyphs = bkw::ButtonGlyphs::Xbox, s.netMode = bkw::NetMode::Host;
         }},
        {"renderer = cpu\nrenderer = vulkan\naspect = 4:3 \nnet_mode = Join\n", [](LauncherSettings&) {}},
        {"window = 1280x720\n", [](LauncherSettings& s) { s.windowFit = false, s.windowWidth = 1280, s.windowHeight = 720; }},
        {"window = 320x224\n", [](LauncherSettings& s) { s.windowFit = false, s.windowWidth = 320, s.windowHeight = 224; }},
        {"window = 1280x 720px\n", [](LauncherSettings& s) { s.windowFit = false, s.windowWidth = 1280, s.windowHeight = 720; }},
        {"window = 99999999999x720\n",
         [](LauncherSettings& s) { s.windowFit = false, s.windowWidth = INT_MAX, s.windowHeight = 720; }},
        {"window = 1920x1080\nwindow = 300x720\n", [](LauncherSettings&) {}},
        {"window = 1280x223\n", [](LauncherSettings&) {}},
        {"window = 1280 x 720\n", [](LauncherSettings&) {}},
        {"window = 1280X720\n", [](LauncherSettings&) {}},
        {"window = 1280x\n", [](LauncherSettings&) {}},
        {"window = auto\n", [](LauncherSettings&) {}},
        {"fullscreen = yes\nvsync = OFF\nframegen = no\nhd_textures = 0\nbranding = FALSE\naudio = off\n",
         [](LauncherSettings& s) {
             // A switch is off for 0, no, off and false in any letter case. The next row shows
             // that an empty value and even maybe turn one on.
             s.fullscreen = true, s.vsync = false, s.framegen = false, s.hdTextures = false, s.branding = false,
             s.audio = false;
         }},
        {"fullscreen = 1\nsteam_input =\nfps60 = maybe\nshow_console = On\ndeck_scale =  tRuE \n",
         [](LauncherSettings& s) { s.fullscreen = true, s.steamInput = true, s.fps60 = true, s.showConsole = true, s.deckScale = true; }},
        {"net_name =   Ilse  \nnet_code = a=b ; c\nelf = C:\\Games\\SLES_912.07\n",
         [](LauncherSettings& s) { s.netName = "Ilse", s.netCode = "a=b ; c", s.elf = "C:\\Games\\SLES_912.07"; }},
        // Comments, blanks, unknown keys, lines without "=", CR LF line ends and mixed case.
        {"; scale = 1\r\n# volume = 1\r\n\r\n   \r\nnonsense\r\nunknown = 5\r\n  Hd_Textures  =  false  \r\n",
         [](LauncherSettings& s) { s.hdTextures = false; }},
        // A byte-order mark at the start belongs to no key.
        {"\xEF\xBB\xBFscale = 1\r\nvolume = 7\r\n", [](LauncherSettings& s) { s.scale = 1, s.volume = 7; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A new folder for each row, so that no row can read the file of the one before.
        LauncherFolder launcher;
        writeFile(launcher.ini, c.text);
        LauncherSettings expected;
        c.expected(expected);
        EXPECT_EQ(bkw::loadSettings(), expected);
    }
}

TEST(SettingsStore, UnreadableFileGivesTheDefaults) {
    LauncherFolder launcher;
    // A folder in the file's place cannot be read as a file even by root, whom file permissions
    // would not stop.
    fs::create_directory(launcher.ini);
    EXPECT_EQ(bkw::loadSettings(), LauncherSettings());
}

TEST(SettingsStore, FailedSaveIsReportedAndKeepsTheOldFile) {
    LauncherFolder launcher;
    writeFile(launcher.ini, "scale = 1\n");
    bkw::LauncherApp app;
    std::string error;
#ifdef _WIN32
    // The new text goes first to a file beside the old one; here a folder holds that name.
    const fs::path temporary = launcher.ini.string() + "." + std::to_string(::GetCurrentProcessId()) + ".tmp";
    // The name must be the one saveSettings builds, process id included; with any other the save
    // would succeed and the test would fail.
    fs::create_directory(temporary);
    EXPECT_FALSE(bkw::saveSettings(app, &error));
    // Only the start and the error number are compared, because the system words the part between
    // them.
    const std::string start = "Cannot write " + launcher.ini.string() + ": ";
    EXPECT_EQ(error.substr(0, start.size()), start) << error;
    EXPECT_NE(error.find("(error 5)"), std::string::npos) << error; // access denied
    EXPECT_EQ(readFile(launcher.ini), "scale = 1\n");
    const std::string missingText = "(error 3)"; // the path is not found; the system words it
#else
    // The new text goes first to a file beside the old one; here that file is the full device.
    const fs::path temporary = launcher.ini.string() + "." + std::to_string(::getpid()) + ".tmp";
    // The device can be opened, but every write to it fails for lack of space, so the error comes
    // while the new text is written and before the old file is touched.
    fs::create_symlink("/dev/full", temporary);
    EXPECT_FALSE(bkw::saveSettings(app, &error));
    EXPECT_EQ(error, "Cannot write " + launcher.ini.string() + ": No space left on device (error 28)");
    EXPECT_EQ(readFile(launcher.ini), "scale = 1\n");
    // symlink_status looks at the link itself and not at its target: the failed save must have
    // removed its temporary name.
    EXPECT_FALSE(fs::exists(fs::symlink_status(temporary)));
    struct stat device {};
    ASSERT_EQ(::stat("/dev/full", &device), 0);
    // Clearing up may remove only the link. The device behind it must still be a character device,
    // neither deleted nor replaced by a plain file.
    EXPECT_TRUE(S_ISCHR(device.st_mode));
    const std::string missingText = "No such file or directory (error 2)";
#endif

    // A launcher folder that does not exist.
    ScopedVariable gone(bkw::kLauncherFolderVariable, (launcher.scratch / "missing").string());
    // This time not even the temporary file can be created. The variable set just above hides the
    // one in launcher until the end of the test.
    EXPECT_FALSE(bkw::saveSettings(app, &error));
    const std::string missingStart = "Cannot write " + (launcher.scratch / "missing" / "launcher.ini").string() + ": ";
#ifdef _WIN32
    EXPECT_EQ(error.substr(0, missingStart.size()), missingStart) << error;
    // The min keeps the start position valid for a message shorter than the expected ending. With
    // 5 characters against 9, 5 - 5 gives 0, while 5 - 9 would wrap round to a huge position and
    // make substr throw.
    EXPECT_EQ(error.substr(error.size() - std::min(error.size(), missingText.size())), missingText) << error;
#else
    EXPECT_EQ(error, missingStart + missingText);
#endif
}

} // namespace
