#pragma once

// The system's dialog for choosing an existing file.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace bkw {

struct FileFilter {
    std::string description; // UTF-8, for example "Disc image (*.iso)"
    // Shell patterns such as "*.iso"; "*.*" means every file, as it does on Windows.
    std::vector<std::string> patterns;
};

struct FileDialogRequest {
    std::string title; // UTF-8
    std::vector<FileFilter> filters; // the first is selected at the start
    // The window system's id of the window the dialog belongs to; 0 for none.
    std::uintptr_t owner = 0;
};

enum class FileDialogStatus {
    Chosen,      // `path` is the file chosen
    Cancelled,   // the user closed the dialog without choosing
    Unavailable, // no dialog could be shown; `error` says why
};

struct FileDialogResult {
    FileDialogStatus status = FileDialogStatus::Unavailable;
    std::filesystem::path path;
    std::string error;
};

// Shows the dialog and returns when it is closed. Here the dialog is zenity's; without zenity
// or a display the result is Unavailable with an error beginning "No file dialog is available".
FileDialogResult showOpenFileDialog(const FileDialogRequest& request);

// Tests put a handler of their own in place of the dialog (a null handler restores the
// dialog); the previous handler is returned.
using FileDialogHandler = std::function<FileDialogResult(const FileDialogRequest&)>;
FileDialogHandler replaceFileDialogHandler(FileDialogHandler handler);

} // namespace bkw
