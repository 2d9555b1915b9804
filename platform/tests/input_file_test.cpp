#include "input_file.h"

#include "test_files.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

using namespace bkwtest;
using bkw::InputFileStatus;

TEST(InputFile, ARegularFileIsReadWholeUpToTheLimit) {
    ScratchFolder scratch;
    const std::string content("a\0b\r\n\x1a" "end", 9);
    writeFile(scratch / "file", content);
    fs::create_directory(scratch / "folder");
    std::string bytes = "stale";
    EXPECT_EQ(bkw::readRegularFile(scratch / "file", 9, bytes), InputFileStatus::Read);
    EXPECT_EQ(bytes, content);
    EXPECT_EQ(bkw::readRegularFile(scratch / "file", 8, bytes), InputFileStatus::TooLarge);
    EXPECT_EQ(bytes, "");
    writeFile(scratch / "empty", "");
    bytes = "stale";
    EXPECT_EQ(bkw::readRegularFile(scratch / "empty", 0, bytes), InputFileStatus::Read);
    EXPECT_EQ(bytes, "");
    EXPECT_EQ(bkw::readRegularFile(scratch / "absent", 100, bytes), InputFileStatus::CannotOpen);
    EXPECT_EQ(bkw::readRegularFile(scratch / "folder", 100, bytes), InputFileStatus::CannotOpen);
}

// Opening a FIFO or a pipe that nobody writes to, or a device, returns at once; none is read.
TEST(InputFile, PipesAndDevicesAreNeitherWaitedForNorRead) {
    ScratchFolder scratch;
    std::string bytes = "stale";
#ifdef _WIN32
    const std::wstring name = L"\\\\.\\pipe\\bkw_input_file_test_" + std::to_wstring(::GetCurrentProcessId());
    const HANDLE server = ::CreateNamedPipeW(name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096,
                                             4096, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    // Whether the client end opens before the server listens is the system's affair (Wine does
    // not open it); either way the call returns and reads nothing.
    const InputFileStatus pipe = bkw::readRegularFile(fs::path(name), 100, bytes);
    EXPECT_TRUE(pipe == InputFileStatus::NotRegularFile || pipe == InputFileStatus::CannotOpen)
        << static_cast<int>(pipe);
    ::CloseHandle(server);
    EXPECT_EQ(bkw::readRegularFile(L"NUL", 100, bytes), InputFileStatus::NotRegularFile);
#else
    const fs::path fifo = scratch / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(bkw::readRegularFile(fifo, 100, bytes), InputFileStatus::NotRegularFile);
    for (const char* device : {"/dev/zero", "/dev/urandom", "/dev/null"}) {
        EXPECT_EQ(bkw::readRegularFile(device, 100, bytes), InputFileStatus::NotRegularFile) << device;
    }
#endif
    EXPECT_EQ(bytes, "");
}

} // namespace
