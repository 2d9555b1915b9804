// Files read from outside on Windows: reads that tell a missing file from an unreadable one, and
// only a file on a disk within the limit read.
#include "readable_file.h"

#include "test_files.h"

#include <gtest/gtest.h>

namespace {

using namespace bkwtest;

TEST(WindowsReadableFile, ReadTellsMissingFromUnreadable) {
    ScratchFolder scratch;
    writeFile(scratch / "file", std::string("a\0b\r\n\x1a", 6));
    fs::create_directory(scratch / "folder");
    struct Case {
        const char* name;
        bkw::FileReadStatus status;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"file", bkw::FileReadStatus::Read, std::string("a\0b\r\n\x1a", 6)},
        {"absent", bkw::FileReadStatus::Missing, ""},
        {"absent folder/file", bkw::FileReadStatus::Missing, ""},
        {"folder", bkw::FileReadStatus::Failed, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = "stale";
        EXPECT_EQ(bkw::readWholeFile(scratch / c.name, bytes), c.status);
        EXPECT_EQ(bytes, c.bytes);
    }
}

// Only a file on a disk is read: not the null device, not a pipe (whose open would otherwise
// connect to whoever serves it), not a file past the limit.
TEST(WindowsReadableFile, OnlyARegularFileWithinTheLimitIsRead) {
    ScratchFolder scratch;
    writeFile(scratch / "three", "abc");
    writeFile(scratch / "four", "abcd");
    const std::wstring pipeName = L"\\\\.\\pipe\\brackwen-whole-file-" + std::to_wstring(::GetCurrentProcessId());
    const HANDLE server = ::CreateNamedPipeW(pipeName.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE, 1, 4096, 4096,
                                             0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    using bkw::FileReadStatus;
    struct Case {
        fs::path path;
        FileReadStatus whole; // with a limit of three bytes
        std::string bytes;
        FileReadStatus start; // the first two bytes
        std::string startBytes;
    };
    const std::vector<Case> cases = {
        {scratch / "three", FileReadStatus::Read, "abc", FileReadStatus::Read, "ab"},
        {scratch / "four", FileReadStatus::Failed, "", FileReadStatus::Read, "ab"},
        {L"NUL", FileReadStatus::Failed, "", FileReadStatus::Failed, ""},
        {pipeName, FileReadStatus::Failed, "", FileReadStatus::Failed, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        std::string bytes = "stale";
        EXPECT_EQ(bkw::readWholeFile(c.path, bytes, 3), c.whole);
        EXPECT_EQ(bytes, c.bytes);
        EXPECT_EQ(bkw::readFileStart(c.path, bytes, 2), c.start);
        EXPECT_EQ(bytes, c.startBytes);
    }
    ::CloseHandle(server);
}

} // namespace
