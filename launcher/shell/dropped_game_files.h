#pragma once

#include "launcher_app.h"

#include <filesystem>
#include <vector>

namespace bkw {

// Files dropped on the window: one named like the disc's game executable and holding an ELF file
// becomes the game executable; one named so but holding something else is refused as Browse
// refuses it. Others are ignored. The settings are not saved here.
void acceptDroppedFiles(LauncherApp& app, const std::vector<std::filesystem::path>& dropped);

} // namespace bkw
