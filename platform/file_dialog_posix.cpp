#include "file_dialog.h"

#include "handler_slot.h"
#include "zenity_posix.h"

#include <algorithm>

namespace bkw {

namespace {

HandlerSlot<FileDialogResult(const FileDialogRequest&)>& slot() {
    static HandlerSlot<FileDialogResult(const FileDialogRequest&)> handlers;
    return handlers;
}

// zenity's form "NAME | PATTERN1 PATTERN2": a bar in the name would end it early.
std::string zenityFilter(const FileFilter& filter) {
    std::string text = filter.description;
    std::replace(text.begin(), text.end(), '|', '/');
    text += " |";
    for (const std::string& pattern : filter.patterns) {
        text += " " + (pattern == "*.*" ? std::string("*") : pattern);
    }
    return text;
}

FileDialogResult unavailable(const std::string& reason) {
    return {FileDialogStatus::Unavailable, {}, "No file dialog is available: " + reason};
}

} // namespace

FileDialogResult showOpenFileDialog(const FileDialogRequest& request) {
    if (FileDialogHandler handler = slot().current()) {
        return handler(request);
    }
    std::string reason;
    const std::filesystem::path zenity = findZenity(reason);
    if (zenity.empty()) {
        return unavailable(reason);
    }
    std::vector<std::string> arguments = {"--file-selection"};
    for (std::string& option : zenityDialogOptions(request.title, request.owner)) {
        arguments.push_back(std::move(option));
    }
    for (const FileFilter& filter : request.filters) {
        arguments.push_back("--file-filter=" + zenityFilter(filter));
    }
    ZenityRun run = runZenity(zenity, std::move(arguments), true);
    if (!run.started) {
        return unavailable("zenity cannot start: " + run.error);
    }
    if (run.exitCode == 1) {
        return {FileDialogStatus::Cancelled, {}, {}};
    }
    // The chosen path ends with one line feed; a name may itself hold others.
    if (!run.output.empty() && run.output.back() == '\n') {
        run.output.pop_back();
    }
    if (run.exitCode != 0 || run.output.empty()) {
        return unavailable("zenity ended with exit code " + std::to_string(run.exitCode));
    }
    return {FileDialogStatus::Chosen, run.output, {}};
}

FileDialogHandler replaceFileDialogHandler(FileDialogHandler handler) {
    return slot().replace(std::move(handler));
}

} // namespace bkw
