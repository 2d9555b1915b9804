/*
 * Checks the choices for playing together: joining a game from the list, tidying a pasted join
 * code and installing a chosen eos.ini. The tests share no state; each builds its own input and
 * looks at the settings, text or file that comes out.
 */
#include "coop_choices.h"

#include "test_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace bkw {
namespace {

namespace fs = std::filesystem;

TEST(CoopChoices, JoiningAListedGame) {
    struct Case {
        const char* code;
        const char* netCode;
    };
    // Eight characters are put in upper case and split after the fourth; for other lengths the
    // owner's id is used unchanged. So "ab12cd34" gives "AB12-CD34", but the seven of "AB12CD3"
    // give "0002owner".
    const Case cases[] = {
        {"AB12CD34", "AB12-CD34"},
        {"ab12cd34", "AB12-CD34"},
        {"", "0002owner"},
        {"AB12-CD34", "0002owner"}, // nine characters: not a code the runner writes
        {"AB12CD3", "0002owner"},
    };
    for (const Case& c : cases) {
        LauncherSettings settings;
        LanGame game;
        game.ownerId = "0002owner";
        game.code = c.code;
        game.delay = 7;
        joinListedGame(settings, game);
        EXPECT_EQ(settings.netMode, NetMode::Join);
        EXPECT_EQ(settings.netCode, c.netCode) << c.code;
        EXPECT_EQ(settings.netDelay, 7);
    }
}

TEST(CoopChoices, PastedCodes) {
    EXPECT_EQ(pastedJoinCode("ab12-cd34"), "AB12-CD34");
    EXPECT_EQ(pastedJoinCode(" AB12 CD34\r\n"), "AB12-CD34");
    // The dash comes as soon as four characters are there, even with nothing after it.
    EXPECT_EQ(pastedJoinCode("ab12"), "AB12-");
    EXPECT_EQ(pastedJoinCode("\t"), "");
    // Nine characters remain without the space, too many for a code: they keep their case and get
    // no dash.
    EXPECT_EQ(pastedJoinCode("abcd 12345"), "abcd12345");
}

TEST(CoopChoices, AChosenEosIniReplacesTheLaunchersOwn) {
    const bkwtest::ScratchFolder scratch;
    const fs::path& folder = scratch.path();
    fs::create_directories(folder / "launcher");
    // The stream is a temporary that closes at the end of the statement, so the text is in the
    // file before it is copied.
    std::ofstream(folder / "chosen.ini") << "ProductId=new\n";
    std::ofstream(folder / "launcher" / "eos.ini") << "ProductId=old\n";
    EXPECT_TRUE(installEosIni(folder / "chosen.ini", folder / "launcher"));
    std::ifstream copied(folder / "launcher" / "eos.ini");
    std::stringstream text;
    text << copied.rdbuf();
    EXPECT_EQ(text.str(), "ProductId=new\n");
    EXPECT_FALSE(installEosIni(folder / "missing.ini", folder / "launcher"));
    EXPECT_FALSE(installEosIni(folder / "chosen.ini", folder / "no such folder"));
}

} // namespace
} // namespace bkw
