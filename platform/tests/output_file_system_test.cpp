// Files without a name until they are finished: nothing shows in the folder before, and naming
// one replaces whatever took its name meanwhile, a link included, as a rename would.
#include "output_file_system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
namespace out = bkw::output_fs;

fs::path freshFolder(const std::string& name) {
    // The process number keeps test programs that run at the same time apart.
    fs::path folder = fs::temp_directory_path() / ("bkw_output_fs_" + std::to_string(::getpid())) / name;
    // Emptied first, because the loop below asks for the same folder name in every round and
    // counts what is in it.
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Counts the names directly in the folder, links and subfolders included, without going into them.
size_t entries(const fs::path& folder) {
    return size_t(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// Declared first in each test, so it removes everything at the end, also when a failed ASSERT or a
// skip leaves the test early.
struct Cleanup {
    ~Cleanup() {
        std::error_code ignored;
        fs::remove_all(fs::temp_directory_path() / ("bkw_output_fs_" + std::to_string(::getpid())), ignored);
    }
};

TEST(UnnamedFile, ShowsOnlyOnceNamedAndReplacesWhatTookTheName) {
    Cleanup cleanup;
    const fs::path outside = freshFolder("outside") / "precious.txt";
    std::ofstream(outside) << "keep me";
    struct Case {
        const char* name;
        void (*occupy)(const fs::path& target, const fs::path& outside); // after the file was made
        // Passed on to nameUnnamed as what the caller believes about the name. The second and
        // third case differ only in this: with false, a file is there all the same and must still
        // be replaced.
        bool inspectedAsTaken;
    } cases[] = {
        {"a free name", [](const fs::path&, const fs::path&) {}, false},
        {"a file that was there", [](const fs::path& t, const fs::path&) { std::ofstream(t) << "old"; }, true},
        {"a file that came meanwhile", [](const fs::path& t, const fs::path&) { std::ofstream(t) << "old"; }, false},
        {"a link to a file outside", [](const fs::path& t, const fs::path& o) { fs::create_symlink(o, t); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = freshFolder("folder");
        const fs::path target = folder / "f.cpp";
        out::FileHandle handle = out::kNoFile;
        const int made = out::createUnnamed(folder, handle);
        // A result other than 0 means that such files cannot be made in this folder, so the whole
        // test is skipped rather than failed.
        if (made != 0) GTEST_SKIP() << "no files without a name here: " << made;
        ASSERT_EQ(out::writeAll(handle, "new text", 8), 0);
        // The text is written already, yet the folder must still be empty.
        EXPECT_EQ(entries(folder), 0u);
        c.occupy(target, outside);
        EXPECT_EQ(out::nameUnnamed(handle, target, c.inspectedAsTaken), 0);
        // Naming the file does not close it; the handle still has to be closed.
        EXPECT_EQ(out::close(handle), 0);
        // Reading the target would follow a link, so the name itself is checked as well.
        EXPECT_FALSE(fs::is_symlink(target));
        EXPECT_EQ(readFile(target), "new text");
        // Exactly one entry: no temporary name is left beside the target.
        EXPECT_EQ(entries(folder), 1u);
        EXPECT_EQ(readFile(outside), "keep me");
    }
}

// A folder at the name is never replaced, and an unnamed file that is closed unnamed is gone.
TEST(UnnamedFile, AFolderAtTheNameStaysAndTheFileGoes) {
    Cleanup cleanup;
    const fs::path folder = freshFolder("folder_at_name");
    fs::create_directory(folder / "f.cpp");
    out::FileHandle handle = out::kNoFile;
    const int made = out::createUnnamed(folder, handle);
    if (made != 0) GTEST_SKIP() << "no files without a name here: " << made;
    ASSERT_EQ(out::writeAll(handle, "text", 4), 0);
    // Fails even though the name is announced as taken: that allows replacing a file or a link,
    // not a folder.
    EXPECT_NE(out::nameUnnamed(handle, folder / "f.cpp", true), 0);
    EXPECT_EQ(out::close(handle), 0);
    EXPECT_TRUE(fs::is_directory(folder / "f.cpp"));
    // The one entry is the folder made above, so the closed file left nothing behind.
    EXPECT_EQ(entries(folder), 1u);
}

} // namespace
