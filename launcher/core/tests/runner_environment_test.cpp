/*
 * Tests the step from launcher settings to the TAVX_* variables that a game's runner is started
 * with. The main test passes each row's settings through buildRunnerEnvironment, compares the
 * resulting list of sets and removals as text, and then lets applyEnvVars change a vector of
 * NAME=value entries that lives on from row to row. Because of that shared vector a row's expected
 * environment depends on the rows before it, so rows cannot be moved or dropped on their own. A
 * second, smaller test builds its list by hand with setEnvVar and unsetEnvVar to check how
 * applyEnvVars edits the vector.
 */
#include "runner_environment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace bkw;

// "NAME=value" for a set, "-NAME" for a removal, space separated, in the list's order.
std::string render(const std::vector<EnvVar>& list) {
    std::string text;
    for (const EnvVar& var : list) {
        text += text.empty() ? "" : " ";
        text += var.unset ? "-" + var.name : var.name + "=" + var.value;
        // The text form of a removal shows the name alone, so a leftover value would slip through
        // the comparison; it is checked here instead.
        if (var.unset) {
            EXPECT_EQ(var.value, "") << var.name;
        }
    }
    return text;
}

// What default settings give outside gamescope, without the netplay entries, which the rows append
// themselves. Five of the defaults are removals rather than sets, so that a value from an earlier
// game or from the launcher's own environment does not reach the runner.
const std::string kDefaults =
    "-TAVX_GS_GPU TAVX_GS_SCALE=3 -TAVX_WINDOW TAVX_FULLSCREEN=0 TAVX_ASPECT=4:3 TAVX_FILTER=sharp "
    "TAVX_PRESENT_VSYNC=1 TAVX_FRAMEGEN=1 -TAVX_GS_FLICKER TAVX_TEXPACK_HD=1 TAVX_BRANDING=1 -TAVX_GLYPHS "
    "TAVX_AUDIO=1 TAVX_AUDIO_VOLUME=50 TAVX_RUMBLE=1 TAVX_STEAM_INPUT=0 -TAVX_MODS TAVX_60FPS=0";

// One row per Play: the settings it starts with and the environment the runner then sees. The
// rows run in order on one launcher environment, as successive games of one launcher run do.
struct PlayCase {
    const char* what;
    // Edits freshly constructed settings, so a row states only what differs from the defaults.
    std::function<void(LauncherSettings&)> change;
    // In the one row that sets this, the list has TAVX_FULLSCREEN=1 and no window size, although
    // the settings ask for neither.
    bool gamescope;
    std::string list;                  // what buildRunnerEnvironment gives
    std::vector<std::string> runnerSees; // the TAVX_* entries of the environment afterwards
};

// The 13 sets of kDefaults as environment entries, followed by extra; the removals have no entry
// to show. A changed default has to be altered both here and in kDefaults. The order is free,
// since the test sorts before it compares.
std::vector<std::string> withDefaults(std::vector<std::string> extra) {
    std::vector<std::string> all = {"TAVX_GS_SCALE=3",     "TAVX_FULLSCREEN=0", "TAVX_ASPECT=4:3",
                                    "TAVX_FILTER=sharp",   "TAVX_PRESENT_VSYNC=1", "TAVX_FRAMEGEN=1",
                                    "TAVX_TEXPACK_HD=1",   "TAVX_BRANDING=1",   "TAVX_AUDIO=1",
                                    "TAVX_AUDIO_VOLUME=50", "TAVX_RUMBLE=1",    "TAVX_STEAM_INPUT=0",
                                    "TAVX_60FPS=0"};
    all.insert(all.end(), extra.begin(), extra.end());
    return all;
}

