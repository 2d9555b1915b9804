#include "child_process.h"
#include "environment.h"
#include "launcher_exit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace bkw {
namespace {

// Closing the window while the game runs ends the launcher normally; the game's output relay
// is still copying then and must not take the program down with it.
TEST(LauncherExit, EndsNormallyWhileTheGameStillRuns)
{
    const std::filesystem::path log = std::filesystem::path(BKW_TEST_BINARY_DIR) / "exit_run_log.txt";
    EXPECT_EXIT(
        {
            LauncherApp app;
            std::string error;
#ifdef _WIN32
            // The command processor waits the two seconds with its ping of the own machine.
            app.runner = startProcessWithLog("C:\\windows\\system32\\cmd.exe",
                {"/c", "echo started & ping -n 3 127.0.0.1 > nul & echo late"}, {}, currentEnvironment(), log, false,
                error);
#else
            app.runner = startProcessWithLog("/bin/sh", {"-c", "echo started; sleep 2; echo late"}, {},
                currentEnvironment(), log, false, error);
#endif
            if (!app.runner)
                std::exit(3);
            endLauncherRun(app);
            std::exit(app.runner == nullptr ? 0 : 4);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace bkw
