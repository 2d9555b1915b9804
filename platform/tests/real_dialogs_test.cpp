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

// The id of the window with this exact title, once it shows; empty after the time allowed.
std::string awaitWindow(const std::string& title) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        std::string ids = run("xdotool", {"search", "--name", "^" + title + "$"});
        if (!ids.empty()) {
            return ids.substr(0, ids.find('\n'));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return {};
}

// Focus goes to the window and the keys follow once it can take them.
void typeInto(const std::string& window, const std::vector<std::string>& xdotoolKeys) {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    run("xdotool", {"windowfocus", "--sync", window});
    for (size_t i = 0; i < xdotoolKeys.size(); i += 2) {
        run("xdotool", {xdotoolKeys[i], xdotoolKeys[i + 1]});
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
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
    typeInto(window, {"key", "Return"});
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
    typeInto(window, {"type", "/", "type", disc.string().substr(1), "key", "Return"});
    const bkw::FileDialogResult result = chosen.get();
    EXPECT_EQ(result.status, bkw::FileDialogStatus::Chosen) << result.error;
    EXPECT_EQ(result.path, disc);
}

TEST_F(RealZenity, FileDialogClosedWithEscapeIsCancelled) {
    auto chosen = std::async(std::launch::async, [] { return bkw::showOpenFileDialog({"Brackwen cancel", {}, 0}); });
    const std::string window = awaitWindow("Brackwen cancel");
    ASSERT_FALSE(window.empty());
    typeInto(window, {"key", "Escape"});
    EXPECT_EQ(chosen.get().status, bkw::FileDialogStatus::Cancelled);
}

} // namespace
