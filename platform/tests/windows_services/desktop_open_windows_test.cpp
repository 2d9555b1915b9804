#include "desktop_open.h"
#include "error_text.h"
#include "path_text.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace bkw {
namespace {

namespace fs = std::filesystem;

// The started program runs on its own: wait a while for what it writes.
std::string awaitFile(const fs::path& path) {
    for (int i = 0; i < 400 && !fs::exists(path); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A copy of the probe in a folder of its own whose name is not ASCII.
fs::path probeCopy(const char* folderName) {
    const fs::path folder = pathFromUtf8(BKW_TEST_BINARY_DIR) / pathFromUtf8(folderName);
    fs::remove_all(folder);
    fs::create_directories(folder);
    fs::copy_file(pathFromUtf8(BKW_SHELL_PROBE), folder / "probe.exe");
    return folder;
}

TEST(ShellStart, StartsTheProgramWithItsArgumentsJoinedBySpaces) {
    const fs::path folder = probeCopy("gestartet-ä");
    const fs::path marker = folder / "arguments.txt";
    std::string error;
    // The parameters go to the program as one line, so "two words" arrives as two arguments.
    ASSERT_TRUE(startWithDesktop(folder / "probe.exe", {pathToUtf8(marker), "one", "two words", "ε"}, error)) << error;
    EXPECT_EQ(awaitFile(marker), "one\ntwo\nwords\nε\n");
}

TEST(ShellStart, AMissingProgramGivesTheSystemsText) {
    const fs::path missing = pathFromUtf8(BKW_TEST_BINARY_DIR) / "no-such-program.exe";
    std::string error;
    EXPECT_FALSE(startWithDesktop(missing, {}, error));
    EXPECT_EQ(error, systemErrorText(ERROR_FILE_NOT_FOUND));
}

TEST(ShellOpen, OpensAProgramByItsPath) {
    const fs::path folder = probeCopy("geöffnet ε");
    openWithDesktop(pathToUtf8(folder / "probe.exe"));
    EXPECT_EQ(awaitFile(folder / "opened.txt"), "opened");
    openWithDesktop(pathToUtf8(folder / "missing.exe")); // shows nothing and returns
}

} // namespace
} // namespace bkw
