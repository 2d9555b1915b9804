// The Mods page on a virtual X screen with mods named, described and signed in Cyrillic and
// Greek, and one named in characters the fonts lack: its screenshot stays under screens/ to be
// looked at. Each name is four characters long, so a script the fonts lacked would be drawn
// exactly as the lacking name is, four replacement glyphs; the pixels of the names tell them apart.

#include "x_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace bkw::test {
namespace {

namespace fs = std::filesystem;


// The rows of the mods table, top to bottom, found by their switched-on check boxes: the box
// of each check mark's pixels (accent green) on the left of the window.
std::vector<XSession::Geometry> checkMarks(const XSession::Screen& screen, const XSession::Geometry& window)
{
    std::vector<XSession::Geometry> marks;
    bool inMark = false;
    for (int y = window.y; y < window.y + window.height; ++y) {
        int first = -1, last = -1;
        for (int x = window.x; x < window.x + 120; ++x) {
            const unsigned char* p = screen.pixel(x, y);
            if (p[0] == 84 && p[1] == 199 && p[2] == 92) {
                if (first < 0)
                    first = x;
                last = x;
            }
        }
        if (first >= 0 && !inMark)
            marks.push_back({first, y, 0, 0});
        if (first >= 0) {
            XSession::Geometry& m = marks.back();
            m.width = std::max(m.width, last - m.x + 1);
            m.height = y - m.y + 1;
        }
        inMark = first >= 0;
    }
    return marks;
}

// A row's name line, cut from the screen beside its check box: every row lays it out alike.
std::vector<unsigned char> nameLine(const XSession::Screen& screen, const XSession::Geometry& mark)
{
    std::vector<unsigned char> pixels;
    for (int y = mark.y - 6; y < mark.y + mark.height + 6; ++y)
        for (int x = mark.x + mark.width + 12; x < mark.x + mark.width + 160; ++x)
            pixels.insert(pixels.end(), screen.pixel(x, y), screen.pixel(x, y) + 3);
    return pixels;
}

// Pixels that differ by more than the alternating row backgrounds do.
int differingPixels(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    int count = 0;
    for (std::size_t i = 0; i + 2 < std::min(a.size(), b.size()); i += 3)
        if (std::abs(a[i] - b[i]) + std::abs(a[i + 1] - b[i + 1]) + std::abs(a[i + 2] - b[i + 2]) > 60)
            ++count;
    return count;
}

TEST(ModNamesOnScreen, CyrillicAndGreekAreDrawnInTheirOwnLetters)
{
    XSession session(1920, 1080);
    ASSERT_TRUE(session.ready());
    const fs::path folder = freshFolder("mod_names");
    writeText(folder / "extracted" / "SLES_912.07", "\x7f" "ELF");
    // Four characters each, nothing else on the row but the summary.
    writeText(folder / "mods" / "cyrillic" / "mod.ini", "name = \xd0\x9d\xd0\xb5\xd0\xb1\xd0\xbe\n"); // Небо
    writeText(folder / "mods" / "greek" / "mod.ini", "name = \xce\x9d\xce\xad\xcf\x86\xce\xb7\n");  // Νέφη
    writeText(folder / "mods" / "lacking" / "mod.ini", "name = \xe5\xa4\xa9\xe7\xa9\xba\xe6\xa8\xa1\xe7\xbb\x84\n"); // 天空模组
    // And one to look at: signed and described in both scripts.
    writeText(folder / "mods" / "signed" / "mod.ini",
        "name = \xd0\x9d\xd0\xbe\xd0\xb2\xd0\xbe\xd0\xb5 \xd0\xbd\xd0\xb5\xd0\xb1\xd0\xbe\n" // Новое небо
        "version = 1.2\n"
        "author = \xd0\x81\xd0\xb6\xd0\xb8\xd0\xba & \xce\xa3\xce\xbf\xcf\x86\xce\xaf\xce\xb1\n" // Ёжик & Σοφία
        "description = \xd0\x9d\xd0\xb5\xd0\xb1\xd0\xbe \xd0\xbd\xd0\xb0\xd0\xb4 "
        "\xd0\xb1\xd0\xbe\xd0\xbb\xd0\xbe\xd1\x82\xd0\xbe\xd0\xbc, \xce\xad\xce\xbd\xce\xb1\xcf\x82 "
        "\xce\xb3\xce\xb1\xce\xbb\xce\xac\xce\xb6\xce\xb9\xce\xbf\xcf\x82 "
        "\xce\xbf\xcf\x85\xcf\x81\xce\xb1\xce\xbd\xcf\x8c\xcf\x82.\n"); // Небо над болотом, ένας γαλάζιος ουρανός.
    ASSERT_TRUE(session.startLauncher(folder));
    const std::vector<XSession::Geometry> tab = session.findWord(session.screenshot("mod_names_start"), "Mods");
    ASSERT_FALSE(tab.empty()) << "the Mods tab is not read";
    session.click(tab.front().x + tab.front().width / 2, tab.front().y + tab.front().height / 2);
    ASSERT_FALSE(session.awaitWord("mod_names", "mods/lacking").empty()) << "the Mods page is not shown";
    // The load-mods check box, then the mods in the list's order: Greek, Cyrillic, the signed one
    // (Cyrillic too) and the lacking one.
    const XSession::Screen screen = session.capture();
    const std::vector<XSession::Geometry> marks = checkMarks(screen, session.launcherGeometry());
    ASSERT_EQ(marks.size(), 5u);
    const std::vector<unsigned char> lacking = nameLine(screen, marks[4]);
    for (const std::size_t row : {1, 2}) {
        EXPECT_GT(differingPixels(nameLine(screen, marks[row]), lacking), 50)
            << (row == 1 ? "Greek" : "Cyrillic") << " is drawn as replacement glyphs";
    }
}

} // namespace
} // namespace bkw::test
