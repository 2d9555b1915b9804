/*
 * Checks readWholeFile and readFileStart on real files, folders, links, devices and FIFOs in a
 * scratch folder. Both the status and the bytes are compared, since a failed read must leave the
 * string empty and not with what it held before.
 */
#include "readable_file.h"

#include "test_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace bkwtest;

TEST(ReadableFile, ReadTellsMissingFromUnreadable) {
    ScratchFolder scratch;
    writeFile(scratch / "file", std::string("a\0b\r\n", 5));
    fs::create_directory(scratch / "folder");
    // A link to itself: something is at the path but cannot be resolved, so it counts as Failed
    // and not as Missing.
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
TEST(ReadableFile, OnlyARegularFileWithinTheLimitIsRead) {
    ScratchFolder scratch;
    writeFile(scratch / "three", "abc");
    writeFile(scratch / "four", "abcd");
    fs::create_symlink("/dev/zero", scratch / "zero");
    fs::create_symlink("/dev/null", scratch / "null");
    ASSERT_EQ(::mkfifo((scratch / "fifo").c_str(), 0600), 0);
    // The target is relative and so resolves inside the scratch folder, to the FIFO made above.
    fs::create_symlink("fifo", scratch / "fifo link");
    using bkw::FileReadStatus;
    struct Case {
        const char* name;
        FileReadStatus whole; // with a limit of three bytes
        std::string bytes;
        FileReadStatus start; // the first two bytes
        std::string startBytes;
    };
    // With a limit of three bytes "three" just fits and "four" is one byte over. The start of
    // "four" can still be read, because only the two bytes asked for count there.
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
        // `bytes` still holds the result of the read before, so "abc" has to become "ab" and not
        // grow.
        EXPECT_EQ(bkw::readFileStart(scratch / c.name, bytes, 2), c.start);
        EXPECT_EQ(bytes, c.startBytes);
    }
}

} // namespace
