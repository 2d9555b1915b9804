// Whole files on Windows: replacement through a temporary file and one rename, and failures that
// keep the old file.
#include "error_text.h"
#include "whole_file.h"

#include "test_files.h"

#include <gtest/gtest.h>

namespace {

using namespace bkwtest;

// A save killed between writing its temporary file and renaming it leaves the file behind; the
// next save removes it, and nothing of another name.
TEST(WindowsWholeFile, ReplacementRemovesTheTemporariesOfEndedSaves) {
    ScratchFolder scratch;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    std::wstring command = L"cmd.exe /c exit 0";
    ASSERT_TRUE(::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                                 &startup, &child));
    ::WaitForSingleObject(child.hProcess, INFINITE);
    const std::string ended = std::to_string(child.dwProcessId);
    // Its handle is still held here: the id is not taken by another process meanwhile.
    for (const std::string& name : {"settings.ini." + ended + ".tmp", "settings.ini.x" + ended + ".tmp",
                                   "other.ini." + ended + ".tmp"}) {
        writeFile(scratch / name, "left");
    }
    std::string error;
    ASSERT_TRUE(bkw::replaceWholeFile(scratch / "settings.ini", "new", error)) << error;
    EXPECT_FALSE(fs::exists(scratch / ("settings.ini." + ended + ".tmp")));
    EXPECT_TRUE(fs::exists(scratch / ("settings.ini.x" + ended + ".tmp")));
    EXPECT_TRUE(fs::exists(scratch / ("other.ini." + ended + ".tmp")));
    ::CloseHandle(child.hThread);
    ::CloseHandle(child.hProcess);
}

TEST(WindowsWholeFile, ReplacementKeepsTheMarksOfTheOldFileAndLeavesNothingBehind) {
    ScratchFolder scratch;
    const fs::path file = scratch / "settings.ini";
    std::string error;
    ASSERT_TRUE(bkw::replaceWholeFile(file, "first", error)) << error; // no old file yet
    EXPECT_EQ(readFile(file), "first");
    // Windows refuses a plain rename over a read-only file, so the second replacement has to deal
    // with the mark and still leave it on the new file.
    ASSERT_TRUE(::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(bkw::replaceWholeFile(file, "new", error)) << error;
    EXPECT_EQ(readFile(file), "new");
    // Masked to the two marks, since the file system may set others, such as the archive one.
    EXPECT_EQ(::GetFileAttributesW(file.c_str()) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN),
              static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    ::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    // Only settings.ini may be left; a forgotten temporary file would make the count 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch.path()), fs::directory_iterator()), 1);
}

TEST(WindowsWholeFile, FailedReplacementKeepsTheOldFile) {
    ScratchFolder scratch;
    const fs::path file = scratch / "settings.ini";
    writeFile(file, "old");
    fs::path temporary = file;
    // Must match the name replaceWholeFile gives its temporary file: for process 1234,
    // settings.ini.1234.tmp. With another name the folder below would block nothing, and the later
    // check that no temporary file is left would prove nothing.
    temporary += "." + std::to_string(::GetCurrentProcessId()) + ".tmp";

    fs::create_directory(temporary); // something in the temporary file's way
    std::string error;
    EXPECT_FALSE(bkw::replaceWholeFile(file, "new", error));
    EXPECT_EQ(error, bkw::systemErrorText(ERROR_ACCESS_DENIED));
    EXPECT_EQ(readFile(file), "old");
    // Cleared away so that the next attempt gets past writing the temporary file and fails at the
    // rename.
    fs::remove(temporary);

    // A program holding the old file open without sharing its deletion: the rename is refused.
    const HANDLE holder = ::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(bkw::replaceWholeFile(file, "new", error));
    ::CloseHandle(holder);
    EXPECT_EQ(error, bkw::systemErrorText(ERROR_ACCESS_DENIED));
    EXPECT_EQ(readFile(file), "old");
    // Here the temporary file had been written before the failure, so it has to be deleted again.
    EXPECT_FALSE(fs::exists(temporary));

    // A missing folder is reported and not created; the expected text differs from the one before,
    // so error must have been set anew.
    EXPECT_FALSE(bkw::replaceWholeFile(scratch / "missing/settings.ini", "new", error));
    EXPECT_EQ(error, bkw::systemErrorText(ERROR_PATH_NOT_FOUND));
}

} // namespace
