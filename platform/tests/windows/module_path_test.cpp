// The running program's own path on Windows, from a folder longer than the first buffer the
// path is asked into, and from the root of a drive.
#include "module_path.h"
#include "path_text.h"
#include "process.h"

#include "test_files.h"
#include "test_processes.h"
#include "under_wine.h"

#include <gtest/gtest.h>

namespace {

using namespace bkwtest;

std::string runProbe(const fs::path& program) {
    bkw::ProcessStart start;
    start.program = program;
    const ChildRun probe = runToEnd(start);
    EXPECT_EQ(probe.exitCode, 0) << probe.error;
    return probe.output;
}

TEST(WindowsModulePath, TheProgramsOwnFileInLongFoldersAndAtADrivesRoot) {
    EXPECT_EQ(bkw::runningProgramPath().filename(), "platform_windows_module_path_test.exe");
    EXPECT_TRUE(fs::equivalent(bkw::runningProgramPath(), fs::current_path() / "platform_windows_module_path_test.exe"));

    // Wine 8 cannot start a program from a path longer than 260 characters (its
    // GetLongPathNameW overruns a buffer of that size and the starting program crashes), so
    // there only the own path and the drive's root can be shown.
    if (!underWine()) {
        ScratchFolder scratch;
        // Longer than the 260 characters first asked for, and than two doublings of it.
        fs::path deep = scratch.path();
        while (deep.native().size() < 1200) {
            deep /= bkw::pathFromUtf8("a folder with a rather long name, éü");
        }
        fs::create_directories(deep);
        const fs::path copy = deep / "probe.exe";
        fs::copy_file(bkw::pathFromUtf8(BKW_PROGRAM_PATH_PROBE), copy);
        EXPECT_EQ(runProbe(copy), bkw::pathToUtf8(copy));
    }

    const fs::path atRoot = "C:\\bkw_module_path_probe.exe";
    fs::copy_file(bkw::pathFromUtf8(BKW_PROGRAM_PATH_PROBE), atRoot, fs::copy_options::overwrite_existing);
    const std::string seen = runProbe(atRoot);
    fs::remove(atRoot);
    EXPECT_EQ(seen, bkw::pathToUtf8(atRoot));
    EXPECT_EQ(bkw::pathToUtf8(bkw::pathFromUtf8(seen).parent_path()), "C:\\");
}

} // namespace
