// Gamepad navigation of the main screen in a GUI context without a window: gamepad 0 is fed
// through the window layer's snapshot seam, one snapshot per frame. Then the keyboard, whose keys
// pressed between two frames reach the GUI through the shell's key feed.

#include "gamepad.h"
#include "gamepad_feed.h"
#include "gui_backend.h"
#include "key_feed.h"
#include "launcher_utilities.h"
#include "imgui_compat.h"
#include "launcher_fonts.h"
#include "main_screen.h"
#include "theme.h"
#include "window.h"

#include "test_files.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>

namespace bkw {
namespace {

using B = GamepadButton;

// Runs the real feed and screen code on a GUI context with no window or renderer. SetUp() does by
// hand what the backend would do: it sets the display size and frame time and builds the font
// atlas. `app` lives for one test, so tabs and focus start afresh each time.
class GamepadNavigation : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The package files are looked up in the launcher folder, one per test since CTest runs
        // the tests side by side: a build script and no runner offer BUILD GAME.
        folder = std::filesystem::path(BKW_TEST_BINARY_DIR) /
                 ("launcher_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "build_game.ps1") << "# build\n";
        launcherFolderVariable = std::make_unique<bkwtest::ScopedVariable>(kLauncherFolderVariable, folder.string());
        beginGuiBackendInit();
        applyLauncherTheme(1.0f);
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard | ImGuiConfigFlags_NavEnableGamepad;
        for (int key = 0; key < ImGuiKey_COUNT; ++key)
            io.KeyMap[key] = 300 + key; // keyboard navigation wants every key mapped
        // NewFrame() needs a valid display size and a positive frame time, and no window supplies
        // them here.
        io.DisplaySize = {1280, 800};
        io.DeltaTime = 1.0f / 60;
        addLauncherFonts(app, 1.0f);
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        // Called for its side effect of building the atlas, without which NewFrame() asserts; the
        // pixels are not used.
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        // The pad state lives outside the fixture. Two empty snapshots leave both the latest one
        // and the one before it without buttons.
        advanceGamepad({}); // forget the previous test's pad
        advanceGamepad({});
    }
    void TearDown() override
    {
        ImGui::DestroyContext();
        launcherFolderVariable.reset();
        std::filesystem::remove_all(folder);
    }

    // One frame with the pad holding `buttons` and the given stick values.
    void frame(std::initializer_list<B> buttons = {}, float leftY = 0, float rightY = 0, bool connected = true)
    {
        // Starts empty each time, so a button missing from `buttons` counts as let go in this
        // frame.
        GamepadSnapshot pad;
        pad.available = connected;
        for (B b : buttons)
            pad.button(b) = true;
        pad.axis(GamepadAxis::LeftY) = leftY;
        pad.axis(GamepadAxis::RightY) = rightY;
        // The same order as in the launcher's own frame: the pad first, then the queued events,
        // then NewFrame().
        advanceGamepad(pad);
        feedGamepadNavigation(app);
        gui::applyQueuedInput();
        ImGui::NewFrame();
        drawMainScreen(app);
        ImGui::Render();
    }
    // Press, release and one frame for the GUI to act on it.
    void tap(B button)
    {
        frame({button});
        frame();
        frame();
    }

    // A window stays known to the GUI after it closes, so finding it is not enough; `Active` tells
    // whether it was drawn in the last frame.
    static bool dialogShown(const char* title)
    {
        ImGuiWindow* window = ImGui::FindWindowByName(title);
        return window && window->Active;
    }
    static ImGuiID navId() { return ImGui::GetCurrentContext()->NavId; }
    // Works out the button's ID from its label within the launcher window. The text has to match
    // mainButtonLabel() for BuildGame byte for byte, icon included, and at least one frame must
    // have created the window.
    static ImGuiID mainButtonId()
    {
        ImGuiWindow* launcher = ImGui::FindWindowByName("launcher");
        return launcher->GetID("\xef\x9b\xa3  BUILD GAME");
    }

