/*
 * Checks how the EOS keys are looked up: in the text of an eos.ini, in environment variables that
 * go before it, and in the two folders where the file may lie. The fixture gives each test its own
 * scratch folder, and its write helper makes the ini files that the readers are then pointed at.
 */
#include "eos_ini.h"

#include "test_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace bkw {
namespace {

namespace fs = std::filesystem;

class EosIni : public ::testing::Test {
protected:

    // Binary, so that "\r\n" in a test's text reaches the file unchanged on every platform.
    fs::path write(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    const bkwtest::ScratchFolder scratch_;
    // Refers to the path inside scratch_, so it has to stay declared after it: members are set up
    // in the order of their declaration.
    const fs::path& folder_ = scratch_.path();
};

TEST_F(EosIni, KeyLinesAreStrippedCommentsSkippedAndTheFirstLineWins) {
    const fs::path ini = write(folder_ / "eos.ini",
                               "# ProductId=commented\n"
                               "; ProductId=also commented\n"
                               "productid=lower case\n"
                               "\n"
                               "no equals sign ProductId\n"
                               "  ProductId  =  \"abc\"  \r\n"
                               "ProductId=second\n"
                               "SandboxId=\"a=b\"\r\n"
                               "\tDeploymentId\t=\t\"\" dep \"\"\t\n"
                               "ClientId=\n"
                               "ClientSecret=last line without end");
    struct Case {
        const char* key;
        const char* value;
    };
    // Keys match by exact case, so "productid" does not hide ProductId. A line is split at its
    // first equals sign, which leaves "a=b" whole. A key without a value and a missing key both
    // give an empty string.
    const Case cases[] = {
        {"ProductId", "abc"},    {"SandboxId", "a=b"},  {"DeploymentId", "dep"},
        {"ClientId", ""},        {"ClientSecret", "last line without end"},
        {"productid", "lower case"}, {"Missing", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readEosIniKey(ini, c.key), c.value) << c.key;
    }
    EXPECT_EQ(readEosIniKey(folder_ / "absent.ini", "ProductId"), "");
}

TEST_F(EosIni, StripRemovesOnlyItsFourCharactersAtTheEnds) {
    // The four are space, tab, carriage return and double quote, in any mixture; the space between
    // a and b stays. A line feed is not among them, so the last case comes back unchanged.
    EXPECT_EQ(stripEosValue(" \t\r\"a b\"\r\t "), "a b");
    EXPECT_EQ(stripEosValue("\"\"\""), "");
    EXPECT_EQ(stripEosValue("'x'\n"), "'x'\n");
}

TEST_F(EosIni, AnEnvironmentVariableWinsOnlyWhenSetAndNotEmpty) {
    const fs::path ini = write(folder_ / "eos.ini", "ClientId=from file\nProductId=file product\n");
    const bkwtest::ScopedVariable emptyClient("TAVX_EOS_CLIENT_ID", ""); // absent where empty cannot be set
    const bkwtest::ScopedVariable product("TAVX_EOS_PRODUCT_ID", " from env ");
    const bkwtest::ScopedVariable noSandbox("TAVX_EOS_SANDBOX_ID", std::nullopt);
    EXPECT_EQ(readEosKey("TAVX_EOS_CLIENT_ID", "ClientId", ini), "from file");
    // A value from the environment keeps its blanks, unlike one from the file.
    EXPECT_EQ(readEosKey("TAVX_EOS_PRODUCT_ID", "ProductId", ini), " from env ");
    EXPECT_EQ(readEosKey("TAVX_EOS_SANDBOX_ID", "SandboxId", ini), "");
}

TEST_F(EosIni, FoundInTheLauncherFolderFirstThenInTheGameFolder) {
    const fs::path launcher = folder_ / "launcher", game = folder_ / "game";
    fs::create_directories(launcher);
    fs::create_directories(game);
    EXPECT_EQ(findEosIniIn(launcher, game), fs::path());
    write(game / "eos.ini", "x");
    EXPECT_EQ(findEosIniIn(launcher, game), game / "eos.ini");
    // Without a game folder the search must stop at the launcher's: an empty path joined with
    // "eos.ini" would mean a file in the current folder.
    EXPECT_EQ(findEosIniIn(launcher, fs::path()), fs::path());
    fs::create_directories(launcher / "eos.ini"); // any kind of file counts
    EXPECT_EQ(findEosIniIn(launcher, game), launcher / "eos.ini");
}

} // namespace
} // namespace bkw
