// Building the game and playing it, on a virtual X screen: the build starts with a key press and
// shows its step and progress in the footer; Play then starts the runner and the window stays
// unmapped while it runs, mapped again afterwards with the runner's exit reported. The build
// program and the runner are fakes that wait for a file the test creates.

#include "x_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>
#include <fstream>
#include <thread>

namespace bkw::test {
namespace {

namespace fs = std::filesystem;



// The footer's text and the main button's, read from a screenshot.
struct Footer {
    std::string status;
    std::string button;
};

Footer readFooter(const XSession& session, const std::string& name)
{
    const XSession::Geometry g = session.launcherGeometry();
    const fs::path shot = session.screenshot(name);
    return {session.readText(shot, {g.x, g.y + g.height - 70, g.width * 3 / 4, 70}),
        session.readText(shot, {g.x + g.width * 3 / 4, g.y + g.height - 70, g.width / 4, 70})};
}

// The footer's progress bar, measured in pixels: on the row where a run of the accent green (the
// filled part) and the frame grey right after it (the rest) is longest, that is clear of the
// label, the green part's share; and its width, from the first green pixel of a row to the last
// grey one, on the row where that is widest (through the label and clear of the round corners).
struct ProgressBarPixels {
    double fraction = -1;
    int width = 0;
};

ProgressBarPixels progressBar(const XSession& session, const std::string& name)
{
    const XSession::Geometry g = session.launcherGeometry();
    const fs::path ppm = fs::path(BKW_TEST_BINARY_DIR) / "screens" / (name + ".ppm");
    fs::create_directories(ppm.parent_path());
    session.run("import", {"-window", "root", "-depth", "8", ppm.string()});
    std::ifstream file(ppm, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maximum = 0;
    file >> magic >> width >> height >> maximum;
    file.get();
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 3);
    file.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
    fs::remove(ppm);
    const auto is = [&](int x, int y, int r, int gr, int b) {
        const unsigned char* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 3];
        return std::abs(p[0] - r) <= 3 && std::abs(p[1] - gr) <= 3 && std::abs(p[2] - b) <= 3;
    };
    double best = -1;
    int bestLength = 0;
    int widest = 0;
    for (int y = g.y + g.height - 70; y < g.y + g.height; ++y) {
        int firstGreen = -1, lastGrey = -1;
        for (int x = g.x; x < g.x + g.width; ++x) {
            if (firstGreen < 0 && is(x, y, 84, 199, 92))
                firstGreen = x;
            if (firstGreen >= 0 && is(x, y, 43, 48, 56))
                lastGrey = x;
        }
        if (firstGreen >= 0 && lastGrey > firstGreen)
            widest = std::max(widest, lastGrey - firstGreen + 1);
        for (int x = g.x; x < g.x + g.width; ++x) {
            int green = 0, grey = 0;
            while (x + green < g.x + g.width && is(x + green, y, 84, 199, 92))
                ++green;
            // The fill ends between two pixels: one blended pixel may sit at the edge.
            const int edge = x + green < g.x + g.width && !is(x + green, y, 43, 48, 56) ? 1 : 0;
            while (x + green + edge + grey < g.x + g.width && is(x + green + edge + grey, y, 43, 48, 56))
                ++grey;
            if (green > 0 && grey > 0 && green + edge + grey > bestLength) {
                bestLength = green + edge + grey;
                best = (green + 0.5 * edge) / (green + edge + grey);
            }
            x += green;
        }
    }
    return {best, widest};
}

TEST(LauncherBuildAndPlay, BuildsByKeyPressShowsProgressAndHidesWhileTheGameRuns)
{
    XSession session(1920, 1080);
    ASSERT_TRUE(session.ready());
    const fs::path folder = freshFolder("build_and_play");
    const fs::path fakes = fs::path(BKW_SOURCE_DIR) / "launcher/core/tests/fakes";
    fs::create_directories(folder / "bin");
    fs::copy_file(fakes / "pwsh", folder / "bin" / "pwsh");
    writeText(folder / "extracted" / "SLES_912.07", "\x7f" "ELF");
    // The build leaves the runner behind, as the real one does; the runner ends with code 3
    // once the test lets it.
    writeText(folder / "runner.sh",
        "#!/bin/sh\n"
        "here=$(dirname \"$0\")\n"
        "touch \"$here/runner_started\"\n"
        "while [ ! -e \"$here/finish\" ]; do sleep 0.05; done\n"
        "exit 3\n",
        true);
    writeText(folder / "build_game.ps1",
        "here=$(dirname \"$0\")\n"
        "echo 'STEP Compiling the game'\n"
        "echo 'PROGRESS 42'\n"
        "while [ ! -e \"$here/go\" ]; do sleep 0.05; done\n"
        "cp \"$here/runner.sh\" \"$here/Velmarsh.exe\"\n"
        "exit 0\n");
    const std::string path = (folder / "bin").string() + ":" + std::getenv("PATH");
    ASSERT_TRUE(session.startLauncher(folder, {"PATH=" + path}));

    ASSERT_TRUE(waitFor([&] {
        return readFooter(session, "build_and_play_1_not_built").button.find("BUILD GAME") != std::string::npos;
    })) << readFooter(session, "build_and_play_1_not_built").button;

    // Arrow keys down through the controls of the Display page end on the main button, which
    // stays focused however many more follow; one key opens the build dialog, whose first
    // button (Fast) has the focus next.
    std::vector<std::string> keys(10, "Down");
    keys.push_back("space");
    session.pressKeys(keys, false);
    // The key for Fast waits for the dialog that takes it.
    ASSERT_TRUE(session.awaitScreen("build_and_play_2_dialog", [&](const fs::path& shot) {
        const XSession::Geometry g = session.launcherGeometry();
        return session.readText(shot, {g.x, g.y + g.height / 4, g.width, g.height / 2})
                   .find("Brackwen builds the game on this PC") != std::string::npos;
    })) << "the build dialog did not open";
    session.pressKeys({"space"}, false);
    ASSERT_TRUE(waitFor([&] { return fs::exists(folder / "pwsh_record" / "arguments"); }))
        << "the build did not start";
    // The step above the bar, and the bar 42 % full (its label is hard to read where the bar's
    // edge crosses it, so the bar itself is measured).
    ASSERT_TRUE(waitFor([&] {
        return readFooter(session, "build_and_play_3_building").status.find("Compiling the game") != std::string::npos;
    })) << readFooter(session, "build_and_play_3_building").status;
    const ProgressBarPixels bar = progressBar(session, "build_and_play_3_bar");
    EXPECT_NEAR(bar.fraction, 0.42, 0.02);
    // Content right edge - main button - 2 font sizes: the window (scale 1) less its padding
    // of 20 px, the button's 9 x 17 px and 2 x 17 px.
    const XSession::Geometry g = session.launcherGeometry();
    EXPECT_NEAR(bar.width, g.width - 20 - 9 * 17 - 2 * 17, 1);

    std::ofstream(folder / "go") << "";
    ASSERT_TRUE(waitFor([&] {
        const Footer built = readFooter(session, "build_and_play_4_built");
        return built.status.find("The game is built. Press Play.") != std::string::npos &&
            built.button.find("PLAY") != std::string::npos;
    })) << readFooter(session, "build_and_play_4_built").status;
    EXPECT_TRUE(session.launcherMapped());

    // The keyboard focus left the main button while it was disabled: Play with the mouse, the
    // press and the release in different frames.
    session.click(g.x + g.width - 100, g.y + g.height - 35);
    ASSERT_TRUE(waitFor([&] { return fs::exists(folder / "runner_started"); }))
        << "the runner did not start: " << readFooter(session, "build_and_play_5_not_started").status;
    EXPECT_TRUE(waitFor([&] { return !session.launcherMapped(); })) << "the window stayed mapped during the game";
    // Stays unmapped while the game runs: looked at again a while later.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_FALSE(session.launcherMapped());

    std::ofstream(folder / "finish") << "";
    ASSERT_TRUE(waitFor([&] { return session.launcherMapped(); })) << "the window did not come back";
    EXPECT_TRUE(waitFor([&] {
        return readFooter(session, "build_and_play_5_after").status.find("exit code 0x3") != std::string::npos;
    })) << readFooter(session, "build_and_play_5_after").status;
    EXPECT_TRUE(fs::exists(folder / "run_log.txt"));
}

} // namespace
} // namespace bkw::test
