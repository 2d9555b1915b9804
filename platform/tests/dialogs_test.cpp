/*
 * Checks the message box, the file dialog and the opening of a target on the desktop against shell
 * scripts that stand on PATH in place of zenity and xdg-open. A test builds a FakeDesktop, steers
 * the script through FAKE_OUTPUT and FAKE_EXIT, calls the function under test and reads the log
 * the script left. Cases that need other conditions put a further ScopedVariable over the
 * fixture's own in an inner block. The handler test swaps the functions out instead and has to put
 * them back before it ends.
 */
#include "desktop_open.h"
#include "file_dialog.h"
#include "message_box.h"

#include "test_files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using namespace bkwtest;
using Lines = std::vector<std::string>;

Lines linesOf(const std::string& text) {
    Lines lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// A folder on PATH with stand-ins for zenity and xdg-open that note their arguments, where their
// output goes and their process id, print what the test asks for and exit with its code.
struct FakeDesktop {
    // Has to stay the first member: members are initialised in the order of declaration, and log
    // and path are built from it.
    ScratchFolder scratch;
    fs::path log = scratch / "arguments.txt";
    ScopedVariable path{"PATH", (scratch / "bin").string() + ":/usr/bin:/bin"};
    ScopedVariable display{"DISPLAY", ":99"};
    // Unset, so that DISPLAY alone decides whether there is a display, whatever session the tests
    // run in.
    ScopedVariable wayland{"WAYLAND_DISPLAY", std::nullopt};
    ScopedVariable logVariable{"FAKE_LOG", log.string()};
    ScopedVariable output{"FAKE_OUTPUT", ""};
    ScopedVariable exitCode{"FAKE_EXIT", "0"};

    FakeDesktop() {
        // Inside $( ) the variable $$ is still the script's own process id, so readlink sees where
        // the script's output goes and not the pipe of the substitution. The log is written under
        // another name and then moved, so a test that polls for it never reads half a log.
        const std::string body =
            "out=$(readlink /proc/$$/fd/1); err=$(readlink /proc/$$/fd/2)\n"
            "{ echo \"pid $$\"; echo \"out $out\"; echo \"err $err\";\n"
            "  for a in \"$@\"; do echo \"arg $a\"; done; } > \"$FAKE_LOG.part\"\n"
            "mv \"$FAKE_LOG.part\" \"$FAKE_LOG\"\n"
            "printf '%s' \"$FAKE_OUTPUT\"\n"
            "exit $FAKE_EXIT\n";
        writeScript(scratch / "bin/zenity", body);
        writeScript(scratch / "bin/xdg-open", body);
    }
    bool ran() const { return fs::exists(log); }
    // The arguments the stand-in received; its other notes are checked where they matter.
    Lines arguments() const {
        Lines result;
        for (const std::string& line : linesOf(readFile(log))) {
            // Finding the prefix at position 0 makes this a starts-with test; "arg --info" gives
            // "--info", and an empty argument gives an empty string.
            if (line.rfind("arg ", 0) == 0) {
                result.push_back(line.substr(4));
            }
        }
        return result;
    }
    // Gives the rest of the first line that starts with the key and a space: for "out" the line
    // "out /dev/null" gives "/dev/null". Without such a line the result is empty.
    std::string note(const std::string& key) const {
        for (const std::string& line : linesOf(readFile(log))) {
            if (line.rfind(key + " ", 0) == 0) {
                return line.substr(key.size() + 1);
            }
        }
        return {};
    }
};

// The capture redirects the descriptor itself, so text from a child process that inherited it
// would show up here as well.
std::string messageOnStandardError(const bkw::MessageBoxRequest& request) {
    ::testing::internal::CaptureStderr();
    bkw::showMessageBox(request);
    return ::testing::internal::GetCapturedStderr();
}

TEST(MessageBox, ZenityGetsTheTextUnmarkedAndNothingReachesStandardError) {
    FakeDesktop desktop;
    // The text holds markup characters on purpose: they have to arrive unchanged, with --no-markup
    // telling zenity to show them literally.
    const bkw::MessageBoxRequest warning{bkw::MessageKind::Warning, "Brackwen", "Cannot start <b>x</b> & y", 0};
    EXPECT_EQ(messageOnStandardError(warning), "");
    EXPECT_EQ(desktop.arguments(),
              (Lines{"--warning", "--title=Brackwen", "--text=Cannot start <b>x</b> & y", "--no-markup"}));
    EXPECT_EQ(desktop.note("out"), "/dev/null");
    EXPECT_EQ(desktop.note("err"), "/dev/null");

    // A window number other than 0 adds --attach and --modal; the request above with 0 has
    // neither.
    const bkw::MessageBoxRequest owned{bkw::MessageKind::Information, "T", "ready", 4194311};
    EXPECT_EQ(messageOnStandardError(owned), "");
    EXPECT_EQ(desktop.arguments(), (Lines{"--info", "--title=T", "--attach=4194311", "--modal", "--text=ready",
                                          "--no-markup"}));
}

TEST(MessageBox, FallsBackToStandardErrorWhenNoBoxWasAcknowledged) {
    const bkw::MessageBoxRequest request{bkw::MessageKind::Warning, "Brackwen", "Cannot start Velmarsh.exe", 0};
    const std::string line = "Brackwen: Cannot start Velmarsh.exe\n";
    {
        FakeDesktop closedOrNoDisplay;
        // Covers the fixture's exit code 0: zenity does run, but an exit code of 1 means nobody
        // acknowledged the box, so the text goes to standard error too.
        ScopedVariable exitCode("FAKE_EXIT", "1");
        EXPECT_EQ(messageOnStandardError(request), line);
        EXPECT_TRUE(closedOrNoDisplay.ran());
    }
    {
        FakeDesktop noDisplay;
        // An empty DISPLAY counts as no display, and zenity is not even started.
        ScopedVariable display("DISPLAY", "");
        EXPECT_EQ(messageOnStandardError(request), line);
        EXPECT_FALSE(noDisplay.ran());
        // DISPLAY is still empty here, so this shows that a Wayland display alone is enough.
        ScopedVariable wayland("WAYLAND_DISPLAY", "wayland-0");
        EXPECT_EQ(messageOnStandardError(request), "");
        EXPECT_TRUE(noDisplay.ran());
    }
    {
        FakeDesktop notInstalled;
        fs::remove(notInstalled.scratch / "bin/zenity");
        // Leaves out /usr/bin and /bin, where a real zenity could otherwise be found.
        ScopedVariable path("PATH", (notInstalled.scratch / "bin").string());
        EXPECT_EQ(messageOnStandardError(request), line);
    }
}

TEST(FileDialog, ZenityChoosesCancelsOrIsUnavailable) {
    const bkw::FileDialogRequest request{"Choose your disc image",
                                         {{"Disc image (*.iso)", {"*.iso"}}, {"All | files", {"*.*", "*.bin"}}},
                                         0};
    FakeDesktop desktop;
    {
        // Only the last line break belongs to zenity's output; the one before ".iso" is part of
        // the file name and has to survive.
        ScopedVariable output("FAKE_OUTPUT", "/discs/my disc\n.iso\n");
        const bkw::FileDialogResult chosen = bkw::showOpenFileDialog(request);
        EXPECT_EQ(chosen.status, bkw::FileDialogStatus::Chosen);
        EXPECT_EQ(chosen.path, "/discs/my disc\n.iso");
        // Each letter of a pattern becomes a set of both cases, so *.iso also finds GAME.ISO. The
        // bar in a label turns into a slash because zenity splits label and patterns at a bar, and
        // *.* turns into * so that names without a dot match.
        EXPECT_EQ(desktop.arguments(),
                  (Lines{"--file-selection", "--title=Choose your disc image",
                         "--file-filter=Disc image (*.iso) | *.[iI][sS][oO]", "--file-filter=All / files | * *.[bB][iI][nN]"}));
        EXPECT_EQ(desktop.note("err"), "/dev/null");
    }
    {
        ScopedVariable exitCode("FAKE_EXIT", "1");
        const bkw::FileDialogResult cancelled = bkw::showOpenFileDialog(request);
        EXPECT_EQ(cancelled.status, bkw::FileDialogStatus::Cancelled);
        EXPECT_EQ(cancelled.path, fs::path());
    }
    {
        // Exit code 1 is the user's cancel; this other code counts as a failure and is named in
        // the error.
        ScopedVariable exitCode("FAKE_EXIT", "255");
        const bkw::FileDialogResult failed = bkw::showOpenFileDialog(request);
        EXPECT_EQ(failed.status, bkw::FileDialogStatus::Unavailable);
        EXPECT_EQ(failed.error, "No file dialog is available: zenity ended with exit code 255");
    }
    {
        ScopedVariable display("DISPLAY", std::nullopt);
        const bkw::FileDialogResult noDisplay = bkw::showOpenFileDialog(request);
        EXPECT_EQ(noDisplay.status, bkw::FileDialogStatus::Unavailable);
        EXPECT_EQ(noDisplay.error, "No file dialog is available: there is no display");
    }
    fs::remove(desktop.scratch / "bin/zenity");
    ScopedVariable path("PATH", (desktop.scratch / "bin").string());
    const bkw::FileDialogResult missing = bkw::showOpenFileDialog(request);
    EXPECT_EQ(missing.status, bkw::FileDialogStatus::Unavailable);
    EXPECT_EQ(missing.error, "No file dialog is available: zenity is not installed");
}

TEST(Dialogs, HandlersOfTestsStandInForTheRealOnes) {
    FakeDesktop desktop;
    std::vector<bkw::MessageBoxRequest> shown;
    bkw::replaceMessageBoxHandler([&](const bkw::MessageBoxRequest& request) { shown.push_back(request); });
    bkw::replaceFileDialogHandler([](const bkw::FileDialogRequest& request) {
        return bkw::FileDialogResult{bkw::FileDialogStatus::Chosen, "/picked/" + request.title, {}};
    });
    EXPECT_EQ(messageOnStandardError({bkw::MessageKind::Warning, "Brackwen", "text", 0}), "");
    EXPECT_EQ(bkw::showOpenFileDialog({"title", {}, 0}).path, "/picked/title");
    // Passing null takes the test's handler out and returns it. This comes before the ASSERT
    // below, which may leave the test early: the handler refers to the local list and must not
    // outlive it.
    EXPECT_NE(bkw::replaceMessageBoxHandler(nullptr), nullptr);
    EXPECT_NE(bkw::replaceFileDialogHandler(nullptr), nullptr);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, "text");
    EXPECT_FALSE(desktop.ran());
    // Restored: the stand-in program runs again.
    bkw::showMessageBox({bkw::MessageKind::Warning, "Brackwen", "text", 0});
    EXPECT_TRUE(desktop.ran());
}

