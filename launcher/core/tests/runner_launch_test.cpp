#include "runner_launch.h"

#include "child_process.h"
#include "core_test_support.h"
#include "launcher_app.h"
#include "launcher_utilities.h"
#include "message_box.h"
#include "process.h"
#include "settings_store.h"
#include "window.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <system_error>

namespace {

using namespace bkw;
using namespace coretest;

// A launcher folder with the fake runner, and the game executable where the disc setup puts it:
// <scratch>/games/extracted/SLES_912.07, so that the game folder is <scratch>/games.
struct Scene {
    Scene() {
        folder = scratch / "launcher";
        gameFolder = scratch / "games";
        copyFake("Velmarsh.exe", folder / "Velmarsh.exe");
        writeFile(folder / "build_game.ps1", "");
        // Dated an hour before the runner, so that no rebuild counts as pending. The
        // rebuildPending helper below turns this round.
        fs::last_write_time(folder / "build_game.ps1", fs::last_write_time(folder / "Velmarsh.exe") - std::chrono::hours(1));
        app.gameExecutable = gameFolder / "extracted" / "SLES_912.07";
        // The literal is in two parts because a hex escape takes in every hex digit after it, and
        // the E of ELF is one.
        writeFile(app.gameExecutable, "\x7f" "ELF");
        ::setenv(kLauncherFolderVariable, folder.c_str(), 1);
        // The handler holds a pointer to this Scene, so it must not stay installed after the Scene
        // is gone; the destructor takes it out.
        replaceMessageBoxHandler([this](const MessageBoxRequest& box) { messages.push_back(box.title + ": " + box.text); });
    }
    ~Scene() {
        // A test that ends with a runner still open is tidied up here: the runner is waited for
        // and closed before the members, the scratch folder among them, are destroyed.
        if (app.runner) {
            std::uint32_t code = 0;
            waitFor([&] { return !isChildRunning(app.runner, code); });
            closeChild(app.runner);
        }
        ::unsetenv(kLauncherFolderVariable);
        replaceMessageBoxHandler(nullptr);
        setRelayThreadStarter(nullptr);
    }

    void runnerMode(const std::string& mode) { writeFile(folder / "runner_mode", mode); }

    // Plays and waits for the runner to end; its exit code.
    std::uint32_t playToTheEnd() {
        play(app);
        // ASSERT cannot be used in a function that returns a value. After a failed start the rest
        // still runs through with a null runner, because isChildRunning then gives false and
        // closeChild accepts null.
        EXPECT_NE(app.runner, nullptr) << app.status;
        EXPECT_TRUE(isWindowHidden());
        showWindow(); // as the frame loop does when the game has ended
        // No test expects this value, so an exit code that was never filled in shows up as a
        // failure.
        std::uint32_t code = 12345;
        EXPECT_TRUE(waitFor([&] { return !isChildRunning(app.runner, code); }));
        // Closing comes after the exit code has been read, and the pointer is cleared so that the
        // destructor does not close the same child again.
        closeChild(app.runner);
        app.runner = nullptr;
        return code;
    }

    std::string record(const std::string& name) { return readFile(folder / "runner_record" / name); }

