// The real launcher on a virtual X screen against input of any size from outside: a build whose
// output is one line of 64 MiB, and mods whose descriptions are far longer than any real one.
// The launcher must keep its memory bounded and go on answering clicks.

#include "x_session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

namespace bkw::test {
namespace {

namespace fs = std::filesystem;



// The most memory the launcher's process has held so far (VmHWM), in MiB; -1 when unknown.
long peakMemoryMiB(const XSession& session)
{
    const CommandResult found =
        session.run("xdotool", {"search", "--name", "^Brackwen Launcher$", "getwindowpid"});
    const std::string pid = found.output.substr(0, found.output.find('\n'));
    std::ifstream status("/proc/" + pid + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6)) / 1024;
    return -1;
}

// Far above the launcher's own needs (a software-rendered window, its fonts and libraries), far
// below what the inputs here would take if they were held whole.
constexpr long kMemoryBoundMiB = 400;

TEST(OutsideInputOnScreen, A64MiBBuildLineAndHugeModDescriptionsKeepTheLauncherSmallAndAnswering)
{
    XSession session(1920, 1080);
    ASSERT_TRUE(session.ready());
    const fs::path folder = freshFolder("outside_input");
    const fs::path fakes = fs::path(BKW_SOURCE_DIR) / "launcher/core/tests/fakes";
    fs::create_directories(folder / "bin");
    fs::copy_file(fakes / "pwsh", folder / "bin" / "pwsh");
    writeText(folder / "extracted" / "SLES_912.07", "\x7f" "ELF");
    // One step line of 64 MiB without a line end, then a wait until the test lets the build end.
    writeText(folder / "build_game.ps1",
        "here=$(dirname \"$0\")\n"
        "printf 'STEP '\n"
        "head -c 67108864 /dev/zero | tr '\\0' x\n"
        "touch \"$here/written\"\n"
        "while [ ! -e \"$here/go\" ]; do sleep 0.05; done\n"
        "exit 0\n");
    // A description of 16 MB (past the INI files' limit: the mod is listed by its folder) and
    // one of 900 KB (read, and drawn cut).
    writeText(folder / "mods" / "huge" / "mod.ini", "name = Huge\ndescription = " + std::string(16000000, 'h') + "\n");
    std::string words;
    while (words.size() < 900000)
        words += "longwords ";
    writeText(folder / "mods" / "long" / "mod.ini", "name = Lengthy\ndescription = " + words + "\n");
    const std::string path = (folder / "bin").string() + ":" + std::getenv("PATH");
    ASSERT_TRUE(session.startLauncher(folder, {"PATH=" + path}));

    // The build dialog by keys, as in the build test: down to the main button, open, Fast.
    std::vector<std::string> keys(10, "Down");
    keys.push_back("space");
    session.pressKeys(keys, false);
    session.pressKeys({"space"}, false);
    ASSERT_TRUE(waitFor([&] { return fs::exists(folder / "written"); })) << "the build did not write its line";
    // Several reads of the output pass while the line stands unfinished.
    std::this_thread::sleep_for(std::chrono::seconds(2));

    // A click on a tab is still answered, and the Mods page draws both mods.
    const fs::path start = session.screenshot("outside_input_building");
    const std::vector<XSession::Geometry> tab = session.findWord(start, "Mods");
    ASSERT_FALSE(tab.empty()) << "Mods tab not read";
    session.click(tab.front().x + tab.front().width / 2, tab.front().y + tab.front().height / 2);
    EXPECT_FALSE(session.awaitWord("outside_input_mods", "Lengthy").empty()) << "the Mods page was not drawn";
    EXPECT_FALSE(session.findWord(session.screenshotPath("outside_input_mods"), "huge").empty())
        << "the mod with the unreadable mod.ini is not listed by its folder";

    const long peak = peakMemoryMiB(session);
    std::printf("launcher peak memory: %ld MiB\n", peak);
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, kMemoryBoundMiB);

    // The build ends as usual once the line is done.
    std::ofstream(folder / "go") << "";
    EXPECT_FALSE(session.awaitWord("outside_input_built", "built.", 60.0).empty()) << "the build's end was not shown";
    EXPECT_LT(peakMemoryMiB(session), kMemoryBoundMiB);
}

} // namespace
} // namespace bkw::test
