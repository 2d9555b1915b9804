/*
 * Shows a message through the first route that takes it. A handler in the slot replaces the box
 * entirely, so zenity is not even looked for. Otherwise zenity is found and run, and standard
 * error gets the message if any of that fails.
 */
#include "message_box.h"

#include "handler_slot.h"
#include "zenity_posix.h"

#include <cstdio>

namespace bkw {

namespace {

HandlerSlot<void(const MessageBoxRequest&)>& slot() {
    static HandlerSlot<void(const MessageBoxRequest&)> handlers;
    return handlers;
}

void writeToStandardError(const MessageBoxRequest& request) {
    const std::string line = request.title + ": " + request.text + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

} // namespace

void showMessageBox(const MessageBoxRequest& request) {
    if (MessageBoxHandler handler = slot().current()) {
        handler(request);
        return;
    }
    std::string reason;
    const std::filesystem::path zenity = findZenity(reason);
    if (zenity.empty()) {
        writeToStandardError(request);
        return;
    }
    std::vector<std::string> arguments = {request.kind == MessageKind::Warning ? "--warning" : "--info"};
    for (std::string& option : zenityDialogOptions(request.title, request.owner)) {
        arguments.push_back(std::move(option));
    }
    // Option and text form one argument, so a text that itself begins with dashes cannot be taken
    // for another option.
    arguments.push_back("--text=" + request.text);
    arguments.push_back("--no-markup");
    const ZenityRun run = runZenity(zenity, std::move(arguments), false);
    // The exit code counts only once zenity has started, hence the order of the tests.
    if (!run.started || run.exitCode != 0) {
        writeToStandardError(request);
    }
}

MessageBoxHandler replaceMessageBoxHandler(MessageBoxHandler handler) {
    return slot().replace(std::move(handler));
}

} // namespace bkw
