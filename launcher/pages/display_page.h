#pragma once

#include "launcher_app.h"

namespace bkw {

void drawDisplayPage(LauncherApp& app);

} // namespace bkw
