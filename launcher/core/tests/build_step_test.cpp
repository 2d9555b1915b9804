/*
 * Runs startBuild and pollBuild against a fake pwsh and a fake build script in a scratch folder,
 * and checks what a LauncherApp holds from the start of a build to its end. PATH and the launcher
 * folder variable must point at the scratch files before startBuild is called; pollUntil then
 * drives pollBuild until a condition holds. Tests and fakes talk through files: "ending" and "go"
 * steer the fake build, while pwsh_record and build_output.txt show what it was given and what it
 * printed.
 */
#include "build_step.h"

#include "child_process.h"
#include "core_test_support.h"
#include "launcher_app.h"
#include "launcher_utilities.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace bkw;
using namespace coretest;

// A launcher folder holding the fake build script, and a test PATH whose only pwsh is the fake
// one (or none at all).
class BuildStep : public ::testing::Test {
protected:
    void SetUp() override {
        folder = scratch / "launcher";
        copyFake("build_game.ps1", folder / "build_game.ps1");
        copyFake("pwsh", scratch / "bin" / "pwsh");
        // Kept as a std::string, because the pointer from getenv may no longer hold once setenv
        // has replaced PATH.
        savedPath = std::getenv("PATH");
        usePath((scratch / "bin").string() + ":" + savedPath);
        ::setenv(kLauncherFolderVariable, folder.c_str(), 1);
    }
    void TearDown() override {
        // The environment belongs to the whole process: without this, later tests would go on
        // searching this test's folders.
        usePath(savedPath);
        ::unsetenv(kLauncherFolderVariable);
        // A test that stops at a failed ASSERT can leave its build running, and the pointer still
        // names it here. After a finished build the pointer is already null.
        closeChild(app.build.process);
    }
    static void usePath(const std::string& path) { ::setenv("PATH", path.c_str(), 1); }

    // Polls as the frame loop does until `done` holds.
    template <typename Done>
    bool pollUntil(Done done) {
        // Each pass polls before it asks, so `done` sees the state that very poll left. pollBuild
        // runs at least once, even when `done` would hold from the start.
        return waitFor([&] {
            pollBuild(app);
            return done();
        });
    }

