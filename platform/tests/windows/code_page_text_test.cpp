#include "path_text.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

// Wine in a UTF-8 Unix locale runs Windows programs with the Western European code page, as an
// English or German Windows does; what a path becomes is that code page's business.
class CodePageText : public ::testing::Test {
protected:
    void SetUp() override {
        if (::GetACP() != 1252) {
            GTEST_SKIP() << "the cases are written for code page 1252, this system has " << ::GetACP();
        }
    }
};

TEST_F(CodePageText, PathsTheCodePageHoldsGoBothWays) {
    const struct {
        const wchar_t* path;
        std::string text;
    } cases[] = {
        {L"", ""},
        {L"C:\\Games\\extracted\\SLES_912.07", "C:\\Games\\extracted\\SLES_912.07"},
        {L"D:\\Spiele \u00c4\u00f6\u00df\\SLES_912.07", "D:\\Spiele \xC4\xF6\xDF\\SLES_912.07"},
        {L"C:\\\u20ac 5\\x", "C:\\\x80 5\\x"}, // the euro sign sits at 0x80 in this code page
    };
    for (const auto& c : cases) {
        const std::optional<std::string> text = bkw::pathToCodePageText(c.path);
        ASSERT_TRUE(text.has_value()) << c.text;
        EXPECT_EQ(*text, c.text);
        EXPECT_EQ(bkw::pathFromCodePageText(c.text).native(), std::wstring(c.path));
    }
}

TEST_F(CodePageText, APathBeyondTheCodePageHasNoText) {
    // Greek and a character beyond the basic plane; and one whose best-fit look-alike ("a")
    // would name another folder.
    for (const wchar_t* path : {L"C:\\\u03b5\\SLES_912.07", L"C:\\\U0001F600", L"C:\\\u0101bc"}) {
        EXPECT_FALSE(bkw::pathToCodePageText(path).has_value());
    }
}

} // namespace
