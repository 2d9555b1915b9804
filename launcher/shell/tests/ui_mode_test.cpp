/*
 * Checks how environment variables and the product name file decide the launcher's layout and
 * whether the machine is a Steam Deck. Both table tests work the same way: skip a row this C
 * library cannot express, fix the layout variables with a LayoutEnvironment, then call the
 * function and compare. The environment belongs to the whole process, so a row must settle all of
 * these variables, not just those it names.
 */
#include "ui_mode.h"

#include "test_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace bkw {
namespace {

// Must hold every variable that detectUiMode and isSteamDeck read. One left out would leak in from
// the session running the tests, such as its own XDG_CURRENT_DESKTOP.
const char* const layoutVariables[] = {"BRACKWEN_LAUNCHER_UI", "GAMESCOPE_WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP",
    "SteamDeck", "SteamTenfoot"};

struct EnvValue {
    const char* name;
    const char* value; // nullptr: absent
};

// Sets exactly the given layout variables for one case and removes every other one.
class LayoutEnvironment {
public:
    explicit LayoutEnvironment(const std::vector<EnvValue>& values)
    {
        // Walks the full list rather than the given values, so unnamed variables are covered too.
        // A name that is not in the list is ignored, and of two entries with the same name the
        // last wins.
        for (const char* name : layoutVariables) {
            std::optional<std::string> value;
            for (const EnvValue& v : values)
                if (v.value && std::string_view(v.name) == name)
                    value = v.value;
            variables_.push_back(std::make_unique<bkwtest::ScopedVariable>(name, value));
        }
    }

private:
    // Held by pointer, so the vector can grow without moving a ScopedVariable.
    std::vector<std::unique_ptr<bkwtest::ScopedVariable>> variables_;
};

// A case that sets a variable to an empty value, which only some C libraries keep.
bool settableHere(const std::vector<EnvValue>& values)
{
    // Absent (null) and empty are different cases here: a null value passes, and an empty one
    // depends on the C library.
    for (const EnvValue& v : values)
        if (v.value && !*v.value && !bkwtest::kEmptyVariablesHold)
            return false;
    return true;
}

struct UiModeCase {
    const char* what;
    std::vector<EnvValue> environment;
    bool couch;
    bool gamescope;
};

TEST(DetectUiMode, FollowsTheLayoutVariables)
{
    // The desktop name is compared whole, so gamescope:KDE does not match. "00" counts as set
    // because just "0" means off. A forced layout replaces both flags, even when its value is
    // empty.
    const UiModeCase cases[] = {
        {"nothing set", {}, false, false},
        {"gamescope display", {{"GAMESCOPE_WAYLAND_DISPLAY", "gamescope-0"}}, true, true},
        {"gamescope display 0", {{"GAMESCOPE_WAYLAND_DISPLAY", "0"}}, false, false},
        {"gamescope display empty", {{"GAMESCOPE_WAYLAND_DISPLAY", ""}}, false, false},
        {"desktop Gamescope", {{"XDG_CURRENT_DESKTOP", "Gamescope"}}, true, true},
        {"desktop gamescope:KDE", {{"XDG_CURRENT_DESKTOP", "gamescope:KDE"}}, false, false},
        {"desktop KDE", {{"XDG_CURRENT_DESKTOP", "KDE"}}, false, false},
        {"SteamDeck 1", {{"SteamDeck", "1"}}, true, false},
        {"SteamDeck 0", {{"SteamDeck", "0"}}, false, false},
        {"SteamDeck empty", {{"SteamDeck", ""}}, false, false},
        {"SteamDeck 00", {{"SteamDeck", "00"}}, true, false},
        {"SteamTenfoot 1", {{"SteamTenfoot", "1"}}, true, false},
        {"SteamTenfoot 0", {{"SteamTenfoot", "0"}}, false, false},
        {"forced COUCH beats gamescope", {{"BRACKWEN_LAUNCHER_UI", "COUCH"}, {"GAMESCOPE_WAYLAND_DISPLAY", "g"}}, true, false},
        {"forced GameScope", {{"BRACKWEN_LAUNCHER_UI", "GameScope"}}, true, true},
        {"forced desktop beats SteamDeck", {{"BRACKWEN_LAUNCHER_UI", "desktop"}, {"SteamDeck", "1"}}, false, false},
        {"forced empty beats gamescope desktop", {{"BRACKWEN_LAUNCHER_UI", ""}, {"XDG_CURRENT_DESKTOP", "gamescope"}}, false, false},
        {"forced 0 beats SteamTenfoot", {{"BRACKWEN_LAUNCHER_UI", "0"}, {"SteamTenfoot", "1"}}, false, false},
    };
    for (const UiModeCase& c : cases) {
        // Where an empty variable vanishes, the "forced empty" row would find nothing forced, and
        // its gamescope desktop would turn both flags on.
        if (!settableHere(c.environment))
            continue;
        // Must exist before detectUiMode runs and live until the checks are done.
        LayoutEnvironment environment(c.environment);
        LauncherApp app;
        app.couch = !c.couch; // both flags are set, never left as they were
        app.gamescope = !c.gamescope;
        detectUiMode(app);
        EXPECT_EQ(app.couch, c.couch) << c.what;
        EXPECT_EQ(app.gamescope, c.gamescope) << c.what;
    }
}

TEST(ToLower, ChangesOnlyAsciiCapitals)
{
    // The two bytes before the Z are one UTF-8 letter, a capital outside ASCII, and must come
    // through unchanged.
    EXPECT_EQ(toLower("GameScope:KDE-\xc3\x84Z"), "gamescope:kde-\xc3\x84z");
}

struct DeckCase {
    const char* what;
    const char* steamDeck; // nullptr: absent
    std::optional<std::string> productName; // file content; none: no file
    bool deck;
};

TEST(IsSteamDeck, ReadsTheVariableAndTheFirstLineOfTheProductName)
{
    const std::filesystem::path file = std::filesystem::path(BKW_TEST_BINARY_DIR) / "product_name";
    // The whole first line must match, so a trailing blank or carriage return is enough to fail.
    // An empty SteamDeck variable counts as unset and leaves the answer to the file.
    const DeckCase cases[] = {
        {"no file, no variable", nullptr, std::nullopt, false},
        {"variable 1, no file", "1", std::nullopt, true},
        {"variable 0, no file", "0", std::nullopt, false},
        {"variable empty, Jupiter", "", std::string("Jupiter\n"), true},
        {"Jupiter with line feed", nullptr, std::string("Jupiter\n"), true},
        {"Galileo without line feed", nullptr, std::string("Galileo"), true},
        {"Jupiter then more lines", nullptr, std::string("Jupiter\nsecond\n"), true},
        {"trailing blank", nullptr, std::string("Jupiter \n"), false},
        {"carriage return", nullptr, std::string("Jupiter\r\n"), false},
        {"lower case", nullptr, std::string("jupiter\n"), false},
        {"longer name", nullptr, std::string("JupiterX\n"), false},
        {"other machine", nullptr, std::string("ThinkPad X1\n"), false},
        {"empty file", nullptr, std::string(""), false},
    };
    for (const DeckCase& c : cases) {
        const std::vector<EnvValue> variables = {{"SteamDeck", c.steamDeck}};
        if (!settableHere(variables))
            continue;
        LayoutEnvironment environment(variables);
        // The file of the row before would otherwise answer for a row that has none.
        std::filesystem::remove(file);
        // Binary mode keeps the line ends as written, and the temporary stream closes at the end
        // of the statement, before isSteamDeck reads the file.
        if (c.productName)
            std::ofstream(file, std::ios::binary) << *c.productName;
        EXPECT_EQ(isSteamDeck(file), c.deck) << c.what;
    }
    // The regular file has to go first, as create_directory does not replace it.
    std::filesystem::remove(file);
    std::filesystem::create_directory(file); // opens, but cannot be read
    EXPECT_FALSE(isSteamDeck(file));
    std::filesystem::remove(file);
}

} // namespace
} // namespace bkw
