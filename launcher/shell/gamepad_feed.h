#pragma once

#include "launcher_app.h"

namespace bkw {

// Once per frame, after the backend's input and before the GUI frame: gamepad 0 into the GUI's
// navigation, and LB/RB, START and the right stick into `app`.
void feedGamepadNavigation(LauncherApp& app);

} // namespace bkw
