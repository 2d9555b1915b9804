// The LAN and Co-op pages in the launcher's window on a virtual X screen: with the online-services
// stand-in the LAN page lists its three lobbies and joins one; with this platform's own
// implementation it says that the services are unavailable. Screenshots stay under screens/.

#include "x_session.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace bkw::test {
namespace {

void sleepSeconds(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }

void writeEosIni(const std::filesystem::path& folder) {
    std::ofstream(folder / "eos.ini") << "ProductId=p\nSandboxId=s\nDeploymentId=d\nClientId=c\n"
                                         "ClientSecret=secret-of-the-test\n";
}

// The status and the list sit under the page's controls: wheel the page down to them.
void scrollPageDown(const XSession& session, const XSession::Geometry& g) {
    session.run("xdotool", {"mousemove", std::to_string(g.x + g.width / 2), std::to_string(g.y + g.height / 2)});
    for (int i = 0; i < 10; ++i) {
        session.run("xdotool", {"click", "5"});
        sleepSeconds(0.05);
    }
}

// The page between the tabs and the footer.
XSession::Geometry pageArea(const XSession::Geometry& g) {
    return {g.x, g.y + g.height / 6, g.width, g.height * 3 / 4};
}

// On a loaded machine the software renderer can take seconds for a frame: every look at the
// screen is repeated until it shows what is awaited, for two minutes at most.
constexpr double awaitSeconds = 120.0;

// Clicks the centre of the first place where the screen shows `word`; false when it never does.
bool clickWord(const XSession& session, const std::string& shotName, const std::string& word) {
    const std::vector<XSession::Geometry> found = session.awaitWord(shotName, word, awaitSeconds);
    if (found.empty()) {
        return false;
    }
    session.click(found[0].x + found[0].width / 2, found[0].y + found[0].height / 2);
    return true;
}

// The text read in `area` once it holds `awaited` (or the last reading when it never does), and
// the screenshot it was read from.
std::string readOnceShown(const XSession& session, const std::string& shotName, const XSession::Geometry& area,
                          const std::string& awaited, std::filesystem::path* shot = nullptr) {
    std::string text;
    session.awaitScreen(shotName, [&](const std::filesystem::path& png) {
        text = session.readText(png, area);
        if (shot != nullptr) {
            *shot = png;
        }
        return text.find(awaited) != std::string::npos;
    }, awaitSeconds);
    return text;
}

TEST(LanPageWindow, ListsTheLobbiesAndJoinsOne) {
    XSession session(1920, 1080);
    ASSERT_TRUE(session.ready());
    const std::filesystem::path folder = freshFolder("lan_page_fake");
    writeEosIni(folder);
    ASSERT_TRUE(session.startLauncherProgram(BKW_FAKE_ONLINE_LAUNCHER, folder));
    const XSession::Geometry g = session.launcherGeometry();

    ASSERT_TRUE(clickWord(session, "lan_before", "LAN"));
    // Scrolling needs the page drawn first.
    ASSERT_NE(readOnceShown(session, "lan_shown", pageArea(g), "Refresh").find("Refresh"), std::string::npos);
    scrollPageDown(session, g);
    std::filesystem::path shot;
    const std::string page = readOnceShown(session, "lan_three_lobbies", pageArea(g), "very long name ver", &shot);
    // The full stop reads as a comma at times.
    EXPECT_NE(page.find("3 games on your network"), std::string::npos) << page;
    EXPECT_NE(page.find("Mira"), std::string::npos) << page;
    EXPECT_NE(page.find("(this PC)"), std::string::npos) << page;
    EXPECT_NE(page.find("Anna"), std::string::npos) << page;
    // The rude name: escape and line breaks gone, one line, cut to its bound ("...ver").
    EXPECT_NE(page.find("Zed["), std::string::npos) << page;
    EXPECT_NE(page.find("very long name very long name ver 10 frames"), std::string::npos) << page;
    EXPECT_NE(page.find("10 frames"), std::string::npos) << page;
    EXPECT_EQ(page.find("secret-of-the-test"), std::string::npos) << page;

    // Anna's Join: the one on her row. Play then refuses (no runner in this folder) and says so;
    // the settings it was given stay.
    const std::vector<XSession::Geometry> names = session.findWord(shot, "Anna");
    const std::vector<XSession::Geometry> joins = session.findWord(shot, "Join");
    ASSERT_EQ(names.size(), 1u);
    const XSession::Geometry* annasJoin = nullptr;
    for (const XSession::Geometry& join : joins) {
        if (std::abs((join.y + join.height / 2) - (names[0].y + names[0].height / 2)) < names[0].height) {
            annasJoin = &join;
        }
    }
    ASSERT_NE(annasJoin, nullptr) << joins.size() << " Join buttons read";
    session.click(annasJoin->x + annasJoin->width / 2, annasJoin->y + annasJoin->height / 2);
    const int footerHeight = g.height / 9;
    const std::string footer = readOnceShown(session, "lan_after_join",
                                             {g.x, g.y + g.height - footerHeight, g.width, footerHeight},
                                             "Velmarsh.exe is missing");
    EXPECT_NE(footer.find("Velmarsh.exe is missing"), std::string::npos) << footer;

    ASSERT_TRUE(clickWord(session, "coop_before", "Co-op"));
    const std::string coopText = readOnceShown(session, "coop_after_join", pageArea(g), "Join (you are player 2)");
    EXPECT_NE(coopText.find("Join (you are player 2)"), std::string::npos) << coopText;
    EXPECT_NE(coopText.find("AB12-CD34"), std::string::npos) << coopText;
    EXPECT_NE(coopText.find("Found"), std::string::npos) << coopText;
}

TEST(LanPageWindow, ThisPlatformSaysTheOnlineServicesAreUnavailable) {
    XSession session(1920, 1080);
    ASSERT_TRUE(session.ready());
    const std::filesystem::path folder = freshFolder("lan_page_unavailable");
    writeEosIni(folder);
    ASSERT_TRUE(session.startLauncher(folder));
    const XSession::Geometry g = session.launcherGeometry();
    ASSERT_TRUE(clickWord(session, "unavailable_before", "LAN"));
    ASSERT_NE(readOnceShown(session, "unavailable_shown", pageArea(g), "Refresh").find("Refresh"), std::string::npos);
    scrollPageDown(session, g);
    const std::string page =
        readOnceShown(session, "lan_unavailable", pageArea(g), "failed to start: not available on this platform.");
    EXPECT_NE(page.find("failed to start: not available on this platform."), std::string::npos) << page;
}

} // namespace
} // namespace bkw::test
