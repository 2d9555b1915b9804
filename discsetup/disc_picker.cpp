/*
 * Runs a file dialog, then the setup tool, then a closing message, and hands on an exit code. The
 * tool and the destination are both found from the folder of the running program, so the working
 * directory does not matter. A cancelled dialog ends quietly with 1, while one that cannot be
 * shown also leaves its error on stderr.
 */
#include "disc_picker.h"

#include "console_window.h"
#include "file_dialog.h"
#include "message_box.h"
#include "module_path.h"
#include "path_text.h"

#include <cstdio>

namespace bkw {
namespace {

void tell(MessageKind kind, const std::string& text) {
    showMessageBox({kind, "Brackwen", text, 0});
}

} // namespace

std::filesystem::path exeFolder() {
    return runningProgramPath().parent_path();
}

int discPickMain() {
    const std::filesystem::path folder = exeFolder();
    const std::filesystem::path destination = folder / "extracted";

    const FileDialogResult chosen = showOpenFileDialog(
        {"Choose your The Ambrels 2 (PS2, Europe) disc image",
         {{"Disc image (*.iso)", {"*.iso"}}, {"All files", {"*.*"}}},
         0});
    if (chosen.status != FileDialogStatus::Chosen) {
        if (chosen.status == FileDialogStatus::Unavailable) {
            std::fprintf(stderr, "%s\n", chosen.error.c_str());
        }
        return 1;
    }

    const std::filesystem::path setup = folder / executableFileName("bkw_setup");
    // Both paths go over as UTF-8, which is how the setup tool decodes its arguments.
    const ConsoleRun run = runInConsoleWindow(setup, {pathToUtf8(chosen.path), pathToUtf8(destination)}, folder);
    if (!run.started) {
        tell(MessageKind::Warning, "Cannot start " + pathToUtf8(setup));
        return 1;
    }
    // Any other outcome was shown, and kept on screen, in the setup tool's own window.
    if (run.exitCode == 0) {
        tell(MessageKind::Information, "The game files are ready. Start Brackwen from its launcher.");
    }
    return run.exitCode;
}

} // namespace bkw
