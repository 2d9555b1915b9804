/*
 * Holds mouse events in a function-local queue and releases as many per frame as the GUI library
 * can tell apart. The add functions only append; applyQueuedMouse takes events from the front,
 * updates the remembered position and buttons, and writes both over what the backend set.
 */
#include "mouse_queue.h"

#include <imgui.h>

#include <cfloat>
#include <deque>

namespace bkw::gui {

namespace {

struct MouseEvent {
    bool isButton;
    int button;
    bool down;
    ImVec2 position;
};

struct MouseQueue {
    std::deque<MouseEvent> events;
    bool positionKnown = false;
    ImVec2 position{-FLT_MAX, -FLT_MAX};
    bool down[ImGuiMouseButton_COUNT] = {};
};

MouseQueue& queue()
{
    static MouseQueue q;
    return q;
}

bool samePosition(ImVec2 a, ImVec2 b) { return a.x == b.x && a.y == b.y; }

} // namespace

void addMousePositionEvent(float x, float y) { queue().events.push_back({false, 0, false, {x, y}}); }

// Leaving is queued as a move to the library's "no pointer" position, so a press queued before it
// is still seen first.
void addMouseLeftEvent() { addMousePositionEvent(-FLT_MAX, -FLT_MAX); }

void addMouseButtonEvent(int button, bool down)
{
    if (button >= 0 && button < ImGuiMouseButton_COUNT)
        queue().events.push_back({true, button, down, {}});
}

void applyQueuedMouse()
{
    ImGuiIO& io = ImGui::GetIO();
    MouseQueue& q = queue();
    if (!q.positionKnown)
        q.position = io.MousePos;
    bool moved = false;
    unsigned changedButtons = 0;
    // From (5, 5), a press, moves to (50, 60) and (70, 80) and a release take three frames: the
    // press at (5, 5), both moves at once, then the release.
    while (!q.events.empty()) {
        const MouseEvent& e = q.events.front();
        if (e.isButton) {
            const unsigned bit = 1u << e.button;
            if (q.down[e.button] != e.down) {
                if (moved || (changedButtons & bit))
                    break;
                q.down[e.button] = e.down;
                changedButtons |= bit;
            }
        } else {
            q.positionKnown = true;
            if (!samePosition(q.position, e.position)) {
                // A drag starts where the button went down: the move waits for the next frame.
                if (changedButtons != 0)
                    break;
                q.position = e.position;
                moved = true;
            }
        }
        q.events.pop_front();
    }
    io.MousePos = q.position;
    for (int b = 0; b < ImGuiMouseButton_COUNT; ++b)
        io.MouseDown[b] = q.down[b];
}

void resetQueuedMouse() { queue() = MouseQueue{}; }

} // namespace bkw::gui
