// The real zenity, on a virtual screen, with the options the dialogs hand it: a rejected
// option would end zenity before any window shows.
#include "file_dialog.h"
#include "message_box.h"
#include "process.h"

#include "test_files.h"
#include "test_processes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

namespace {

using namespace bkwtest;

std::string run(const std::string& program, const std::vector<std::string>& arguments) {
    bkw::ProcessStart start;
    start.program = bkw::findProgramOnPath(program);
    start.arguments = arguments;
    start.discardErrors = true;
    const ChildRun child = runToEnd(start);
    EXPECT_TRUE(child.started) << program << ": " << child.error;
    return child.output;
}

// A busy machine takes its time to start zenity and to draw its window: what the test needs is
// awaited, for this long at most.
constexpr auto awaitLimit = std::chrono::seconds(120);

// The id of the window with this exact title, once it is mapped (only then can it take the
// focus); empty after the time allowed.
std::string awaitWindow(const std::string& title) {
    const auto deadline = std::chrono::steady_clock::now() + awaitLimit;
    while (std::chrono::steady_clock::now() < deadline) {
        std::string ids = run("xdotool", {"search", "--onlyvisible", "--name", "^" + title + "$"});
        if (!ids.empty()) {
            return ids.substr(0, ids.find('\n'));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return {};
}

// The window's pixels as the X server holds them.
std::string windowPixels(const std::string& window) {
    return run("import", {"-window", window, "-depth", "8", "rgb:-"});
}

// Focus goes to the mapped window and the keys follow. Each step after the first waits until the
// window has drawn what the step before did to it (a field that opens swallows keys typed while
// it opens); the window as judged before the last step is kept as `shot` in the test folder.
void typeInto(const std::string& window, const std::vector<std::string>& xdotoolKeys, const std::string& shot) {
    run("xdotool", {"windowfocus", "--sync", window});
    std::string before;
    for (size_t i = 0; i < xdotoolKeys.size(); i += 2) {
        if (i > 0) {
            const auto deadline = std::chrono::steady_clock::now() + awaitLimit;
            while (windowPixels(window) == before && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
        run("import", {"-window", window, shot});
        before = windowPixels(window);
        run("xdotool", {xdotoolKeys[i], xdotoolKeys[i + 1]});
    }
}

class RealZenity : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("BKW_REAL_DIALOG_TESTS")) {
            GTEST_SKIP() << "runs only on the virtual screen of its own test";
        }
    }
};

TEST_F(RealZenity, MessageBoxClosedWithOkLeavesStandardErrorEmpty) {
    ::testing::internal::CaptureStderr();
    auto shown = std::async(std::launch::async, [] {
        bkw::showMessageBox({bkw::MessageKind::Warning, "Brackwen real box", "Cannot start <b>x</b>", 0});
    });
    const std::string window = awaitWindow("Brackwen real box");
    ASSERT_FALSE(window.empty());
    typeInto(window, {"key", "Return"}, "real_box.png");
    shown.get();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST_F(RealZenity, FileDialogReturnsTheFileTyped) {
    ScratchFolder scratch;
    const fs::path disc = scratch / "my discs/disc image.iso";
    writeFile(disc, "image");
    auto chosen = std::async(std::launch::async, [] {
        return bkw::showOpenFileDialog(
            {"Brackwen real dialog", {{"Disc image (*.iso)", {"*.iso"}}, {"All files", {"*.*"}}}, 0});
    });
    const std::string window = awaitWindow("Brackwen real dialog");
    ASSERT_FALSE(window.empty());
    // The first "/" opens the location field, which swallows keys typed while it opens.
    typeInto(window, {"type", "/", "type", disc.string().substr(1), "key", "Return"}, "real_dialog.png");
    const bkw::FileDialogResult result = chosen.get();
    EXPECT_EQ(result.status, bkw::FileDialogStatus::Chosen) << result.error;
    EXPECT_EQ(result.path, disc);
}

TEST_F(RealZenity, FileDialogClosedWithEscapeIsCancelled) {
    auto chosen = std::async(std::launch::async, [] { return bkw::showOpenFileDialog({"Brackwen cancel", {}, 0}); });
    const std::string window = awaitWindow("Brackwen cancel");
    ASSERT_FALSE(window.empty());
    typeInto(window, {"key", "Escape"}, "real_cancel.png");
    EXPECT_EQ(chosen.get().status, bkw::FileDialogStatus::Cancelled);
}

} // namespace
