#pragma once

// Operations the launcher calls that are not part of this program yet. Each does nothing visible
// until its own implementation replaces it; then its declaration moves out of this file.

#include "launcher_app.h"
#include "launcher_settings.h"
#include "mod_info.h"
#include "mods.h"
#include "settings_store.h"
#include "update_check.h"

#include <filesystem>
#include <string>
#include <vector>

namespace bkw {


} // namespace bkw
