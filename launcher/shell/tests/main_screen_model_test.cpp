/*
 * Checks where the window goes and what the main screen says and offers, without opening a window
 * or starting a process. The layout and state tests walk tables and name the row when a check
 * fails. The summary test instead changes one LauncherApp step by step, so its later expectations
 * depend on the earlier assignments. The package file test alone touches the disk.
 */
#include "main_screen_model.h"
#include "window_layout.h"

#include <gtest/gtest.h>

#include <fstream>

namespace bkw {
namespace {

struct LayoutCase {
    bool couch;
    float dpi;
    int monitorWidth, monitorHeight;
    WindowLayout expected;
};

TEST(WindowLayout, DesktopIsCentredAndCouchFillsTheMonitor)
{
    // At 1.5 the window is 1230 x 960, so x is (1920 - 1230) / 2 = 345. On the 1001 pixel monitor
    // a width of 1025 gives x = -24 / 2 = -12, and y is 201 / 2, cut to 100. The 3840 x 2160 couch
    // would fit 3.375 times and is held at 2.5.
    const LayoutCase cases[] = {
        {false, 1.0f, 1920, 1080, {1.0f, false, 550, 220, 820, 640, 640, 480}},
        {false, 1.5f, 1920, 1080, {1.5f, false, 345, 60, 1230, 960, 960, 720}},
        {false, 0.5f, 1920, 1080, {1.0f, false, 550, 220, 820, 640, 640, 480}}, // never below 1
        {false, 1.25f, 1001, 1001, {1.25f, false, -12, 100, 1025, 800, 800, 600}},
        {true, 1.0f, 3840, 2160, {2.5f, true, 0, 0, 3840, 2160, 0, 0}},
        {true, 1.0f, 1280, 800, {1.25f, true, 0, 0, 1280, 800, 0, 0}},
        {true, 2.0f, 1280, 800, {2.0f, true, 0, 0, 1280, 800, 0, 0}}, // the DPI scale wins when larger
        {true, 1.0f, 640, 480, {1.0f, true, 0, 0, 640, 480, 0, 0}},
    };
    for (const LayoutCase& c : cases) {
        const WindowLayout l = windowLayoutFor(c.couch, c.dpi, c.monitorWidth, c.monitorHeight);
        const std::string what = std::to_string(c.monitorWidth) + "x" + std::to_string(c.monitorHeight) + " dpi " +
            std::to_string(c.dpi) + (c.couch ? " couch" : " desktop");
        EXPECT_FLOAT_EQ(l.uiScale, c.expected.uiScale) << what;
        EXPECT_EQ(l.undecorated, c.expected.undecorated) << what;
        EXPECT_EQ(l.x, c.expected.x) << what;
        EXPECT_EQ(l.y, c.expected.y) << what;
        EXPECT_EQ(l.width, c.expected.width) << what;
        EXPECT_EQ(l.height, c.expected.height) << what;
        EXPECT_EQ(l.minWidth, c.expected.minWidth) << what;
        EXPECT_EQ(l.minHeight, c.expected.minHeight) << what;
    }
}

// Marks a build as running by being non-null. No object lives at this address, so the functions
// under test may compare the pointer but not follow it.
ChildProcess* const someProcess = reinterpret_cast<ChildProcess*>(16);

struct StateCase {
    const char* what;
    bool build;
    UpdateState update;
    bool runner, script, updateError;
    const char* status;
    FooterLine footer;
    MainButton button;
};

TEST(MainScreenModel, FooterLineAndMainButtonFollowTheFirstMatchingState)
{
    using U = UpdateState;
    using F = FooterLine;
    using B = MainButton;
    // Footer and button rank the states differently: with a build and a download at once, the
    // footer shows the build and the button the download. An available update takes the footer if
    // the runner exists or an update failed, yet an existing runner keeps the button on Play.
    // Without runner and build script the button is Play too.
    const StateCase cases[] = {
        {"fresh package", false, U::Idle, false, true, false, "", F::NotBuilt, B::BuildGame},
        {"built", false, U::Idle, true, true, false, "", F::Summary, B::Play},
        {"no build script", false, U::Idle, false, false, false, "", F::Summary, B::Play},
        {"status over summary", false, U::Idle, true, true, false, "x", F::Status, B::Play},
        {"status over not built", false, U::UpToDate, false, true, false, "x", F::Status, B::BuildGame},
        {"build runs", true, U::Idle, false, true, false, "x", F::BuildProgress, B::Building},
        {"build and download at once", true, U::Downloading, true, true, true, "x", F::BuildProgress, B::Updating},
        {"download over banner and status", false, U::Downloading, true, true, true, "x", F::DownloadProgress, B::Updating},
        {"downloaded", false, U::Downloaded, false, true, false, "", F::DownloadProgress, B::Updating},
        {"update with runner stays PLAY", false, U::Available, true, true, false, "x", F::UpdateBanner, B::Play},
        {"update before build", false, U::Available, false, true, false, "", F::NotBuilt, B::Update},
        {"failed update shows banner", false, U::Available, false, true, true, "x", F::UpdateBanner, B::Update},
        {"check failed", false, U::CheckFailed, false, true, false, "", F::NotBuilt, B::BuildGame},
    };
    for (const StateCase& c : cases) {
        LauncherApp app;
        app.build.process = c.build ? someProcess : nullptr;
        app.status = c.status;
        const PackageFiles files{c.runner, c.script};
        EXPECT_EQ(footerLineFor(app, files, c.update, c.updateError), c.footer) << c.what;
        EXPECT_EQ(mainButtonFor(app, files, c.update), c.button) << c.what;
    }
    // Compared byte for byte, both spaces included. The space also ends the hex escape, which
    // would otherwise swallow the B of BUILD.
    EXPECT_STREQ(mainButtonLabel(B::Play), "\xef\x81\x8b  PLAY");
    EXPECT_STREQ(mainButtonLabel(B::BuildGame), "\xef\x9b\xa3  BUILD GAME");
}

TEST(MainScreenModel, PackageFilesCountAnyKindOfFile)
{
    const std::filesystem::path folder = std::filesystem::path(BKW_TEST_BINARY_DIR) / "package_files";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "Velmarsh.exe"); // a folder counts
#ifdef _WIN32
    std::ofstream(folder / "build_game.ps1") << "# build"; // links need a privilege there
#else
    // std::filesystem::exists follows links and says no here, so the lookup must examine the link
    // itself.
    std::filesystem::create_symlink("nowhere", folder / "build_game.ps1"); // so does a dangling link
#endif
    const PackageFiles both = packageFilesIn(folder);
    EXPECT_TRUE(both.runnerExists);
    EXPECT_TRUE(both.buildScriptExists);
    // A folder that does not exist must give two false flags, not an exception.
    const PackageFiles none = packageFilesIn(folder / "missing");
    EXPECT_FALSE(none.runnerExists);
    EXPECT_FALSE(none.buildScriptExists);
    std::filesystem::remove_all(folder);
}

ModInfo mod(bool enabled)
{
    ModInfo m;
    m.enabled = enabled;
    return m;
}

TEST(MainScreenModel, SummaryNamesRendererScaleWindowModsAndCoop)
{
    LauncherApp app;
    // Rests on the defaults of LauncherApp, among them scale 3 and no mods.
    EXPECT_EQ(footerSummary(app), "GPU  -  3x  -  windowed");
    // Scale 0 reads as auto, gamescope alone is enough for fullscreen, and just the enabled one of
    // the two mods counts.
    app.settings.scale = 0;
    app.gamescope = true;
    app.mods = {mod(true), mod(false)};
    EXPECT_EQ(footerSummary(app), "GPU  -  auto  -  fullscreen  -  1 mod");
    app.gamescope = false;
    app.settings.fullscreen = true;
    // The scale is still 0 here, yet the CPU renderer reads 1x.
    app.settings.renderer = Renderer::Cpu;
    app.mods = {mod(true), mod(true), mod(true)};
    app.settings.netMode = NetMode::Host;
    EXPECT_EQ(footerSummary(app), "CPU  -  1x  -  fullscreen  -  3 mods  -  co-op host");
    // The switch drops the mods part although three are enabled. Further down it is on again, but
    // with no enabled mod the part stays away.
    app.settings.mods = false;
    app.settings.netMode = NetMode::Join;
    app.settings.renderer = Renderer::Gpu;
    app.settings.scale = 4;
    EXPECT_EQ(footerSummary(app), "GPU  -  4x  -  fullscreen  -  co-op join");
    app.settings.mods = true;
    app.mods = {mod(false)};
    app.settings.netMode = NetMode::Off;
    EXPECT_EQ(footerSummary(app), "GPU  -  4x  -  fullscreen");
}

TEST(MainScreenModel, DownloadFractionFallsBackToTheFileSize)
{
    // Counts the calls for the file size, to show that it is not read when the other two numbers
    // settle the result.
    int asked = 0;
    auto file = [&](std::uint64_t size) {
        return [&asked, size] {
            ++asked;
            return size;
        };
    };
    // A total of 0 gives 0 instead of a division by zero. The next call gives 250 / 1000, not the
    // 0.9 of the file.
    EXPECT_FLOAT_EQ(downloadFraction(0, 500, file(100)), 0.0f);
    EXPECT_FLOAT_EQ(downloadFraction(1000, 250, file(900)), 0.25f);
    EXPECT_EQ(asked, 0);
    EXPECT_FLOAT_EQ(downloadFraction(1000, 0, file(100)), 0.1f);
    EXPECT_EQ(asked, 1);
    EXPECT_FLOAT_EQ(downloadFraction(1000, 1500, file(0)), 1.0f);
}

TEST(MainScreenModel, ExitStatusAndTabSteps)
{
    EXPECT_EQ(runnerExitStatus(3221225477u),
        "The game stopped with an error (exit code 0xC0000005). run_log.txt has the details.");
    EXPECT_EQ(runnerExitStatus(1), "The game stopped with an error (exit code 0x1). run_log.txt has the details.");
    // The seven tabs, 0 to 6, form a ring: one step back from 0 is 6.
    EXPECT_EQ(steppedTab(0, -1), 6);
    EXPECT_EQ(steppedTab(6, +1), 0);
    EXPECT_EQ(steppedTab(3, +1), 4);
    EXPECT_EQ(steppedTab(3, -1), 2);
}

} // namespace
} // namespace bkw