// The state letter of a process, 0 once it is gone.
char processState(const std::string& id) {
    std::string stat = readFile("/proc/" + id + "/stat");
    // The line reads "id (name) state ...", and the name may itself hold spaces and brackets, so
    // the search is for the last bracket. In "42 (a) b) Z 1" that is index 8, and index 10 holds
    // Z. Text without a bracket gives 0.
    const size_t close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() ? 0 : stat[close + 2];
}

TEST(DesktopOpen, XdgOpenGetsTheTargetWithItsOutputDiscardedAndIsCollected) {
    for (const std::string& target : {std::string("/games/my folder"), std::string("https://example.org/a?b=c&d"),
                                      std::string("-strange name")}) {
        SCOPED_TRACE(target);
        FakeDesktop desktop;
        bkw::openWithDesktop(target);
        // One deadline serves both waits below, so a target takes about 20 seconds at worst.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!desktop.ran() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(desktop.ran());
        // A target with a leading dash gets "./" in front, or xdg-open would take it for an
        // option.
        EXPECT_EQ(desktop.arguments(), Lines{target.front() == '-' ? "./" + target : target});
        EXPECT_EQ(desktop.note("out"), "/dev/null");
        EXPECT_EQ(desktop.note("err"), "/dev/null");
        const std::string id = desktop.note("pid");
        // An ended child keeps its entry under /proc, with state Z, until its parent collects it.
        // The state therefore becomes 0 only when the process has both ended and been collected.
        while (processState(id) != 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ(processState(id), 0) << "xdg-open left as a zombie";
    }
    FakeDesktop notInstalled;
    fs::remove(notInstalled.scratch / "bin/xdg-open");
    ScopedVariable path("PATH", (notInstalled.scratch / "bin").string());
    bkw::openWithDesktop("/games");
    EXPECT_FALSE(notInstalled.ran());
}

} // namespace
