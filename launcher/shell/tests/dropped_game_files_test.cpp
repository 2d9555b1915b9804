/*
 * Checks how dropped paths change the game executable, the saved setting and the status line. Each
 * case drops files from a freshly built folder and compares all that should change with all that
 * should stay. The fixture starts in the "not found" state with an old path saved, so both a
 * success that clears the error and a drop that is ignored can be told apart from doing nothing.
 */
#include "dropped_game_files.h"
#include "path_text.h"

#include <gtest/gtest.h>

#include <fstream>

namespace bkw {
namespace {

namespace fs = std::filesystem;

const char* const notTheGame =
    "That is not the game executable: choose SLES_912.07 from the extracted disc, not the disc image.";

class DroppedGameFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A folder per case: CTest runs the cases side by side.
        folder = fs::path(BKW_TEST_BINARY_DIR) / "dropped" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Removes what an aborted earlier run may have left, since copy_file() fails on a file
        // that already exists.
        fs::remove_all(folder);
        fs::create_directories(folder / "disc");
        fs::create_directories(folder / "name_only"); // apart: Windows names ignore letter case
        fs::create_directories(folder / beyondAscii);
        // A real ELF file from the system, under the disc executable's name.
        fs::copy_file("/bin/true", folder / "sles_912.07");
        // A second disc name, so that a case can drop two different valid games.
        fs::copy_file("/bin/true", folder / "SLUS_203.12");
        fs::copy_file("/bin/true", folder / beyondAscii / "SLES_912.07");
        fs::create_directories(folder / beyondAscii / beyondThePage);
        fs::copy_file("/bin/true", folder / beyondAscii / beyondThePage / "sles_912.07");
        std::ofstream(nameOnly()) << "ELF"; // three bytes: a name only
        // The reverse of the file above: it begins with the ELF mark, but its name is not a disc
        // name.
        std::ofstream(folder / "readme.txt") << "\x7f" "ELF with the wrong name";
        app.status = "Game files not found: choose SLES_912.07 under Advanced.";
        app.statusIsError = true;
        app.settings.elf = "/old/SLES_912.07";
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path nameOnly() const { return folder / "name_only" / "SLES_912.07"; }

    // Two folder names outside ASCII: the first fits a Western code page, the second, Greek, does
    // not. Nested, they give one path that can be saved as code page text and one that cannot.
    const fs::path beyondAscii = u8"Spiele \u00c4";
    const fs::path beyondThePage = u8"\u03b5";

    fs::path folder;
    LauncherApp app;
};

// Neither path looks like an attempt to choose the game, so even the old error message has to
// stay.
TEST_F(DroppedGameFiles, FoldersAndOtherNamesChangeNothing)
{
    acceptDroppedFiles(app, {folder / "disc", folder / "readme.txt"});
    EXPECT_TRUE(app.gameExecutable.empty());
    EXPECT_EQ(app.settings.elf, "/old/SLES_912.07");
    EXPECT_TRUE(app.statusIsError);
    EXPECT_EQ(app.status, "Game files not found: choose SLES_912.07 under Advanced.");
}

TEST_F(DroppedGameFiles, AnElfFileWithTheDiscNameBecomesTheGameExecutable)
{
    // The unrelated file comes first, to show that it does not stop the search. The lower-case
    // name is accepted too.
    acceptDroppedFiles(app, {folder / "readme.txt", folder / "sles_912.07"});
    EXPECT_EQ(app.gameExecutable, folder / "sles_912.07");
    EXPECT_EQ(pathFromCodePageText(app.settings.elf), folder / "sles_912.07");
    EXPECT_TRUE(app.status.empty());
    EXPECT_FALSE(app.statusIsError);
}

TEST_F(DroppedGameFiles, AFolderNameBeyondAsciiIsSavedAsCodePageTextWhereThePageHoldsIt)
{
    const fs::path inPage = folder / beyondAscii / "SLES_912.07";
    acceptDroppedFiles(app, {inPage});
    EXPECT_EQ(app.gameExecutable, inPage);
    // Compares after converting back, as the next start does when it reads the setting.
    EXPECT_EQ(pathFromCodePageText(app.settings.elf), inPage) << app.settings.elf;
#ifdef _WIN32
    EXPECT_NE(app.settings.elf.find("Spiele \xC4"), std::string::npos) << app.settings.elf; // Windows-1252
#endif

    // Greek is beyond the Western code pages: used now, and searched for again on the next start.
    const fs::path greek = folder / beyondAscii / beyondThePage / "sles_912.07";
    acceptDroppedFiles(app, {greek});
    EXPECT_EQ(app.gameExecutable, greek);
    EXPECT_TRUE(app.status.empty());
#ifdef _WIN32
    // The old setting has to be emptied, not kept, or the next start could pick the previous game
    // over the one just dropped.
    EXPECT_EQ(app.settings.elf, "");
#else
    EXPECT_EQ(app.settings.elf, greek.string()); // the bytes, as every Linux path
#endif
}

// A matching name without ELF contents is refused with a message, unlike a wrong name, which is
// ignored silently. The earlier executable and setting survive the refusal.
TEST_F(DroppedGameFiles, ANameAloneIsRefusedAsBrowseRefusesIt)
{
    app.gameExecutable = "/old/SLES_912.07";
    acceptDroppedFiles(app, {nameOnly()});
    EXPECT_EQ(app.gameExecutable, "/old/SLES_912.07");
    EXPECT_EQ(app.settings.elf, "/old/SLES_912.07");
    EXPECT_EQ(app.status, notTheGame);
    EXPECT_TRUE(app.statusIsError);
}

TEST_F(DroppedGameFiles, OfSeveralTheLastDecides)
{
    acceptDroppedFiles(app, {folder / "sles_912.07", folder / "SLUS_203.12"});
    EXPECT_EQ(app.gameExecutable, folder / "SLUS_203.12");
    EXPECT_FALSE(app.statusIsError);
    // The valid file is taken first and stays in use; the refusal after it changes only the
    // message.
    acceptDroppedFiles(app, {folder / "sles_912.07", nameOnly()});
    EXPECT_EQ(app.gameExecutable, folder / "sles_912.07");
    EXPECT_EQ(app.status, notTheGame);
    // In the opposite order the valid file comes last and clears the message of the refusal.
    acceptDroppedFiles(app, {nameOnly(), folder / "sles_912.07"});
    EXPECT_TRUE(app.status.empty());
}

} // namespace
} // namespace bkw
