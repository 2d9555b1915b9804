/*
 * Turns the gamepad's current state into GUI input events and per-frame requests in `app`. The
 * D-pad, face buttons and left stick are queued for the GUI, so applyQueuedInput() has to run
 * after this and before the GUI frame. The shoulders, START and the right stick become `tabStep`,
 * `playPressed` and `scroll` instead.
 */
#include "gamepad_feed.h"

#include "gamepad.h"
#include "imgui_compat.h"

#include <cmath>

namespace bkw {

namespace {

struct GamepadRow {
    GamepadButton button;
    gui::GamepadKey key;
};

constexpr GamepadRow gamepadMap[] = {
    {GamepadButton::LeftFaceUp, gui::GamepadKey::DpadUp},
    {GamepadButton::LeftFaceDown, gui::GamepadKey::DpadDown},
    {GamepadButton::LeftFaceLeft, gui::GamepadKey::DpadLeft},
    {GamepadButton::LeftFaceRight, gui::GamepadKey::DpadRight},
    {GamepadButton::RightFaceDown, gui::GamepadKey::FaceDown},
    {GamepadButton::RightFaceRight, gui::GamepadKey::FaceRight},
    {GamepadButton::RightFaceLeft, gui::GamepadKey::FaceLeft},
    {GamepadButton::RightFaceUp, gui::GamepadKey::FaceUp},
};

constexpr float deadZone = 0.25f;

// Both directions are sent on each call, so a stick that swings across also releases the side it
// left. At -0.8, `negative` is down with 0.8 and `positive` is up with 0. Values past the dead
// zone are not rescaled: 0.3 arrives as 0.3.
void feedStickAxis(float v, gui::GamepadKey negative, gui::GamepadKey positive)
{
    gui::addGamepadAnalogEvent(negative, v < -deadZone, v < -deadZone ? -v : 0.0f);
    gui::addGamepadAnalogEvent(positive, v > deadZone, v > deadZone ? v : 0.0f);
}

} // namespace

void feedGamepadNavigation(LauncherApp& app)
{
    // Cleared before the early return, so a request from the last frame cannot act again once the
    // pad is gone.
    app.playPressed = false;
    app.tabStep = 0;
    app.scroll = 0.0f;
    app.gamepadPresent = isGamepadAvailable();
    gui::setGamepadConnected(app.gamepadPresent);
    if (!app.gamepadPresent)
        return;
    for (const GamepadRow& row : gamepadMap) {
        if (isGamepadButtonPressed(row.button))
            gui::addGamepadKeyEvent(row.key, true);
        else if (isGamepadButtonReleased(row.button))
            gui::addGamepadKeyEvent(row.key, false);
    }
    feedStickAxis(gamepadAxis(GamepadAxis::LeftX), gui::GamepadKey::LStickLeft, gui::GamepadKey::LStickRight);
    feedStickAxis(gamepadAxis(GamepadAxis::LeftY), gui::GamepadKey::LStickUp, gui::GamepadKey::LStickDown);
    if (isGamepadButtonPressed(GamepadButton::LeftTrigger1))
        app.tabStep = -1;
    // Tested second, so RB wins when both shoulders go down in one frame.
    if (isGamepadButtonPressed(GamepadButton::RightTrigger1))
        app.tabStep = +1;
    app.playPressed = isGamepadButtonPressed(GamepadButton::MiddleRight);
    const float v = gamepadAxis(GamepadAxis::RightY);
    app.scroll = std::fabs(v) > deadZone ? v : 0.0f;
}

} // namespace bkw
