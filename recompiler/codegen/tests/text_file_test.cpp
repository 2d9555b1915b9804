// The output writer's files: left alone when unchanged, otherwise replaced through a temporary
// file, never written through a link; and the failures as they were reported before.
#include "codegen/text_file.h"
#include "frontend/diagnostics.h"
#include "full_device.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace quomp::testing {
namespace {

namespace fs = std::filesystem;

fs::path freshFolder(const std::string& name) {
    fs::path folder = fs::absolute(fs::path(BKW_TEST_BINARY_DIR) / "text_file_runs" / name);
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

void put(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// A time no write of this run can give a file.
const fs::file_time_type kLongAgo = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 20);

uint64_t fileIdentity(const fs::path& path) {
#ifdef _WIN32
    (void)path;
    return 0; // the time alone tells a replaced file there
#else
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 ? uint64_t(status.st_ino) : 0;
#endif
}

// Writes text whole, or in pieces of 7 bytes through a buffer of 16 (the combined file's way),
// so that comparing and copying cross the buffer's and the pieces' edges.
bool writeFile(const fs::path& path, const std::string& text, bool streamed, bool* replaced = nullptr) {
    OutputFile file;
    if (!file.open(path, streamed ? 16 : 0)) return false;
    if (!streamed) {
        file.write(text);
    } else {
        for (size_t at = 0; at < text.size(); at += 7) file.write(std::string_view(text).substr(at, 7));
    }
    bool ok = file.close();
    if (replaced) *replaced = file.replaced();
    return ok;
}

TEST(OutputFile, WritesOnlyWhatChangedAndLeavesNothingBehind) {
    const std::string text = "void f() {\n    return;\n}\n" + std::string(200, 'x') + "\nend\n";
    struct Case {
        const char* name;
        std::optional<std::string> old; // nothing there when empty
        bool replaced;
    } cases[] = {
        {"no file yet", std::nullopt, true},
        {"same text", text, false},
        {"one byte differs at the start", "V" + text.substr(1), true},
        {"one byte differs in the middle", text.substr(0, 100) + "#" + text.substr(101), true},
        {"one byte differs at the end", text.substr(0, text.size() - 1) + "!", true},
        {"old file longer", text + "more", true},
        {"old file shorter", text.substr(0, 150), true},
        {"old file empty", std::string(), true},
    };
    for (bool streamed : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (streamed ? ", streamed" : ", whole"));
            fs::path folder = freshFolder("changes");
            fs::path path = folder / "f_0x100.cpp";
            uint64_t identity = 0;
            // As the file system keeps it (Windows in steps of 100 ns).
            fs::file_time_type stamped{};
            if (c.old) {
                put(path, *c.old);
                fs::last_write_time(path, kLongAgo);
                stamped = fs::last_write_time(path);
                identity = fileIdentity(path);
            }
            bool replaced = false;
            ASSERT_TRUE(writeFile(path, text, streamed, &replaced));
            EXPECT_EQ(replaced, c.replaced);
            EXPECT_EQ(readFile(path), text);
            EXPECT_EQ(fs::last_write_time(path) == stamped, !c.replaced);
            if (c.old && !c.replaced) {
                EXPECT_EQ(fileIdentity(path), identity);
            }
            EXPECT_EQ(readFolder(folder).size(), 1u) << "a temporary file was left";
        }
    }
    // An empty text over an empty file, and over a file that holds something.
    fs::path folder = freshFolder("empty");
    put(folder / "a.h", "");
    put(folder / "b.h", "x");
    bool replaced = true;
    EXPECT_TRUE(writeFile(folder / "a.h", "", true, &replaced));
    EXPECT_FALSE(replaced);
    EXPECT_TRUE(writeFile(folder / "b.h", "", false, &replaced));
    EXPECT_TRUE(replaced);
    EXPECT_EQ(readFile(folder / "b.h"), "");
}