    // The lines of one file the fake pwsh recorded. A line end at the end of the file adds no
    // empty entry: "a\nb\n" gives two lines.
    std::vector<std::string> recordLines(const std::string& name) {
        std::vector<std::string> lines;
        std::istringstream in(readFile(folder / "pwsh_record" / name));
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    ScratchFolder scratch;
    fs::path folder;
    std::string savedPath;
    LauncherApp app;
};

TEST_F(BuildStep, RunsTheScriptThroughPowerShellAndReportsEachEnding) {
    // `ending` is the text that picks how the fake build finishes; `background` goes to startBuild
    // and must come out as the value of -Pace.
    struct Case {
        const char* ending;
        bool background;
        const char* status;
        bool isError;
    };
    const Case cases[] = {
        {"0", true, "The game is built. Press Play.", false},
        {"10", false, "Microsoft's C++ tools are missing. Run Brackwen Setup again: it offers to install them.", true},
        {"11", true, "The game files are not set up yet: use Change game disc first.", true},
        {"1", false, "Building failed: error: the last plain line", true},
        {"signal", true, "Building failed: error: the last plain line", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ending);
        // The cases share one folder and one app. A "go" left by the case before would let this
        // build run on without stopping at Recompiling.
        fs::remove(folder / "go");
        writeFile(folder / "ending", c.ending);
        // Stale values that startBuild has to clear. The focus flag starts false, so a true one at
        // the end can only come from this build.
        app.status = "from before";
        app.statusIsError = true;
        app.focusMainButton = false;

        startBuild(app, c.background);
        ASSERT_NE(app.build.process, nullptr) << app.status;
        EXPECT_EQ(app.build.step, "Starting");
        EXPECT_EQ(app.status, "");
        EXPECT_FALSE(app.statusIsError);

        // The script waits for "go": what it printed so far shows while it runs.
        ASSERT_TRUE(pollUntil([&] { return app.build.step == "Recompiling"; }));
        // Awaited apart from the step, since a poll may read the output when only the step has
        // been written.
        ASSERT_TRUE(pollUntil([&] { return app.build.progress == 0.3f; }));
        EXPECT_NE(app.build.process, nullptr);
        EXPECT_EQ(app.status, "");

        writeFile(folder / "go", "");
        ASSERT_TRUE(pollUntil([&] { return app.build.process == nullptr; }));
        // Checked right after the process became null, with no further poll: the poll that notes
        // the exit must also have taken in the last of the output.
        EXPECT_EQ(app.build.step, "Compiling");
        EXPECT_FLOAT_EQ(app.build.progress, 1.0f);
        EXPECT_EQ(app.status, c.status);
        EXPECT_EQ(app.statusIsError, c.isError);
        EXPECT_EQ(app.focusMainButton, !c.isError);

        EXPECT_EQ(recordLines("arguments"),
                  (std::vector<std::string>{"-NoProfile", "-ExecutionPolicy", "Bypass", "-File",
                                            (folder / "build_game.ps1").string(), "-Pace",
                                            c.background ? "background" : "fast"}));
        EXPECT_EQ(recordLines("folder"), std::vector<std::string>{folder.string()});
        EXPECT_EQ(recordLines("stdin"), std::vector<std::string>{"/dev/null"});
        EXPECT_EQ(readFile(folder / "pwsh_record" / "input"), "");
        // Standard output and standard error both reach the one file.
        const std::string output = readFile(folder / "build_output.txt");
        EXPECT_NE(output.find(std::string("Build started with -Pace ") + (c.background ? "background" : "fast")),
                  std::string::npos);
        EXPECT_NE(output.find("error: the last plain line\n"), std::string::npos);
    }
}

TEST_F(BuildStep, EachBuildStartsFromAnEmptyOutputFile) {
    // If this text outlived startBuild, the polls could take its step, progress and error line for
    // those of the new build.
    writeFile(folder / "build_output.txt", "STEP Old\nPROGRESS 90\nerror: from the last build\n");
    writeFile(folder / "build_game.ps1", "exit 1\n"); // prints nothing at all
    startBuild(app, false);
    ASSERT_TRUE(pollUntil([&] { return app.build.process == nullptr; }));
    EXPECT_EQ(app.build.step, "Starting");
    EXPECT_EQ(app.build.progress, 0.0f);
    // With no printed line to quote, the failure message names the log instead.
    EXPECT_EQ(app.status, "Building failed: see build_log.txt");
    EXPECT_EQ(readFile(folder / "build_output.txt"), "");
}

TEST_F(BuildStep, AnOutputFileThatCannotBeMadeDoesNotStopTheBuild) {
    // A folder under the output file's name makes opening it for writing fail, whatever rights the
    // user has. With no output to read, the result has to come from the exit code.
    fs::create_directories(folder / "build_output.txt");
    writeFile(folder / "ending", "0");
    // Written before the start, so the script finds it at once and does not wait.
    writeFile(folder / "go", "");
    startBuild(app, true);
    ASSERT_NE(app.build.process, nullptr) << app.status;
    ASSERT_TRUE(pollUntil([&] { return app.build.process == nullptr; }));
    EXPECT_EQ(app.status, "The game is built. Press Play.");
    // Seven as in the full list above: four fixed arguments, the script's path, -Pace and its
    // value.
    EXPECT_EQ(recordLines("arguments").size(), 7u);
}

TEST_F(BuildStep, WithoutPowerShellOnThePathNoBuildRuns) {
    // Neither folder exists, so the search for pwsh ends with "No such file or directory", which
    // is error 2.
    usePath((scratch / "empty").string() + ":/nonexistent");
    startBuild(app, false);
    // startBuild reports this failure itself: process and status are checked before the first
    // poll.
    EXPECT_EQ(app.build.process, nullptr);
    EXPECT_EQ(app.status, "Cannot start pwsh: No such file or directory (error 2)");
    EXPECT_TRUE(app.statusIsError);
    EXPECT_EQ(app.build.step, "Starting");
    pollBuild(app); // nothing runs: nothing changes
    EXPECT_EQ(app.status, "Cannot start pwsh: No such file or directory (error 2)");
}

} // namespace
