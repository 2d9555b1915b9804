/*
 * Compares the digests of prepared files with a list made by sha256sum, then checks what a failed
 * read leaves behind.
 */
#include "file_digest.h"
#include "path_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace bkw {
namespace {

// Every file the build made, against sha256sum's digest of it.
TEST(FileDigest, AgreesWithSha256sum) {
    const std::filesystem::path folder = pathFromUtf8(BKW_DIGEST_FILES);
    std::ifstream sums(folder / "sha256sums", std::ios::binary);
    std::string line;
    int files = 0;
    while (std::getline(sums, line)) {
        // A line is 64 hex digits, two separator characters and the name from index 66 on, so
        // anything not longer than 66 has no name.
        ASSERT_GT(line.size(), 66u) << line;
        const std::string expected = line.substr(0, 64);
        const std::string name = line.substr(66);
        std::string digest;
        std::string error;
        EXPECT_TRUE(sha256OfFile(folder / pathFromUtf8(name), digest, error)) << name << ": " << error;
        EXPECT_EQ(digest, expected) << name;
        ++files;
    }
    // Without this count a missing or empty list would pass, as the loop would not run at all.
    EXPECT_EQ(files, 5);
}

TEST(FileDigest, AFileThatCannotBeReadIsReported) {
    const std::filesystem::path missing = pathFromUtf8(BKW_DIGEST_FILES) / "missing";
    // A failure must leave the caller's digest as it was and fill only the error.
    std::string digest = "kept";
    std::string error;
    EXPECT_FALSE(sha256OfFile(missing, digest, error));
    EXPECT_EQ(error.rfind("Cannot read " + pathToUtf8(missing) + ": ", 0), 0u) << error;
    EXPECT_EQ(digest, "kept");
}

} // namespace
} // namespace bkw
