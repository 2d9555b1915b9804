/*
 * Checks that the netplay code is the first line of netplay_code.txt, with white space removed at
 * its end but not at its start. A missing file, an empty one and an empty first line all give an
 * empty code.
 */
#include "netplay_code.h"

#include "test_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace bkw {
namespace {

namespace fs = std::filesystem;

TEST(NetplayCode, FirstLineWithoutTrailingWhiteSpace) {
    const bkwtest::ScratchFolder scratch;
    const fs::path& folder = scratch.path();
    EXPECT_EQ(readNetplayCodeIn(folder), "");
    struct Case {
        const char* file;
        const char* code;
    };
    const Case cases[] = {
        {"AB12-CD34\r\nsecond line\n", "AB12-CD34"},
        {" AB12-CD34 \t \n", " AB12-CD34"},
        {"AB12-CD34", "AB12-CD34"},
        {"\nAB12-CD34\n", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        // The unnamed stream is closed at the end of the statement, so the text is on disk before
        // it is read. Binary mode keeps \r\n as written.
        std::ofstream(folder / "netplay_code.txt", std::ios::binary) << c.file;
        EXPECT_EQ(readNetplayCodeIn(folder), c.code) << c.file;
    }
}

} // namespace
} // namespace bkw
