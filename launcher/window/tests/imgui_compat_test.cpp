/*
 * Checks the input queue and the font lookup on a bare ImGui context, without a window or
 * backends. The input tests play the frames themselves: they queue events, call applyQueuedInput
 * and read the io arrays. SetUp clears the queue and the baked sizes because they outlive the
 * previous test's context.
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
        // No backend fills KeyMap here; without these two entries addKeyEvent would drop the
        // events.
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
    // Right's press is still waiting, so this release lines up behind it and takes a third call to
    // arrive.
    addKeyEvent(ImGuiKey_RightArrow, false);
    applyQueuedInput();
    EXPECT_FALSE(io.KeysDown[258]);
    EXPECT_TRUE(io.KeysDown[262]);
    applyQueuedInput();
    EXPECT_FALSE(io.KeysDown[262]);
    // An empty queue leaves KeysDown as it was.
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
    // The 0.8 given with the release must not get through.
    addGamepadAnalogEvent(GamepadKey::LStickUp, false, 0.8f);
    applyQueuedInput();
    EXPECT_FLOAT_EQ(io.NavInputs[ImGuiNavInput_Activate], 1.0f); // still held
    EXPECT_FLOAT_EQ(io.NavInputs[ImGuiNavInput_LStickUp], 0.0f);
    addGamepadKeyEvent(GamepadKey::FaceRight, true);
    addGamepadKeyEvent(GamepadKey::FaceRight, false);
    // Cleared by hand as the library would do; the larger value wins, so a leftover 1 would hide
    // the result.
    io.NavInputs[ImGuiNavInput_Cancel] = 0;
    applyQueuedInput();
    EXPECT_FLOAT_EQ(io.NavInputs[ImGuiNavInput_Cancel], 1.0f);
    io.NavInputs[ImGuiNavInput_Cancel] = 0;
    applyQueuedInput();
    EXPECT_FLOAT_EQ(io.NavInputs[ImGuiNavInput_Cancel], 0.0f);
    // The connection is a plain flag, not a queued event, so the next call applies it at once.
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
    // NewFrame needs a built atlas, and no renderer backend is there to build it.
    atlas.Build();
    registerFontSize(text, 17, text);
    // The lookup goes by the registered size, 1.9 * 17 = 32.3, not by the 34 pixels the font is
    // baked at.
    registerFontSize(text, 1.9f * 17, large);
    // DisplaySize starts out negative, which NewFrame asserts against.
    ImGui::GetIO().DisplaySize = {100, 100};
    ImGui::NewFrame();
    pushFont(text, 1.9f * 17);
    EXPECT_EQ(ImGui::GetFont(), large);
    popFont();
    // 20 is more than 0.01 away from both 17 and 32.3.
    pushFont(text, 20); // not baked: the family's own size
    EXPECT_EQ(ImGui::GetFont(), text);
    popFont();
    ImGui::EndFrame();
}

} // namespace
} // namespace bkw::gui
