/*
 * Checks on a POSIX system that replacing a whole file either puts the new content in place or
 * leaves the old file as it was. The tests rely on the name of the temporary file, the target's
 * name followed by a process id and ".tmp": they plant such files beforehand, to see which ones a
 * save clears away and how it fails when its own temporary cannot be used.
 */
#include "whole_file.h"

#include "test_files.h"

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace bkwtest;

// A save killed between writing its temporary file and renaming it leaves the file behind; the
// next save removes it, and nothing that could belong to a save still running or to another name.
TEST(WholeFile, ReplacementRemovesTheTemporariesOfEndedSaves) {
    ScratchFolder scratch;
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    // Until it is waited for, an ended child still holds its process id; after this the id belongs
    // to no process.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const std::string ended = std::to_string(child);
    // The parent is alive while the test runs, and its id differs from the test's own, which the
    // save uses for its own temporary.
    const std::string running = std::to_string(::getppid());
    // Only the first name is both for this target and from an ended process; the third has "x"
    // before the number, so its middle part is no process id.
    for (const std::string& name : {"settings.ini." + ended + ".tmp", "settings.ini." + running + ".tmp",
                                   "settings.ini.x" + ended + ".tmp", "other.ini." + ended + ".tmp"}) {
        writeFile(scratch / name, "left");
    }
    std::string error;
    ASSERT_TRUE(bkw::replaceWholeFile(scratch / "settings.ini", "new", error)) << error;
    EXPECT_FALSE(fs::exists(scratch / ("settings.ini." + ended + ".tmp")));
    EXPECT_TRUE(fs::exists(scratch / ("settings.ini." + running + ".tmp")));
    EXPECT_TRUE(fs::exists(scratch / ("settings.ini.x" + ended + ".tmp")));
    EXPECT_TRUE(fs::exists(scratch / ("other.ini." + ended + ".tmp")));
    EXPECT_EQ(readFile(scratch / "settings.ini"), "new");
}

TEST(WholeFile, ReplacementKeepsPermissionsReplacesLinksAndLeavesNothingBehind) {
    ScratchFolder scratch;
    const fs::path file = scratch / "settings.ini";
    // The longer old text would leave its tail behind if the file were overwritten in place
    // without being cut.
    writeFile(file, "old text that is longer than the new one");
    ::chmod(file.c_str(), 0640);
    std::string error;
    ASSERT_TRUE(bkw::replaceWholeFile(file, "new", error)) << error;
    EXPECT_EQ(readFile(file), "new");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // The mask drops the file type bits from st_mode and keeps the permissions, with the set-id
    // and sticky bits.
    EXPECT_EQ(info.st_mode & 07777, 0640u);

    writeFile(scratch / "elsewhere", "target");
    // The link's target is relative, so it resolves within the scratch folder.
    fs::create_symlink("elsewhere", scratch / "linked.ini");
    ASSERT_TRUE(bkw::replaceWholeFile(scratch / "linked.ini", "own", error)) << error;
    EXPECT_FALSE(fs::is_symlink(scratch / "linked.ini"));
    EXPECT_EQ(readFile(scratch / "linked.ini"), "own");
    EXPECT_EQ(readFile(scratch / "elsewhere"), "target");
    // The three are settings.ini, elsewhere and linked.ini; a leftover temporary would make four.
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch.path()), fs::directory_iterator()), 3);
}

TEST(WholeFile, FailedReplacementKeepsTheOldFile) {
    ScratchFolder scratch;
    const fs::path file = scratch / "settings.ini";
    writeFile(file, "old");
    // The name the save will pick in this process, so that each case can put an obstacle exactly
    // there.
    const fs::path temporary = file.string() + "." + std::to_string(::getpid()) + ".tmp";
    struct Case {
        std::string name;
        std::function<void()> arrange;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"disk full", [&] { fs::create_symlink("/dev/full", temporary); }, "No space left on device (error 28)"},
        // Written, but a device cannot be flushed to a disk.
        {"no disk", [&] { fs::create_symlink("/dev/null", temporary); }, "Invalid argument (error 22)"},
        {"folder in the way", [&] { fs::create_directory(temporary); }, "Is a directory (error 21)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        std::string error;
        EXPECT_FALSE(bkw::replaceWholeFile(file, "new", error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(readFile(file), "old");
        std::error_code ignored;
        // The next case creates its obstacle under the same name and would throw if this one
        // remained; the save may already have removed it, hence the ignored error. For a link,
        // only the link goes, not the device.
        fs::remove(temporary, ignored);
    }
    std::string error;
    // The save does not create a missing parent folder; it reports the error.
    EXPECT_FALSE(bkw::replaceWholeFile(scratch / "missing/settings.ini", "new", error));
    EXPECT_EQ(error, "No such file or directory (error 2)");
}

} // namespace