TEST(RunnerEnvironment, SuccessivePlaysThroughTheScenarioTable) {
    const std::vector<PlayCase> plays = {
        {"defaults", [](LauncherSettings&) {}, false,
         kDefaults + " -TAVX_NETPLAY -TAVX_NETPLAY_CODE", withDefaults({})},
        {"every value changed, hosting without a name",
         [](LauncherSettings& s) {
             s.renderer = Renderer::Gpu;
             // A scale of 0 is passed on as the word auto, other scales as their number.
             s.scale = 0;
             s.windowFit = false;
             s.windowWidth = 1920;
             s.windowHeight = 1080;
             s.fullscreen = true;
             s.aspect = AspectMode::Native;
             s.filter = ScaleFilter::Nearest;
             s.vsync = false;
             s.framegen = false;
             s.interlace = InterlaceMode::Tv;
             s.hdTextures = false;
             s.branding = false;
             s.glyphs = ButtonGlyphs::PlayStation;
             s.audio = false;
             s.volume = 0;
             s.rumble = false;
             s.steamInput = true;
             s.mods = false;
             s.fps60 = true;
             // With no netName set the runner gets the name Host; the joining row gets Guest in
             // the same way.
             s.netMode = NetMode::Host;
             s.netDelay = 10;
             s.netCode = "ignored-when-hosting";
         },
         false,
         "TAVX_GS_GPU=1 TAVX_GS_SCALE=auto TAVX_WINDOW=1920x1080 TAVX_FULLSCREEN=1 TAVX_ASPECT=native "
         "TAVX_FILTER=nearest TAVX_PRESENT_VSYNC=0 TAVX_FRAMEGEN=0 TAVX_GS_FLICKER=tv TAVX_TEXPACK_HD=0 "
         "TAVX_BRANDING=0 TAVX_GLYPHS=playstation TAVX_AUDIO=0 TAVX_AUDIO_VOLUME=0 TAVX_RUMBLE=0 "
         "TAVX_STEAM_INPUT=1 TAVX_MODS=0 TAVX_60FPS=1 TAVX_NETPLAY=host TAVX_NETPLAY_NAME=Host "
         "TAVX_NETPLAY_DELAY=10 -TAVX_NETPLAY_CODE",
         {"TAVX_GS_GPU=1", "TAVX_GS_SCALE=auto", "TAVX_WINDOW=1920x1080", "TAVX_FULLSCREEN=1", "TAVX_ASPECT=native",
          "TAVX_FILTER=nearest", "TAVX_PRESENT_VSYNC=0", "TAVX_FRAMEGEN=0", "TAVX_GS_FLICKER=tv", "TAVX_TEXPACK_HD=0",
          "TAVX_BRANDING=0", "TAVX_GLYPHS=playstation", "TAVX_AUDIO=0", "TAVX_AUDIO_VOLUME=0", "TAVX_RUMBLE=0",
          "TAVX_STEAM_INPUT=1", "TAVX_MODS=0", "TAVX_60FPS=1", "TAVX_NETPLAY=host", "TAVX_NETPLAY_NAME=Host",
          "TAVX_NETPLAY_DELAY=10"}},
        {"gamescope with a fixed window, cpu, joining without a name",
         [](LauncherSettings& s) {
             s.renderer = Renderer::Cpu;
             s.windowFit = false;
             s.windowWidth = 1280;
             s.windowHeight = 720;
             s.glyphs = ButtonGlyphs::Xbox;
             s.aspect = AspectMode::SixteenByNine;
             s.filter = ScaleFilter::Linear;
             s.netMode = NetMode::Join;
             s.netCode = "ABCD-EFGH";
         },
         true,
         "TAVX_GS_GPU=0 TAVX_GS_SCALE=3 -TAVX_WINDOW TAVX_FULLSCREEN=1 TAVX_ASPECT=16:9 TAVX_FILTER=linear "
         "TAVX_PRESENT_VSYNC=1 TAVX_FRAMEGEN=1 -TAVX_GS_FLICKER TAVX_TEXPACK_HD=1 TAVX_BRANDING=1 "
         "TAVX_GLYPHS=xbox TAVX_AUDIO=1 TAVX_AUDIO_VOLUME=50 TAVX_RUMBLE=1 TAVX_STEAM_INPUT=0 -TAVX_MODS "
         "TAVX_60FPS=0 TAVX_NETPLAY=join TAVX_NETPLAY_NAME=Guest TAVX_NETPLAY_DELAY=3 "
         "TAVX_NETPLAY_CODE=ABCD-EFGH",
         {"TAVX_GS_GPU=0", "TAVX_GS_SCALE=3", "TAVX_FULLSCREEN=1", "TAVX_ASPECT=16:9", "TAVX_FILTER=linear",
          "TAVX_PRESENT_VSYNC=1", "TAVX_FRAMEGEN=1", "TAVX_TEXPACK_HD=1", "TAVX_BRANDING=1", "TAVX_GLYPHS=xbox",
          "TAVX_AUDIO=1", "TAVX_AUDIO_VOLUME=50", "TAVX_RUMBLE=1", "TAVX_STEAM_INPUT=0", "TAVX_60FPS=0",
          "TAVX_NETPLAY=join", "TAVX_NETPLAY_NAME=Guest", "TAVX_NETPLAY_DELAY=3", "TAVX_NETPLAY_CODE=ABCD-EFGH"}},
        {"hosting with a name",
         [](LauncherSettings& s) {
             s.netMode = NetMode::Host;
             // The space stays as it is, without quotes, so in the rendered list this one entry
             // contains a separator.
             s.netName = "Ann Lee";
             s.netDelay = 1;
         },
         false, kDefaults + " TAVX_NETPLAY=host TAVX_NETPLAY_NAME=Ann Lee TAVX_NETPLAY_DELAY=1 -TAVX_NETPLAY_CODE",
         withDefaults({"TAVX_NETPLAY=host", "TAVX_NETPLAY_NAME=Ann Lee", "TAVX_NETPLAY_DELAY=1"})},
        {"co-op off after on: the name and the delay stay, mode and code go", [](LauncherSettings&) {}, false,
         kDefaults + " -TAVX_NETPLAY -TAVX_NETPLAY_CODE",
         withDefaults({"TAVX_NETPLAY_NAME=Ann Lee", "TAVX_NETPLAY_DELAY=1"})},
    };

    // TAVX_WINDOW and TAVX_GS_GPU are there before the first game, and the default row has to
    // remove both. TAVX_GS_GPUX must survive that removal: names are compared whole, not by their
    // beginning.
    std::vector<std::string> environment = {"PATH=/usr/bin:/bin", "TAVX_WINDOW=640x480", "HOME=/root",
                                            "TAVX_GS_GPU=1", "TAVX_GS_GPUX=kept"};
    for (const PlayCase& play : plays) {
        SCOPED_TRACE(play.what);
        // The settings start anew for each row while the environment does not. That is why the
        // last row, with plain defaults, still expects TAVX_NETPLAY_NAME=Ann Lee from the row
        // before it.
        LauncherSettings settings;
        play.change(settings);
        const std::vector<EnvVar> list = buildRunnerEnvironment(settings, play.gamescope);
        EXPECT_EQ(render(list), play.list);
        applyEnvVars(environment, list);

        std::vector<std::string> seen, others;
        for (const std::string& entry : environment) {
            (entry.starts_with("TAVX_") && entry != "TAVX_GS_GPUX=kept" ? seen : others).push_back(entry);
        }
        std::vector<std::string> expected = play.runnerSees;
        // The order of the TAVX_ entries depends on which rows replaced, removed or appended them,
        // so it is sorted away. A duplicate would still show as an extra element. The other
        // entries are compared unsorted, so they must also keep their places.
        std::sort(seen.begin(), seen.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(seen, expected);
        EXPECT_EQ(others, (std::vector<std::string>{"PATH=/usr/bin:/bin", "HOME=/root", "TAVX_GS_GPUX=kept"}));
    }
}

TEST(RunnerEnvironment, ASetReplacesInPlaceAndARemovalTakesEveryCopy) {
    // Both copies of TAVX_X have to go, while TAVX_XY, which only begins with the same letters,
    // stays.
    std::vector<std::string> environment = {"A=1", "TAVX_X=old", "B=2", "TAVX_X=again", "TAVX_XY=3"};
    std::vector<EnvVar> changes;
    // Only the first equals sign ends a name, so the value one=1 gives the entry A=one=1, in the
    // place where A=1 stood.
    setEnvVar(changes, "A", "one=1");
    unsetEnvVar(changes, "TAVX_X");
    // An empty value is a set and not a removal: C is not there yet, so C= is appended at the end.
    setEnvVar(changes, "C", "");
    applyEnvVars(environment, changes);
    EXPECT_EQ(environment, (std::vector<std::string>{"A=one=1", "B=2", "TAVX_XY=3", "C="}));
}

} // namespace
