#pragma once

// Gamepad 0 as the launcher sees it: one snapshot per frame, from which presses and releases are
// worked out. The window layer feeds it from GLFW; tests feed it snapshots of their own.

#include <array>
#include <cstddef>

namespace bkw {

enum class GamepadButton : int {
    LeftFaceUp,
    LeftFaceDown,
    LeftFaceLeft,
    LeftFaceRight,
    RightFaceDown, // A
    RightFaceRight, // B
    RightFaceLeft, // X
    RightFaceUp, // Y
    LeftTrigger1, // LB
    RightTrigger1, // RB
    MiddleRight, // START
    Count,
};

enum class GamepadAxis : int { LeftX, LeftY, RightX, RightY, Count };

struct GamepadSnapshot {
    bool available = false;
    std::array<bool, static_cast<std::size_t>(GamepadButton::Count)> down{};
    std::array<float, static_cast<std::size_t>(GamepadAxis::Count)> axes{};

    bool& button(GamepadButton b) { return down[static_cast<std::size_t>(b)]; }
    float& axis(GamepadAxis a) { return axes[static_cast<std::size_t>(a)]; }
};

// Starts a new frame with `now` as gamepad 0's state.
void advanceGamepad(const GamepadSnapshot& now);

bool isGamepadAvailable();
bool isGamepadButtonPressed(GamepadButton button); // went down this frame
bool isGamepadButtonReleased(GamepadButton button); // went up this frame
float gamepadAxis(GamepadAxis axis);

} // namespace bkw
