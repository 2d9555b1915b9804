#include "dropped_game_files.h"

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
        fs::remove_all(folder);
        fs::create_directories(folder / "disc");
        // A real ELF file from the system, under the disc executable's name.
        fs::copy_file("/bin/true", folder / "sles_912.07");
        fs::copy_file("/bin/true", folder / "SLUS_203.12");
        std::ofstream(folder / "SLES_912.07") << "ELF"; // three bytes: a name only
        std::ofstream(folder / "readme.txt") << "\x7f" "ELF with the wrong name";
        app.status = "Game files not found: choose SLES_912.07 under Advanced.";
        app.statusIsError = true;
        app.settings.elf = "/old/SLES_912.07";
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path folder;
    LauncherApp app;
};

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
    acceptDroppedFiles(app, {folder / "readme.txt", folder / "sles_912.07"});
    EXPECT_EQ(app.gameExecutable, folder / "sles_912.07");
    EXPECT_EQ(app.settings.elf, (folder / "sles_912.07").string());
    EXPECT_TRUE(app.status.empty());
    EXPECT_FALSE(app.statusIsError);
}

TEST_F(DroppedGameFiles, ANameAloneIsRefusedAsBrowseRefusesIt)
{
    app.gameExecutable = "/old/SLES_912.07";
    acceptDroppedFiles(app, {folder / "SLES_912.07"});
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
    acceptDroppedFiles(app, {folder / "sles_912.07", folder / "SLES_912.07"});
    EXPECT_EQ(app.gameExecutable, folder / "sles_912.07");
    EXPECT_EQ(app.status, notTheGame);
    acceptDroppedFiles(app, {folder / "SLES_912.07", folder / "sles_912.07"});
    EXPECT_TRUE(app.status.empty());
}

} // namespace
} // namespace bkw
