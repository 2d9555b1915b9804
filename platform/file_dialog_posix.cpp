#include "file_dialog.h"

#include "handler_slot.h"
#include "zenity_posix.h"

#include <algorithm>
#include <cctype>

namespace bkw {

namespace {

HandlerSlot<FileDialogResult(const FileDialogRequest&)>& slot() {
    static HandlerSlot<FileDialogResult(const FileDialogRequest&)> handlers;
    return handlers;
}

// Patterns match in any letter case, as the system's dialogs do on Windows: "*.iso" becomes
// "*.[iI][sS][oO]" for zenity, whose own matching is case-sensitive.
std::string caseBlindPattern(const std::string& pattern) {
    if (pattern == "*.*") {
        return "*";
    }
    std::string blind;
    for (char c : pattern) {
        const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        blind += lower == upper ? std::string(1, c) : std::string{'[', lower, upper, ']'};
    }
    return blind;
}

// zenity's form "NAME | PATTERN1 PATTERN2": a bar in the name would end it early.
std::string zenityFilter(const FileFilter& filter) {
    std::string text = filter.description;
    std::replace(text.begin(), text.end(), '|', '/');
    text += " |";
    for (const std::string& pattern : filter.patterns) {
        text += " " + caseBlindPattern(pattern);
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
