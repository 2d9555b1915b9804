/*
 * Keeps the current and the previous frame's snapshot in one process-wide pair and finds presses
 * and releases by comparing them. advanceGamepad has to run exactly once per frame: a second call
 * would hide a fresh press, a missing one would report it again.
 */
#include "gamepad.h"

namespace bkw {

namespace {

struct GamepadFrames {
    GamepadSnapshot previous;
    GamepadSnapshot current;
};

GamepadFrames& frames()
{
    static GamepadFrames f;
    return f;
}

std::size_t index(GamepadButton b) { return static_cast<std::size_t>(b); }

} // namespace

void advanceGamepad(const GamepadSnapshot& now)
{
    frames().previous = frames().current;
    frames().current = now;
}

bool isGamepadAvailable() { return frames().current.available; }

bool isGamepadButtonPressed(GamepadButton button)
{
    const GamepadFrames& f = frames();
    return f.current.available && f.current.down[index(button)] && !f.previous.down[index(button)];
}

bool isGamepadButtonReleased(GamepadButton button)
{
    const GamepadFrames& f = frames();
    // A gamepad unplugged while a button is down counts as that button's release.
    return f.previous.down[index(button)] && !(f.current.available && f.current.down[index(button)]);
}

float gamepadAxis(GamepadAxis axis)
{
    const GamepadFrames& f = frames();
    return f.current.available ? f.current.axes[static_cast<std::size_t>(axis)] : 0.0f;
}

} // namespace bkw
