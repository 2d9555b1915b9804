/*
 * Tests the input queue, the baked font sizes and Enter activation against a real GUI context. The
 * first fixture mostly calls applyQueuedInput alone and reads the library's input arrays, with no
 * frame drawn. The second draws whole frames, so that what a key does to buttons and a text field
 * shows. The queue and the font list are static and outlive a context, hence the resets in SetUp.
 */
#include "imgui_compat.h"

#include <gtest/gtest.h>

namespace bkw::gui {
namespace {

class ImGuiCompat : public ::testing::Test {
protected:
    void SetUp() override
    {
        ImGui::CreateContext();
        resetQueuedInput();
        forgetFontSizes();
        ImGuiIO& io = ImGui::GetIO();
        // addKeyEvent drops a key without a native index, so the keys used here need one; the
        // numbers only have to be distinct and within KeysDown.
        io.KeyMap[ImGuiKey_Tab] = 258;
        io.KeyMap[ImGuiKey_RightArrow] = 262;
    }
    void TearDown() override { ImGui::DestroyContext(); }
};

TEST_F(ImGuiCompat, KeyPressedAndReleasedBetweenFramesIsHeldForOneFrame)
{
    ImGuiIO& io = ImGui::GetIO();
    addKeyEvent(ImGuiKey_Tab, true);
    addKeyEvent(ImGuiKey_Tab, false);
    addKeyEvent(ImGuiKey_RightArrow, true); // queued behind Tab's release: order is kept
    applyQueuedInput();
    EXPECT_TRUE(io.KeysDown[258]);
    EXPECT_FALSE(io.KeysDown[262]);
    // Queued while the press of the same key still waits, so the next call applies Tab's release
    // and this key's press, and the call after it this release.
    addKeyEvent(ImGuiKey_RightArrow, false);
    applyQueuedInput();
    EXPECT_FALSE(io.KeysDown[258]);
    EXPECT_TRUE(io.KeysDown[262]);
    applyQueuedInput();
    EXPECT_FALSE(io.KeysDown[262]);
    applyQueuedInput();
    EXPECT_FALSE(io.KeysDown[258]);
}

TEST_F(ImGuiCompat, GamepadKeysStayHeldAndCarryAnalogValues)
{
    ImGuiIO& io = ImGui::GetIO();
    setGamepadConnected(true);
    addGamepadKeyEvent(GamepadKey::FaceDown, true);
    addGamepadAnalogEvent(GamepadKey::LStickUp, true, 0.8f);
    applyQueuedInput();
    EXPECT_TRUE(io.BackendFlags & ImGuiBackendFlags_HasGamepad);
    EXPECT_FLOAT_EQ(io.NavInputs[ImGuiNavInput_Activate], 1.0f);
    EXPECT_FLOAT_EQ(io.NavInputs[ImGuiNavInput_LStickUp], 0.8f);
    io.NavInputs[ImGuiNavInput_Activate] = 0; // the library clears them every frame
    io.NavInputs[ImGuiNavInput_LStickUp] = 0;
    // The value passed with a release is ignored: the queue stores 0, not 0.8.
    addGamepadAnalogEvent(GamepadKey::LStickUp, false, 0.8f);
    applyQueuedInput();
    EXPECT_FLOAT_EQ(io.NavInputs[ImGuiNavInput_Activate], 1.0f); // still held
    EXPECT_FLOAT_EQ(io.NavInputs[ImGuiNavInput_LStickUp], 0.0f);
    addGamepadKeyEvent(GamepadKey::FaceRight, true);
    addGamepadKeyEvent(GamepadKey::FaceRight, false);
    // Cleared by hand because no NewFrame runs here, and applyQueuedInput keeps the larger of the
    // old value and the queue's, so a stale 1 would hide the result.
    io.NavInputs[ImGuiNavInput_Cancel] = 0;
    applyQueuedInput();
    EXPECT_FLOAT_EQ(io.NavInputs[ImGuiNavInput_Cancel], 1.0f);
    io.NavInputs[ImGuiNavInput_Cancel] = 0;
    applyQueuedInput();
    EXPECT_FLOAT_EQ(io.NavInputs[ImGuiNavInput_Cancel], 0.0f);
    setGamepadConnected(false);
    applyQueuedInput();
    EXPECT_FALSE(io.BackendFlags & ImGuiBackendFlags_HasGamepad);
}

TEST_F(ImGuiCompat, PushFontPicksTheSizeBakedForTheFamily)
{
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    ImFontConfig config;
    config.SizePixels = 17;
    ImFont* text = atlas.AddFontDefault(&config);
    config.SizePixels = 34;
    ImFont* large = atlas.AddFontDefault(&config);
    atlas.Build();
    registerFontSize(text, 17, text);
    // The lookup goes by the registered base size, 1.9 * 17 = 32.3, to within 0.01, and not by the
    // 34 pixels this font is baked at.
    registerFontSize(text, 1.9f * 17, large);
    ImGui::GetIO().DisplaySize = {100, 100};
    ImGui::NewFrame();
    pushFont(text, 1.9f * 17);
    EXPECT_EQ(ImGui::GetFont(), large);
    popFont();
    pushFont(text, 20); // not baked: the family's own size
    EXPECT_EQ(ImGui::GetFont(), text);
    popFont();
    ImGui::EndFrame();
}

// A window with a button, a text field and a second button under keyboard navigation, drawn one
// frame at a time; keys reach the library only through the queue.
class EnterActivation : public ::testing::Test {
protected:
    // The item that takes the navigation focus in a frame; None leaves the focus where it is.
    enum class Focus { None, Play, Field };