#ifndef _WIN32
TEST(OutputFile, ReplacedFileKeepsItsPermissions) {
    fs::path folder = freshFolder("permissions");
    put(folder / "f.cpp", "old");
    fs::permissions(folder / "f.cpp", fs::perms(0640));
    ASSERT_TRUE(writeFile(folder / "f.cpp", "new", false));
    EXPECT_EQ(fs::status(folder / "f.cpp").permissions(), fs::perms(0640));
}
#endif

// A link at the output path is replaced by the file; what it points at stays as it was, a file
// outside the folder as much as a device.
TEST(OutputFile, ALinkIsReplacedNeverWrittenThrough) {
    for (bool streamed : {false, true}) {
        fs::path folder = freshFolder("link");
        fs::path outside = freshFolder("link_outside") / "precious.txt";
        put(outside, "keep me\n");
        std::error_code error;
        fs::create_symlink(outside, folder / "ps2_recompiled_functions.h", error);
        if (error) GTEST_SKIP() << "this system makes no links here: " << error.message();
        const std::string text = "#pragma once\n";
        ASSERT_TRUE(writeFile(folder / "ps2_recompiled_functions.h", text, streamed));
        EXPECT_FALSE(fs::is_symlink(folder / "ps2_recompiled_functions.h"));
        EXPECT_EQ(readFile(folder / "ps2_recompiled_functions.h"), text);
        EXPECT_EQ(readFile(outside), "keep me\n");
        // The same text once more: the link's target is never compared either.
        fs::remove(folder / "ps2_recompiled_functions.h");
        fs::create_symlink(outside, folder / "ps2_recompiled_functions.h");
        ASSERT_TRUE(writeFile(folder / "ps2_recompiled_functions.h", "keep me\n", streamed));
        EXPECT_FALSE(fs::is_symlink(folder / "ps2_recompiled_functions.h"));
        EXPECT_EQ(readFile(outside), "keep me\n");
#ifndef _WIN32
        fs::create_symlink("/dev/full", folder / "register_functions.cpp");
        ASSERT_TRUE(writeFile(folder / "register_functions.cpp", text, streamed));
        EXPECT_EQ(readFile(folder / "register_functions.cpp"), text);
        // A link to a folder, and one that points nowhere.
        fs::create_directory_symlink(outside.parent_path(), folder / "a.cpp");
        fs::create_symlink(folder / "missing", folder / "b.cpp");
        for (const char* name : {"a.cpp", "b.cpp"}) {
            ASSERT_TRUE(writeFile(folder / name, text, streamed)) << name;
            EXPECT_EQ(readFile(folder / name), text);
        }
        EXPECT_EQ(readFolder(outside.parent_path()).size(), 1u);
        EXPECT_FALSE(fs::exists(folder / "missing"));
#endif
    }
}

// A folder where the file belongs, and a folder that is a plain file: the open fails as an
// open for writing always did, and nothing is left behind.
TEST(OutputFile, AFolderInThePlaceIsAnOpenFailure) {
    for (bool streamed : {false, true}) {
        fs::path folder = freshFolder("folder_in_place");
        fs::create_directory(folder / "register_functions.cpp");
        put(folder / "register_functions.cpp" / "inside", "x");
        Diagnostics diagnostics;
        OutputFile file;
        EXPECT_FALSE(file.open(folder / "register_functions.cpp", streamed ? 16 : 0));
        EXPECT_TRUE(file.failedToOpen());
        EXPECT_FALSE(writeTextFile(diagnostics, folder / "register_functions.cpp", "text"));
        put(folder / "plain", "x");
        EXPECT_FALSE(writeTextFile(diagnostics, folder / "plain" / "f.h", "text"));
        std::vector<std::string> messages;
        for (const DiagnosticEvent& e : diagnostics.events()) {
            EXPECT_EQ(e.category, "file");
            messages.push_back(e.message);
        }
        EXPECT_EQ(messages, (std::vector<std::string>{
                                "Failed to open file for writing: " + (folder / "register_functions.cpp").string(),
                                "Failed to open file for writing: " + (folder / "plain" / "f.h").string()}));
        EXPECT_EQ(readFile(folder / "register_functions.cpp" / "inside"), "x");
        EXPECT_EQ(readFolder(folder).size(), 2u);
    }
}

