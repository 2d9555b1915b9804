#include "file_dialog.h"

#include "handler_slot.h"
#include "windows_text.h"

#include <windows.h>
#include <commdlg.h>

namespace bkw {

namespace {

HandlerSlot<FileDialogResult(const FileDialogRequest&)>& slot() {
    static HandlerSlot<FileDialogResult(const FileDialogRequest&)> handlers;
    return handlers;
}

// Room for the chosen path: long enough for any path the dialog hands back in one piece.
constexpr DWORD kPathBufferLength = 1040;

// The dialog's form: description and patterns (";" between them) each ended by a zero, and one
// more zero after the last pair.
std::wstring filterText(const std::vector<FileFilter>& filters) {
    std::wstring text;
    for (const FileFilter& filter : filters) {
        text += windows::toWide(filter.description);
        text += L'\0';
        std::wstring patterns;
        for (const std::string& pattern : filter.patterns) {
            patterns += (patterns.empty() ? L"" : L";") + windows::toWide(pattern);
        }
        text += patterns;
        text += L'\0';
    }
    text += L'\0';
    return text;
}

} // namespace

FileDialogResult showOpenFileDialog(const FileDialogRequest& request) {
    if (FileDialogHandler handler = slot().current()) {
        return handler(request);
    }
    const std::wstring filters = filterText(request.filters);
    const std::wstring title = windows::toWide(request.title);
    std::wstring path(kPathBufferLength, L'\0');
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = reinterpret_cast<HWND>(request.owner);
    dialog.lpstrFilter = request.filters.empty() ? nullptr : filters.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = path.data();
    dialog.nMaxFile = kPathBufferLength;
    dialog.lpstrTitle = title.c_str();
    dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR;
    if (::GetOpenFileNameW(&dialog)) {
        path.resize(wcslen(path.c_str()));
        return {FileDialogStatus::Chosen, path, {}};
    }
    // Closing the dialog leaves no extended error; anything else is the dialog failing.
    if (const DWORD failure = ::CommDlgExtendedError(); failure != 0) {
        return {FileDialogStatus::Unavailable, {},
                "No file dialog is available: the system's dialog failed with code " + std::to_string(failure)};
    }
    return {FileDialogStatus::Cancelled, {}, {}};
}

FileDialogHandler replaceFileDialogHandler(FileDialogHandler handler) {
    return slot().replace(std::move(handler));
}

} // namespace bkw