    void SetUp() override
    {
        ImGui::CreateContext();
        resetQueuedInput();
        ImGuiIO& io = ImGui::GetIO();
        // Keeps the library from reading or writing a settings file, which could carry window
        // state from one run to the next.
        io.IniFilename = nullptr;
        io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
        // Gives every key its own native index, so that none is dropped by the queue or mistaken
        // for another.
        for (int key = 0; key < ImGuiKey_COUNT; ++key)
            io.KeyMap[key] = 300 + key;
        io.DisplaySize = {400, 300};
        io.DeltaTime = 1.0f / 60;
        io.Fonts->AddFontDefault();
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        // Called for its side effect: it builds the atlas, which NewFrame requires. The pixels
        // themselves are not used.
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }
    void TearDown() override { ImGui::DestroyContext(); }

    // The queue has to be applied before NewFrame, which turns the key state into navigation.
    // Focus and active state are read from the last item drawn, so those calls must directly
    // follow their widget.
    void frame(Focus focus = Focus::None)
    {
        applyQueuedInput();
        ImGui::NewFrame();
        ImGui::Begin("window");
        // Adds 1 for each frame in which the button reports a press, so a held key that activated
        // it repeatedly would show as a count above 1.
        playPresses += ImGui::Button("Play");
        if (focus == Focus::Play)
            focusLastItemWithNavCursor();
        ImGui::InputText("##code", code, sizeof code);
        editing = ImGui::IsItemActive();
        if (focus == Focus::Field)
            focusLastItemWithNavCursor();
        otherPresses += ImGui::Button("Other");
        ImGui::End();
        ImGui::Render();
    }
    // Down for `frames` frames, then up, and two frames for the library to act on it.
    void press(ImGuiKey key, int frames)
    {
        // The first frame of the loop takes the press, so `frames` must be at least 1; with 0 the
        // release would still be waiting behind the press after the first frame below.
        addKeyEvent(key, true);
        for (int i = 0; i < frames; ++i)
            frame();
        addKeyEvent(key, false);
        frame();
        frame();
    }

    int playPresses = 0;
    int otherPresses = 0;
    bool editing = false;
    char code[16] = "";
};

struct PressCase {
    ImGuiKey key;
    int frames;
};

TEST_F(EnterActivation, ReturnKeypadEnterAndSpacePressTheFocusedButtonOnce)
{
    // One frame is a tap; 30 frames, half a second at the fixture's 1/60 step, show that holding
    // the key does not press again.
    const PressCase cases[] = {{ImGuiKey_Enter, 1}, {ImGuiKey_Enter, 30}, {ImGuiKey_KeyPadEnter, 1},
        {ImGuiKey_KeyPadEnter, 30}, {ImGuiKey_Space, 1}};
    // The first frame creates the window and its items, the second moves the focus to Play, and
    // the third lets it settle before any key arrives.
    frame();
    frame(Focus::Play);
    frame();
    for (const PressCase& c : cases) {
        playPresses = otherPresses = 0;
        press(c.key, c.frames);
        EXPECT_EQ(playPresses, 1) << c.key << " held " << c.frames;
        EXPECT_EQ(otherPresses, 0) << c.key;
        EXPECT_FALSE(editing) << c.key;
    }
}

TEST_F(EnterActivation, ATextFieldStartsAndEndsItsEditingWithEitherEnterAndKeepsIt)
{
    frame();
    frame(Focus::Field);
    frame();
    const char* const typed[] = {"ab", "cd"};
    const ImGuiKey keys[] = {ImGuiKey_Enter, ImGuiKey_KeyPadEnter};
    for (int round = 0; round < 2; ++round) {
        press(keys[round], 3);
        ASSERT_TRUE(editing) << keys[round] << " did not start the editing";
        for (const char* c = typed[round]; *c; ++c) {
            // Goes straight to the library, past the queue; no key change is pending here, so
            // there is nothing the character would have to wait for.
            ImGui::GetIO().AddInputCharacter(static_cast<unsigned>(*c));
            frame();
        }
        // Held on over many frames, the key that ends the editing does not start it again.
        addKeyEvent(keys[round], true);
        // The press began during editing, so enterActivates stays false until the key is released
        // and pressed anew; without that, the second frame would open the field again.
        for (int i = 0; i < 30; ++i) {
            frame();
            EXPECT_FALSE(editing) << keys[round] << " frame " << i;
        }
        addKeyEvent(keys[round], false);
        frame();
        frame();
        EXPECT_FALSE(editing);
        // In the second round "cd" therefore replaces "ab" instead of being added to it.
        EXPECT_STREQ(code, typed[round]); // the editing began with the whole text selected
    }
    EXPECT_EQ(playPresses, 0);
    EXPECT_EQ(otherPresses, 0);
}

// Return and the letters typed after it arrive in one slow frame: Return opens the field first,
// and the letters reach it in the frames after.
TEST_F(EnterActivation, LettersTypedRightAfterReturnReachTheFieldItOpens)
{
    frame();
    frame(Focus::Field);
    frame();
    addKeyEvent(ImGuiKey_Enter, true);
    for (const char c : {'w', 'x'})
        addCharacterEvent(static_cast<unsigned char>(c));
    addKeyEvent(ImGuiKey_Enter, false);
    // Frame one takes only Return's press, as 'w' may not follow a key change in the same frame.
    // Frame two takes 'w', 'x' and then the release. The other two leave the library time to
    // finish.
    for (int i = 0; i < 4; ++i)
        frame();
    EXPECT_TRUE(editing);
    EXPECT_STREQ(code, "wx");
    EXPECT_EQ(playPresses, 0);
}

} // namespace
} // namespace bkw::gui
