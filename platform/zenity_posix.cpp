/*
 * Finds zenity, builds the options its dialogs share and runs it to its end. A caller first gets
 * the program path, then passes it with the full argument list to the run. An empty path comes
 * with a reason, and a failed start comes back as a result whose started flag is still false.
 */
#include "zenity_posix.h"

#include "environment.h"
#include "process.h"

namespace bkw {

std::filesystem::path findZenity(std::string& reason) {
    const bool display = !environmentValue("DISPLAY").value_or("").empty() ||
                         !environmentValue("WAYLAND_DISPLAY").value_or("").empty();
    // Without a display zenity exits as if the user had cancelled, so it is not asked at all.
    if (!display) {
        reason = "there is no display";
        return {};
    }
    std::filesystem::path program = findProgramOnPath("zenity");
    if (program.empty()) {
        reason = "zenity is not installed";
    }
    return program;
}

std::vector<std::string> zenityDialogOptions(const std::string& title, std::uintptr_t owner) {
    std::vector<std::string> options = {"--title=" + title};
    // An owner of 0 means no parent window, so the dialog is neither attached nor modal.
    if (owner != 0) {
        options.push_back("--attach=" + std::to_string(owner));
        options.push_back("--modal");
    }
    return options;
}

ZenityRun runZenity(const std::filesystem::path& program, std::vector<std::string> arguments, bool readOutput) {
    ProcessStart start;
    start.program = program;
    start.arguments = std::move(arguments);
    start.output = readOutput ? ChildOutput::Pipe : ChildOutput::Null;
    start.discardErrors = true; // toolkit warnings, never meant for the user
    ZenityRun run;
    std::unique_ptr<Process> process = startProcess(start, run.error);
    if (!process) {
        return run;
    }
    run.started = true;
    PipeReader pipe = process->takeOutput();
    char buffer[4096];
    // The output is drained before the wait: a child blocked on a full pipe would never exit. A
    // read error ends the loop just as the end of output does.
    for (std::ptrdiff_t got; pipe.isOpen() && (got = pipe.read(buffer, sizeof buffer)) > 0;) {
        run.output.append(buffer, static_cast<size_t>(got));
    }
    run.exitCode = process->wait();
    return run;
}

} // namespace bkw
