#pragma once

// The pointer's moves and the mouse buttons, queued as the window reports them and handed to the
// GUI library over as many frames as it needs to see each one. A button changes only in a frame
// whose previous frame already had the pointer where the button changed, and at most once per
// frame: a widget reacts to a press only when it was hovered in the frame before (tabs hold to
// that), so a move and a press that arrive between the same two frames, as they do while frames
// come slowly, would otherwise lose the press.

namespace bkw::gui {

// Positions in the window's coordinates; where the pointer left the window.
void addMousePositionEvent(float x, float y);
void addMouseLeftEvent();
void addMouseButtonEvent(int button, bool down);
// Sets the pointer position and the buttons of this frame from the queue; call after the
// backend's new frame (which sets them from the window's state of now) and before
// ImGui::NewFrame. Until the window reports a move, the backend's position stands.
void applyQueuedMouse();
// Forgets queued events and the buttons held (a new context starts clean).
void resetQueuedMouse();

} // namespace bkw::gui