    LauncherApp app;
    std::filesystem::path folder;
    std::unique_ptr<bkwtest::ScopedVariable> launcherFolderVariable;
};

TEST_F(GamepadNavigation, ShouldersStepThroughThePagesWithWrapAround)
{
    frame();
    EXPECT_EQ(app.currentTab, 0);
    // From page 0 the step gives (-1 + 0 + 7) % 7 = 6. The tap's two further frames give the GUI
    // time to switch, as `currentTab` follows the tab that is really open.
    tap(B::LeftTrigger1);
    EXPECT_EQ(app.currentTab, 6);
    tap(B::RightTrigger1);
    EXPECT_EQ(app.currentTab, 0);
    tap(B::RightTrigger1);
    EXPECT_EQ(app.currentTab, 1);
    // LB sets -1 and RB overwrites it with +1, so page 1 leads to 2.
    frame({B::LeftTrigger1, B::RightTrigger1}); // both: RB wins
    frame();
    frame();
    EXPECT_EQ(app.currentTab, 2);
}

TEST_F(GamepadNavigation, MainButtonHasFocusAndAActivatesIt)
{
    // The focus request is set from the start; two frames let it be carried out and cleared.
    frame();
    frame();
    EXPECT_FALSE(app.focusMainButton);
    EXPECT_EQ(navId(), mainButtonId());
    EXPECT_FALSE(ImGui::GetCurrentContext()->NavDisableHighlight); // the cursor shows
    tap(B::RightFaceDown);
    EXPECT_TRUE(dialogShown("Build the game"));
    tap(B::RightFaceRight);
    EXPECT_FALSE(dialogShown("Build the game"));
}

TEST_F(GamepadNavigation, StartPressesTheMainButtonAndBClosesTheDialog)
{
    // One frame makes the pad known before START goes down.
    frame();
    tap(B::MiddleRight);
    EXPECT_TRUE(dialogShown("Build the game"));
    frame(); // stays open without input
    EXPECT_TRUE(dialogShown("Build the game"));
    tap(B::RightFaceRight);
    EXPECT_FALSE(dialogShown("Build the game"));
}

TEST_F(GamepadNavigation, DpadMovesTheNavigationCursor)
{
    frame();
    frame();
    const ImGuiID button = mainButtonId();
    ASSERT_EQ(navId(), button);
    tap(B::LeftFaceUp);
    // Which item lies above the button depends on the page, so the test asks only that the cursor
    // moved to some item and that Down brings it back.
    EXPECT_NE(navId(), button);
    EXPECT_NE(navId(), 0u);
    tap(B::LeftFaceDown);
    EXPECT_EQ(navId(), button);
}

TEST_F(GamepadNavigation, SticksGiveAnalogValuesOutsideTheDeadZone)
{
    struct StickCase {
        float value;
        float up, down, scroll;
    };
    // 0.2 lies inside the dead zone of 0.25 on either side and gives nothing. At -0.8 the stick's
    // up direction gets the positive amount 0.8, while `scroll` keeps the sign.
    const StickCase cases[] = {{0.2f, 0, 0, 0}, {-0.2f, 0, 0, 0}, {-0.8f, 0.8f, 0, -0.8f}, {0.6f, 0, 0.6f, 0.6f}};
    ImGuiIO& io = ImGui::GetIO();
    for (const StickCase& c : cases) {
        GamepadSnapshot pad;
        pad.available = true;
        pad.axis(GamepadAxis::LeftY) = c.value;
        pad.axis(GamepadAxis::RightY) = c.value;
        advanceGamepad(pad);
        feedGamepadNavigation(app);
        // No GUI frame runs in this loop, so the values of the case before are wiped by hand. This
        // can follow the feed because its events stay queued until applyQueuedInput().
        io.NavInputs[ImGuiNavInput_LStickUp] = io.NavInputs[ImGuiNavInput_LStickDown] = 0;
        gui::applyQueuedInput();
        EXPECT_FLOAT_EQ(io.NavInputs[ImGuiNavInput_LStickUp], c.up) << c.value;
        EXPECT_FLOAT_EQ(io.NavInputs[ImGuiNavInput_LStickDown], c.down) << c.value;
        EXPECT_FLOAT_EQ(app.scroll, c.scroll) << c.value;
    }
}

TEST_F(GamepadNavigation, WithoutAGamepadStartAndTheFocusRequestDoNothing)
{
    frame({}, 0, 0, false);
    // START is held in the snapshot but the pad is marked absent, so the feed returns before it
    // reads the button.
    frame({B::MiddleRight}, 0, 0, false);
    frame({}, 0, 0, false);
    frame({}, 0, 0, false);
    EXPECT_FALSE(app.gamepadPresent);
    EXPECT_FALSE(app.playPressed);
    // The request is kept, not dropped, so it is still there if a pad appears later.
    EXPECT_TRUE(app.focusMainButton);
    EXPECT_TRUE(ImGui::GetCurrentContext()->NavDisableHighlight); // no navigation cursor shown
    EXPECT_FALSE(dialogShown("Build the game"));
}

// The package is built (the runner is there), so the main button offers PLAY; no gamepad.
class KeyboardNavigation : public GamepadNavigation {
protected:
    void SetUp() override
    {
        GamepadNavigation::SetUp();
        std::ofstream(folder / "Velmarsh.exe") << "runner";
    }
    // Each key pressed and released between two frames, then frames for the GUI to act on it.
    void keys(std::initializer_list<int> pressed)
    {
        for (int key : pressed) {
            feedKeys({{key, true}, {key, false}});
            for (int i = 0; i < 3; ++i)
                frame({}, 0, 0, false);
        }
    }
    static ImGuiID playButtonId()
    {
        return ImGui::FindWindowByName("launcher")->GetID("\xef\x81\x8b  PLAY");
    }
};

TEST_F(KeyboardNavigation, ReturnAndKeypadEnterPressPlay)
{
    frame({}, 0, 0, false);
    keys({KeyDown, KeyDown, KeyDown, KeyDown, KeyDown, KeyDown, KeyDown, KeyDown, KeyDown, KeyDown});
    ASSERT_EQ(navId(), playButtonId());
    for (int key : {KeyEnter, KeyKeypadEnter}) {
        app.status.clear();
        app.statusIsError = false;
        keys({key});
        // Play refuses to start without the game files: it was pressed.
        EXPECT_EQ(app.status, "Game files not found: choose SLES_912.07 under Advanced.") << key;
        EXPECT_TRUE(app.statusIsError) << key;
    }
}

TEST_F(KeyboardNavigation, ReturnKeypadEnterAndSpacePressTheResolutionButtons)
{
    frame({}, 0, 0, false);
    ASSERT_EQ(app.settings.scale, 3);
    keys({KeyDown, KeyLeft, KeyLeft}); // into the page, and left to the first button: Auto
    struct StepCase {
        int key;
        int scale; // of the button one to the right
    };
    for (const StepCase c : {StepCase{KeyEnter, 1}, StepCase{KeyKeypadEnter, 2}, StepCase{KeySpace, 3}}) {
        keys({KeyRight, c.key});
        EXPECT_EQ(app.settings.scale, c.scale) << c.key;
    }
    EXPECT_EQ(app.status, ""); // Play was not pressed on the way
}

} // namespace
} // namespace bkw
