#include "game_files.h"

#include "file_dialog.h"
#include "launcher_utilities.h"

namespace bkw {

std::filesystem::path chooseGameExecutable(const std::string& title) {
    FileDialogRequest request;
    request.title = title;
    request.owner = messageOwnerWindow();
    // Disc executables have no extension to filter on, so every file is offered.
    request.filters = {{"PS2 game executable (SLES_*, SLUS_*, ...)", {"*.*"}}};
    const FileDialogResult result = showOpenFileDialog(request);
    return result.status == FileDialogStatus::Chosen ? result.path : std::filesystem::path();
}

} // namespace bkw