// A file that may not be written is not replaced either (replacing needs only the folder's
// permission): the open fails as before, whatever the text. Root may write any file, so the
// check runs as another user where the test is root.
TEST(OutputFile, AReadOnlyFileIsAnOpenFailure) {
    fs::path folder = freshFolder("read_only");
    put(folder / "same.h", "text");
    put(folder / "other.h", "old");
#ifdef _WIN32
    for (const char* name : {"same.h", "other.h"})
        fs::permissions(folder / name, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
    Diagnostics diagnostics;
    const bool same = writeTextFile(diagnostics, folder / "same.h", "text");
    const bool other = writeTextFile(diagnostics, folder / "other.h", "new");
    const size_t events = diagnostics.events().size();
    for (const char* name : {"same.h", "other.h"}) fs::permissions(folder / name, fs::perms::owner_write, fs::perm_options::add);
#else
    fs::permissions(folder, fs::perms(0777));
    for (const char* name : {"same.h", "other.h"}) fs::permissions(folder / name, fs::perms(0444));
    // The answer comes back as the exit status: bit 0 for same.h written, bit 1 for other.h,
    // bits 2 and up the number of events.
    const pid_t child = ::fork();
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(255);
        Diagnostics diagnostics;
        int answer = writeTextFile(diagnostics, folder / "same.h", "text") ? 1 : 0;
        answer |= writeTextFile(diagnostics, folder / "other.h", "new") ? 2 : 0;
        answer |= int(diagnostics.events().size()) << 2;
        ::_exit(answer);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_NE(WEXITSTATUS(status), 255) << "cannot become another user";
    const bool same = WEXITSTATUS(status) & 1, other = WEXITSTATUS(status) & 2;
    const size_t events = size_t(WEXITSTATUS(status) >> 2);
#endif
    EXPECT_FALSE(same);
    EXPECT_FALSE(other);
    EXPECT_EQ(events, 2u);
    EXPECT_EQ(readFile(folder / "other.h"), "old");
    EXPECT_EQ(readFolder(folder).size(), 2u);
}

#ifdef __linux__
// A disk that fills up: the write fails with the system's reason, the old file keeps its text
// and no temporary file stays. Both ways of writing, over an old file and where none was.
TEST(OutputFile, AFullDiskFailsTheWriteAndKeepsTheOldFile) {
    fs::path folder = freshFolder("full");
    FullDeviceRun run = runOnFullDevice(
        folder, [](const fs::path& f) { put(f / "old.cpp", "old text\n"); },
        [&] {
            std::string answer;
            const std::string text(100000, 'y');
            for (bool streamed : {false, true}) {
                for (const char* name : {"old.cpp", "new.cpp"}) {
                    Diagnostics diagnostics;
                    OutputFile file;
                    bool opened = file.open(folder / name, streamed ? 16 * 1024 : 0);
                    file.write(text);
                    bool closed = file.close();
                    answer += std::string(name) + (opened ? " opened" : " not opened") +
                              (closed ? " closed" : " failed: " + file.failureText()) + "; ";
                    writeTextFile(diagnostics, folder / name, text);
                    for (const DiagnosticEvent& e : diagnostics.events()) answer += e.message + "; ";
                }
                answer += readFile(folder / "old.cpp") + std::to_string(readFolder(folder).size()) + "\n";
            }
            return answer;
        });
    if (!run.ran) GTEST_SKIP() << run.answer;
    const std::string oldPath = (folder / "old.cpp").string(), newPath = (folder / "new.cpp").string();
    const std::string once = "old.cpp opened failed: No space left on device; Failed to write file: " + oldPath +
                             ": No space left on device; new.cpp opened failed: No space left on device; "
                             "Failed to write file: " + newPath + ": No space left on device; old text\n2\n";
    EXPECT_EQ(run.answer, once + once);
}
#endif

} // namespace
} // namespace quomp::testing
