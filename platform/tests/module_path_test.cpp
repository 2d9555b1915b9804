/*
 * Checks that the running program's path comes back canonical, first for the test itself, then for
 * a probe program copied into a very deep folder and started there directly and through a symbolic
 * link.
 */
#include "module_path.h"
#include "process.h"

#include "test_files.h"
#include "test_processes.h"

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

TEST(ModulePath, TheProgramsOwnFileInLongFoldersAndThroughLinks) {
    EXPECT_EQ(bkw::runningProgramPath(), fs::canonical(fs::path(BKW_TEST_BINARY_DIR) / "platform_module_path_test"));

    ScratchFolder scratch;
    // Longer than the first buffer the path is asked into, and than several doublings of it.
    fs::path deep = scratch.path();
    // Each round adds 39 bytes in UTF-8, separator included, so the path passes 1200 while each
    // single name stays short.
    while (deep.string().size() < 1200) {
        deep /= "a folder with a rather long name, éü";
    }
    fs::create_directories(deep);
    const fs::path copy = deep / "probe";
    fs::copy_file(BKW_PROGRAM_PATH_PROBE, copy);
    EXPECT_EQ(runProbe(copy), fs::canonical(copy).string());

    fs::create_symlink(copy, scratch / "link to probe");
    EXPECT_EQ(runProbe(scratch / "link to probe"), fs::canonical(copy).string());
}

} // namespace