    // Declared first and so destroyed last, after the app whose paths lead into it.
    ScratchFolder scratch;
    fs::path folder;
    fs::path gameFolder;
    LauncherApp app;
    std::vector<std::string> messages; // the message boxes shown
};

class RunnerLaunch : public ::testing::Test, protected Scene {};

// Each row sets up one situation from the fixture's working one; Play must refuse it with the
// first failing check's message, start nothing and save nothing.
TEST_F(RunnerLaunch, ChecksComeInOrderAndEachRefusalStartsNothing) {
    struct Case {
        const char* what;
        std::function<void(Scene&)> arrange;
        const char* status;
        bool opensBuildDialog;
    };
    // Supplies eos.ini but no code, so that the check for the file passes and the later checks are
    // reached.
    const auto join = [](Scene& t) {
        t.app.settings.netMode = NetMode::Join;
        t.app.settings.netCode.clear();
        writeFile(t.gameFolder / "eos.ini", "[eos]\n");
    };
    const auto rebuildPending = [](Scene& t) {
        fs::last_write_time(t.folder / "build_game.ps1", fs::last_write_time(t.folder / "Velmarsh.exe") + std::chrono::hours(1));
    };
    const Case cases[] = {
        {"no runner and no game", [](Scene& t) {
             // Two things are wrong at once here, and the message shows that the runner is checked
             // before the game executable.
             fs::remove(t.folder / "Velmarsh.exe");
             t.app.gameExecutable.clear();
         }, "Velmarsh.exe is missing from the launcher's folder.", false},
        {"no game executable set", [](Scene& t) { t.app.gameExecutable.clear(); },
         "Game files not found: choose SLES_912.07 under Advanced.", false},
        {"the game executable is gone", [](Scene& t) { fs::remove(t.app.gameExecutable); },
         "Game files not found: choose SLES_912.07 under Advanced.", false},
        {"co-op without eos.ini", [](Scene& t) { t.app.settings.netMode = NetMode::Host; },
         "Co-op needs eos.ini in the launcher's folder (see the Co-op tab).", false},
        {"joining without a code and with a rebuild pending", [&](Scene& t) {
             // The code is missing as well, but the rebuild message wins: that check comes before
             // the one for the code.
             join(t);
             rebuildPending(t);
         }, "Brackwen was updated: rebuild the game before co-op.", true},
        {"a pending rebuild while a build runs offers no second build", [&](Scene& t) {
             join(t);
             rebuildPending(t);
             std::string error;
             // Plays the part of a build in progress. The rebuild is just as pending as in the row
             // before, yet the message differs and no build dialog may be asked for.
             t.app.build.process = startProcessToFile("/bin/true", {}, {}, {}, t.scratch / "out", error);
         }, "The game is being built: play once the build has finished.", false},
        {"joining without a code", join, "Paste the host's join code in the Co-op tab first.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A second Scene beside the fixture's own. Its constructor takes over the folder variable
        // and the message handler, and its destructor clears them without putting the fixture's
        // back, so the fixture's app cannot be played after this loop without setting them again.
        Scene t;
        c.arrange(t);
        play(t.app);
        EXPECT_EQ(t.app.status, c.status);
        EXPECT_TRUE(t.app.statusIsError);
        EXPECT_EQ(t.app.openBuildDialog, c.opensBuildDialog);
        EXPECT_EQ(t.app.runner, nullptr);
        // The fake runner leaves this folder behind when it runs, so its absence shows that
        // nothing was started. The missing launcher.ini shows that the checks come before the
        // settings are saved.
        EXPECT_FALSE(fs::exists(t.folder / "runner_record"));
        EXPECT_FALSE(fs::exists(t.folder / "launcher.ini"));
        EXPECT_EQ(t.messages, std::vector<std::string>());
        EXPECT_FALSE(isWindowHidden());
        std::uint32_t code = 0;
        waitFor([&] { return !isChildRunning(t.app.build.process, code); });
        closeChild(t.app.build.process);
        t.app.build.process = nullptr;
    }
}

TEST_F(RunnerLaunch, CoopCopiesAnEosIniFoundOnlyInTheGameFolderAtEveryStart) {
    app.settings.netMode = NetMode::Host;
    writeFile(gameFolder / "eos.ini", "first\n");
    EXPECT_EQ(playToTheEnd(), 0u);
    EXPECT_EQ(readFile(folder / "eos.ini"), "first\n");
    // One search can cover three lines because the record lists the variables sorted by name.
    EXPECT_NE(record("environment").find("TAVX_NETPLAY=host\nTAVX_NETPLAY_DELAY=3\nTAVX_NETPLAY_NAME=Host\n"),
              std::string::npos);

    // The launcher's copy is now found first; a fresh one in the game folder is copied only when
    // the launcher folder has none.
    fs::remove(folder / "eos.ini");
    writeFile(gameFolder / "eos.ini", "second\n");
    EXPECT_EQ(playToTheEnd(), 0u);
    EXPECT_EQ(readFile(folder / "eos.ini"), "second\n");

    // Co-op off afterwards: mode gone, name and delay kept from before.
    app.settings.netMode = NetMode::Off;
    EXPECT_EQ(playToTheEnd(), 0u);
    const std::string environment = record("environment");
    // With the equals sign the search meets only the mode itself, not TAVX_NETPLAY_NAME, which
    // must still be there.
    EXPECT_EQ(environment.find("TAVX_NETPLAY="), std::string::npos);
    EXPECT_NE(environment.find("TAVX_NETPLAY_NAME=Host\n"), std::string::npos);
}

TEST_F(RunnerLaunch, StartsTheRunnerInTheGameFolderWithTheGameAndItsEnvironment) {
    // Old text in the log lets the empty file at the end prove that the log was replaced and not
    // appended to.
    writeFile(gameFolder / "run_log.txt", "from the last game");
    EXPECT_EQ(playToTheEnd(), 0u);
    // The settings were saved before the start.
    EXPECT_EQ(settingsFromIni(readIniFile(folder / "launcher.ini")), app.settings);
    EXPECT_EQ(app.status, "");
    EXPECT_FALSE(app.statusIsError);
    EXPECT_EQ(record("arguments"), app.gameExecutable.string() + "\n");
    EXPECT_EQ(record("folder"), gameFolder.string() + "\n");
    // An earlier co-op game in this program may have left its name and delay, as it may in the
    // launcher's own environment; everything else is this game's.
    std::string environment;
    std::istringstream lines(record("environment"));
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("TAVX_NETPLAY_NAME=") && !line.starts_with("TAVX_NETPLAY_DELAY=")) {
            environment += line + "\n";
        }
    }
    EXPECT_EQ(environment,
              "TAVX_60FPS=0\nTAVX_ASPECT=4:3\nTAVX_AUDIO=1\nTAVX_AUDIO_VOLUME=50\nTAVX_BRANDING=1\n"
              "TAVX_FILTER=sharp\nTAVX_FRAMEGEN=1\nTAVX_FULLSCREEN=0\nTAVX_GS_SCALE=3\nTAVX_PRESENT_VSYNC=1\n"
              "TAVX_RUMBLE=1\nTAVX_STEAM_INPUT=0\nTAVX_TEXPACK_HD=1\n");
    // A runner that writes nothing leaves an empty log, made anew.
    EXPECT_TRUE(fs::exists(gameFolder / "run_log.txt"));
    EXPECT_EQ(readFile(gameFolder / "run_log.txt"), "");
}

