#pragma once

// bkw_discpick: asks for the disc image with the system's file dialog and runs bkw_setup on it in
// a console window of its own, with the folder "extracted" beside the picker as the destination.

#include <filesystem>

namespace bkw {

// The folder that holds the running picker.
std::filesystem::path exeFolder();

// The whole program: the setup tool's exit code, or 1 when no image was chosen or the tool could
// not be started.
int discPickMain();

} // namespace bkw
