#include "whole_file.h"

#include "test_files.h"

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace bkwtest;

TEST(WholeFile, ReadTellsMissingFromUnreadable) {
    ScratchFolder scratch;
    writeFile(scratch / "file", std::string("a\0b\r\n", 5));
    fs::create_directory(scratch / "folder");
    fs::create_symlink("loop", scratch / "loop");
    std::string bytes = "stale";
    EXPECT_EQ(bkw::readWholeFile(scratch / "file", bytes), bkw::FileReadStatus::Read);
    EXPECT_EQ(bytes, std::string("a\0b\r\n", 5));
    EXPECT_EQ(bkw::readWholeFile(scratch / "absent", bytes), bkw::FileReadStatus::Missing);
    EXPECT_EQ(bytes, "");
    EXPECT_EQ(bkw::readWholeFile(scratch / "folder", bytes), bkw::FileReadStatus::Failed);
    EXPECT_EQ(bkw::readWholeFile(scratch / "loop", bytes), bkw::FileReadStatus::Failed);
}

// What an archive can put where a file is expected: a device that never ends, a FIFO nobody
// writes into (an open that waited would never return), a file past the limit.
TEST(WholeFile, OnlyARegularFileWithinTheLimitIsRead) {
    ScratchFolder scratch;
    writeFile(scratch / "three", "abc");
    writeFile(scratch / "four", "abcd");
    fs::create_symlink("/dev/zero", scratch / "zero");
    fs::create_symlink("/dev/null", scratch / "null");
    ASSERT_EQ(::mkfifo((scratch / "fifo").c_str(), 0600), 0);
    fs::create_symlink("fifo", scratch / "fifo link");
    using bkw::FileReadStatus;
    struct Case {
        const char* name;
        FileReadStatus whole; // with a limit of three bytes
        std::string bytes;
        FileReadStatus start; // the first two bytes
        std::string startBytes;
    };
    const Case cases[] = {
        {"three", FileReadStatus::Read, "abc", FileReadStatus::Read, "ab"},
        {"four", FileReadStatus::Failed, "", FileReadStatus::Read, "ab"},
        {"zero", FileReadStatus::Failed, "", FileReadStatus::Failed, ""},
        {"null", FileReadStatus::Failed, "", FileReadStatus::Failed, ""},
        {"fifo", FileReadStatus::Failed, "", FileReadStatus::Failed, ""},
        {"fifo link", FileReadStatus::Failed, "", FileReadStatus::Failed, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = "stale";
        EXPECT_EQ(bkw::readWholeFile(scratch / c.name, bytes, 3), c.whole);
        EXPECT_EQ(bytes, c.bytes);
        EXPECT_EQ(bkw::readFileStart(scratch / c.name, bytes, 2), c.start);
        EXPECT_EQ(bytes, c.startBytes);
    }
}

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
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const std::string ended = std::to_string(child);
    const std::string running = std::to_string(::getppid());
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
    writeFile(file, "old text that is longer than the new one");
    ::chmod(file.c_str(), 0640);
    std::string error;
    ASSERT_TRUE(bkw::replaceWholeFile(file, "new", error)) << error;
    EXPECT_EQ(readFile(file), "new");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);

    writeFile(scratch / "elsewhere", "target");
    fs::create_symlink("elsewhere", scratch / "linked.ini");
    ASSERT_TRUE(bkw::replaceWholeFile(scratch / "linked.ini", "own", error)) << error;
    EXPECT_FALSE(fs::is_symlink(scratch / "linked.ini"));
    EXPECT_EQ(readFile(scratch / "linked.ini"), "own");
    EXPECT_EQ(readFile(scratch / "elsewhere"), "target");
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch.path()), fs::directory_iterator()), 3);
}

TEST(WholeFile, FailedReplacementKeepsTheOldFile) {
    ScratchFolder scratch;
    const fs::path file = scratch / "settings.ini";
    writeFile(file, "old");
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
        fs::remove(temporary, ignored);
    }
    std::string error;
    EXPECT_FALSE(bkw::replaceWholeFile(scratch / "missing/settings.ini", "new", error));
    EXPECT_EQ(error, "No such file or directory (error 2)");
}

} // namespace
