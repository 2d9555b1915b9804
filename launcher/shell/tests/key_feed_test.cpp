// The keys the GUI navigates with, fed from the window's key events in a GUI context without a
// window: each press is seen as one, however many come between two frames.

#include "imgui_compat.h"
#include "key_feed.h"

#include <imgui.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace bkw {
namespace {

class KeyFeed : public ::testing::Test {
protected:
    void SetUp() override
    {
        ImGui::CreateContext();
        gui::resetQueuedInput();
        ImGuiIO& io = ImGui::GetIO();
        io.KeyMap[ImGuiKey_DownArrow] = KeyDown;
        io.KeyMap[ImGuiKey_Space] = KeySpace;
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }
    void TearDown() override { ImGui::DestroyContext(); }

    // One frame: the poll brought `events`, and the backend left each key as it was at the poll's
    // end (`down`: the keys then down). Counts the presses the GUI saw.
    void frame(const std::vector<KeyEvent>& events, const std::vector<int>& down)
    {
        ImGuiIO& io = ImGui::GetIO();
        for (int key : {KeyDown, KeySpace})
            io.KeysDown[key] = std::find(down.begin(), down.end(), key) != down.end();
        feedKeys(events);
        gui::applyQueuedInput();
        io.DisplaySize = {100, 100};
        io.DeltaTime = 1.0f / 60.0f;
        ImGui::NewFrame();
        for (int key : {KeyDown, KeySpace})
            if (ImGui::IsKeyPressed(key, false))
                ++presses[key];
        ImGui::EndFrame();
    }

    std::vector<int> presses = std::vector<int>(512);
};

TEST_F(KeyFeed, EveryPressBetweenTwoFramesIsSeenOnce)
{
    struct Case {
        const char* name;
        std::vector<std::vector<KeyEvent>> polls; // what each frame's poll brought
        std::vector<std::vector<int>> downAfter; // the keys down at each poll's end
        int downPresses, spacePresses;
    };
    const std::vector<Case> cases = {
        {"held, then released and pressed again in one slow frame",
            {{{KeyDown, true}}, {{KeyDown, false}, {KeyDown, true}}, {}, {{KeyDown, false}}, {}},
            {{KeyDown}, {KeyDown}, {KeyDown}, {}, {}}, 2, 0},
        {"two quick presses in one frame",
            {{{KeyDown, true}, {KeyDown, false}, {KeyDown, true}, {KeyDown, false}}, {}, {}, {}, {}},
            {{}, {}, {}, {}, {}}, 2, 0},
        {"a press and another key's in one frame, the first still held",
            {{{KeyDown, true}, {KeySpace, true}, {KeySpace, false}}, {}, {{KeyDown, false}}, {}},
            {{KeyDown}, {KeyDown}, {}, {}}, 1, 1},
        {"a held key's repeats are the GUI's own", {{{KeyDown, true}}, {}, {}, {{KeyDown, false}}},
            {{KeyDown}, {KeyDown}, {KeyDown}, {}}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        presses.assign(512, 0);
        for (std::size_t f = 0; f < c.polls.size(); ++f)
            frame(c.polls[f], c.downAfter[f]);
        EXPECT_EQ(presses[KeyDown], c.downPresses);
        EXPECT_EQ(presses[KeySpace], c.spacePresses);
        EXPECT_FALSE(ImGui::GetIO().KeysDown[KeyDown]);
    }
}

} // namespace
} // namespace bkw
