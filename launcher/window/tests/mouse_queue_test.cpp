#include "mouse_queue.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <cfloat>

namespace bkw::gui {
namespace {

class MouseQueue : public ::testing::Test {
protected:
    void SetUp() override
    {
        ImGui::CreateContext();
        resetQueuedMouse();
    }
    void TearDown() override { ImGui::DestroyContext(); }

    // One frame: the backend's reading of the window's state of now, then the queue's.
    const ImGuiIO& frame(ImVec2 backendPosition = {-FLT_MAX, -FLT_MAX})
    {
        ImGuiIO& io = ImGui::GetIO();
        io.MousePos = backendPosition;
        for (bool& down : io.MouseDown)
            down = false;
        applyQueuedMouse();
        return io;
    }
};

// The fault this queue is for: a tab reacts to a press only when it was hovered in the frame
// before, and a slow frame brings the move onto it, the press and the release at once.
TEST_F(MouseQueue, MovePressAndReleaseInOneFrameComeOverThreeFrames)
{
    frame({10, 10});
    addMousePositionEvent(200, 40);
    addMouseButtonEvent(0, true);
    addMouseButtonEvent(0, false);
    const ImGuiIO& io = frame();
    EXPECT_EQ(io.MousePos.x, 200.0f);
    EXPECT_EQ(io.MousePos.y, 40.0f);
    EXPECT_FALSE(io.MouseDown[0]);
    EXPECT_TRUE(frame().MouseDown[0]);
    EXPECT_FALSE(frame().MouseDown[0]);
    EXPECT_EQ(frame().MousePos.x, 200.0f);
}

TEST_F(MouseQueue, DragMovesOnlyAfterTheFrameThatPressedWhereTheButtonWentDown)
{
    addMousePositionEvent(5, 5);
    frame();
    addMouseButtonEvent(1, true);
    addMousePositionEvent(50, 60);
    addMousePositionEvent(70, 80);
    addMouseButtonEvent(1, false);
    const ImGuiIO& io = frame();
    EXPECT_TRUE(io.MouseDown[1]);
    EXPECT_EQ(io.MousePos.x, 5.0f);
    frame();
    EXPECT_TRUE(io.MouseDown[1]);
    EXPECT_EQ(io.MousePos.x, 70.0f); // the moves between two button changes are one step
    EXPECT_EQ(io.MousePos.y, 80.0f);
    EXPECT_FALSE(frame().MouseDown[1]);
}

TEST_F(MouseQueue, EventsThatChangeNothingCostNoFrame)
{
    addMousePositionEvent(30, 30);
    frame();
    addMousePositionEvent(30, 30); // the pointer where it was
    addMouseButtonEvent(0, false); // a release of a button that is up
    addMouseButtonEvent(0, true);
    addMouseButtonEvent(2, true); // another button may change in the same frame
    const ImGuiIO& io = frame();
    EXPECT_TRUE(io.MouseDown[0]);
    EXPECT_TRUE(io.MouseDown[2]);
    addMouseButtonEvent(ImGuiMouseButton_COUNT, true); // a button the GUI has no slot for
    addMouseButtonEvent(-1, true);
    addMouseButtonEvent(0, false);
    EXPECT_FALSE(frame().MouseDown[0]);
}

TEST_F(MouseQueue, BackendPositionStandsUntilTheWindowReportsAMoveAndLeavingClearsIt)
{
    EXPECT_EQ(frame({12, 34}).MousePos.y, 34.0f);
    addMousePositionEvent(40, 50);
    EXPECT_EQ(frame({12, 34}).MousePos.x, 40.0f);
    EXPECT_EQ(frame({12, 34}).MousePos.x, 40.0f); // the queue's position holds from now on
    addMouseLeftEvent();
    EXPECT_FALSE(ImGui::IsMousePosValid(&frame({12, 34}).MousePos));
}

TEST_F(MouseQueue, ResetForgetsQueuedEventsAndHeldButtons)
{
    addMouseButtonEvent(0, true);
    EXPECT_TRUE(frame().MouseDown[0]);
    addMouseButtonEvent(4, true);
    resetQueuedMouse();
    const ImGuiIO& io = frame({1, 2});
    EXPECT_FALSE(io.MouseDown[0]);
    EXPECT_FALSE(io.MouseDown[4]);
    EXPECT_EQ(io.MousePos.x, 1.0f);
}

} // namespace
} // namespace bkw::gui