TEST_F(RunnerLaunch, TheLogHoldsExactlyWhatTheRunnerWrote) {
    runnerMode("large");
    EXPECT_EQ(playToTheEnd(), 0u);
    const std::string written = record("written");
    // That is 1048576 + 272 + 6 = 1048854 bytes, far more than a pipe holds by default on Linux,
    // so the runner can finish only if its output is read while it runs. The size check also keeps
    // the comparison below from passing on two empty texts.
    EXPECT_EQ(written.size(), 16u * 65536u + 16u * 17u + 6u * 1u);
    // Compared with == inside EXPECT_TRUE, since EXPECT_EQ would print both megabyte texts on a
    // mismatch.
    EXPECT_TRUE(readFile(gameFolder / "run_log.txt") == written) << "run_log.txt differs from what the runner wrote";
}

TEST_F(RunnerLaunch, TheConsoleOptionAlsoCopiesTheOutputToTheLaunchersOwn) {
    runnerMode("large");
    app.settings.showConsole = true;
    ::testing::internal::CaptureStdout();
    // The capture may end only after this call, which closes the child: the comparison counts on
    // the whole output having been copied by then.
    const std::uint32_t code = playToTheEnd();
    const std::string shown = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, 0u);
    const std::string written = record("written");
    EXPECT_TRUE(shown == written) << "the launcher's output differs from what the runner wrote";
    EXPECT_TRUE(readFile(gameFolder / "run_log.txt") == written);

    // In gamescope mode there is no console.
    app.gamescope = true;
    ::testing::internal::CaptureStdout();
    // showConsole is still on, so the empty output is the effect of gamescope alone.
    EXPECT_EQ(playToTheEnd(), 0u);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

