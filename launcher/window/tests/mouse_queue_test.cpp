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

// The library's tab bar, two tabs; which one shows, and where each lies.
struct TabBar {
    ImVec2 centre[2];
    int shown = -1;
};

TabBar drawTabBar()
{
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = {400, 200};
    io.DeltaTime = 1.0f / 60.0f;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos({0, 0});
    ImGui::SetNextWindowSize({400, 200});
    ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoDecoration);
    TabBar bar;
    if (ImGui::BeginTabBar("tabs")) {
        const char* titles[] = {"Audio", "Mods"};
        for (int i = 0; i < 2; ++i) {
            const bool open = ImGui::BeginTabItem(titles[i]);
            const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
            bar.centre[i] = {(min.x + max.x) / 2, (min.y + max.y) / 2};
            if (open) {
                bar.shown = i;
                ImGui::EndTabItem();
            }
        }
        ImGui::EndTabBar();
    }
    ImGui::End();
    ImGui::Render();
    return bar;
}

// What a late frame brings: the pointer, resting on the first tab, moved to the second, and the
// button pressed and released there. Handed to the library as it stands at the frame's start, the
// press falls in the frame where the second tab is not yet hovered, and it is lost; through the
// queue, the second tab opens.
TEST_F(MouseQueue, TabClickedInTheFrameThePointerArrivesOpensThroughTheQueueOnly)
{
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    for (const bool queued : {false, true}) {
        SCOPED_TRACE(queued ? "through the queue" : "set directly");
        ImGuiIO& io = ImGui::GetIO();
        drawTabBar(); // a new window is laid out in its second frame
        const TabBar first = drawTabBar();
        ASSERT_EQ(first.shown, 0);
        ASSERT_GT(first.centre[1].x, first.centre[0].x + 10);
        const auto frame = [&](ImVec2 position, bool down) {
            if (!queued) {
                io.MousePos = position;
                io.MouseDown[0] = down;
            } else {
                applyQueuedMouse();
            }
            return drawTabBar();
        };
        addMousePositionEvent(first.centre[0].x, first.centre[0].y);
        frame(first.centre[0], false);
        frame(first.centre[0], false); // the first tab hovered
        addMousePositionEvent(first.centre[1].x, first.centre[1].y);
        addMouseButtonEvent(0, true);
        addMouseButtonEvent(0, false);
        frame(first.centre[1], true);
        TabBar after;
        for (int f = 0; f < 4; ++f)
            after = frame(first.centre[1], false);
        EXPECT_EQ(after.shown, queued ? 1 : 0);
        ImGui::DestroyContext();
        ImGui::CreateContext();
        resetQueuedMouse();
        ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }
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