// Both ends of the relay may go away under the runner: the launcher that reads its output can
// end while the game runs, and the console the launcher copies into can be a pipe whose reader
// has gone. Neither may end a process that is still needed.
TEST_F(RunnerLaunch, NeitherTheRunnerNorTheLauncherDiesOfAClosedPipe) {
    runnerMode("outlive");
    const fs::path log = scratch / "probe_log.txt";
    struct Case {
        const char* mode;
        const char* what;
    };
    for (const Case c : {Case{"leave", "the launcher ends while the game writes on"},
                         Case{"console", "the launcher's standard output is a closed pipe"}}) {
        SCOPED_TRACE(c.what);
        fs::remove(folder / "runner_record" / "outlived");
        ProcessStart start;
        start.program = BKW_RELAY_PROBE;
        start.arguments = {(folder / "Velmarsh.exe").string(), log.string(), c.mode};
        start.output = ChildOutput::Pipe;
        std::string error;
        std::unique_ptr<Process> probe = startProcess(start, error);
        ASSERT_TRUE(probe) << error;
        probe->takeOutput().close(); // nobody reads what the probe writes
        EXPECT_EQ(probe->wait(), 0) << "the launcher did not get through (141: killed by SIGPIPE)";
        EXPECT_TRUE(waitFor([&] { return fs::exists(folder / "runner_record" / "outlived"); }))
            << "the runner did not outlive its relay";
        if (std::string(c.mode) == "console") {
            // The log got everything, though the console stopped taking it at the first line.
            std::string expected;
            for (int i = 0; i < 40; ++i) {
                expected += "line " + std::to_string(i) + "\n";
            }
            EXPECT_EQ(readFile(log), expected);
        }
    }
}

TEST_F(RunnerLaunch, ExitCodesOfTheRunner) {
    runnerMode("exit 1");
    EXPECT_EQ(playToTheEnd(), 1u);
    runnerMode("exit 3");
    EXPECT_EQ(playToTheEnd(), 3u);
    runnerMode("signal");
    // Death by a signal is reported as a shell does it, as 128 plus the signal's number. SIGSEGV
    // is 11 on Linux, which gives 139.
    EXPECT_EQ(playToTheEnd(), 128u + SIGSEGV);

    // A null child counts as not running and leaves the caller's code as it was.
    std::uint32_t untouched = 77;
    EXPECT_FALSE(isChildRunning(nullptr, untouched));
    EXPECT_EQ(untouched, 77);
    closeChild(nullptr);
}

TEST_F(RunnerLaunch, AChildLeftHoldingTheOutputDoesNotHoldUpTheLauncher) {
    // In this mode the runner ends with 0 but leaves a child that inherited its output. End of
    // file on the pipe would come only when that child ends too, so closing must not wait for it.
    runnerMode("background");
    EXPECT_EQ(playToTheEnd(), 0u);
    // closeChild came back while what the runner left behind still runs and holds the pipe.
    const long pid = std::stol(record("background_pid"));
    // Signal 0 delivers nothing and only asks whether the process exists.
    EXPECT_EQ(::kill(static_cast<pid_t>(pid), 0), 0) << "the background child should still be running";
    EXPECT_EQ(readFile(gameFolder / "run_log.txt"), "before the background child\n");
    ::kill(static_cast<pid_t>(pid), SIGTERM);
}

TEST_F(RunnerLaunch, ARelayThreadThatCannotStartStartsNoRunner) {
    // Throws what the constructor of std::thread throws when the system cannot supply another
    // thread. The Scene's destructor removes this starter again.
    setRelayThreadStarter([](std::shared_ptr<OutputRelay>) -> std::thread {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    });
    play(app);
    EXPECT_EQ(app.runner, nullptr);
    EXPECT_TRUE(app.statusIsError);
    EXPECT_TRUE(app.status.starts_with("Cannot start the thread that saves the game's output: ")) << app.status;
    // The thread has to be in place before the runner is started; otherwise the runner would
    // already have left its record when the failure came.
    EXPECT_FALSE(fs::exists(folder / "runner_record")) << "the runner ran without anyone reading its output";
    EXPECT_FALSE(fs::exists(gameFolder / "run_log.txt"));
    EXPECT_FALSE(isWindowHidden());
}

TEST_F(RunnerLaunch, ARunnerThatCannotStartIsReported) {
    // The file still exists, so the check for a missing runner passes and the start itself fails.
    // All three execute bits are removed because on Linux root may run a file as long as one of
    // them is set.
    fs::permissions(folder / "Velmarsh.exe", fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::remove);
    play(app);
    EXPECT_EQ(app.runner, nullptr);
    EXPECT_EQ(app.status, "Cannot start Velmarsh.exe: Permission denied (error 13)");
    EXPECT_TRUE(app.statusIsError);
    // Unlike the refusals in the table above, which must show no box, a failed start is also
    // reported in a message box with the same text as the status.
    EXPECT_EQ(messages, std::vector<std::string>{"Brackwen: " + app.status});
    EXPECT_FALSE(isWindowHidden());
    EXPECT_FALSE(fs::exists(gameFolder / "run_log.txt"));
}

} // namespace
