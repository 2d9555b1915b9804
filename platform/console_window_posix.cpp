#include "console_window.h"

#include "environment.h"
#include "private_folder.h"
#include "process.h"

#include <cstdio>
#include <fstream>
#include <system_error>

namespace bkw {
namespace {

// The terminal runs this fixed script; the status file and the command are its arguments, so no
// path is ever read as shell text. It keeps the window open after a failure.
constexpr const char* kKeepOpenScript =
    "status_file=$1; shift\n"
    "\"$@\"\n"
    "status=$?\n"
    "printf '%s\\n' \"$status\" > \"$status_file\"\n"
    "if [ \"$status\" -ne 0 ]; then\n"
    "  printf '\\nPress Enter to close this window.\\n'\n"
    "  read -r _\n"
    "fi\n"
    "exit \"$status\"\n";

// x-terminal-emulator is the terminal the system names as its default (every Debian terminal
// offers it, with the "-e program arguments..." form); xterm takes the same form.
std::filesystem::path findTerminal() {
    if (environmentValue("DISPLAY").value_or("").empty() && environmentValue("WAYLAND_DISPLAY").value_or("").empty()) {
        return {};
    }
    for (const char* name : {"x-terminal-emulator", "xterm"}) {
        if (std::filesystem::path found = findProgramOnPath(name); !found.empty()) {
            return found;
        }
    }
    return {};
}

// No window to show it in: the program's lines go to our own standard output as they come.
ConsoleRun runHere(const ProcessStart& start) {
    ConsoleRun run;
    ProcessStart relayed = start;
    relayed.output = ChildOutput::Pipe;
    std::unique_ptr<Process> process = startProcess(relayed, run.error);
    if (!process) {
        return run;
    }
    run.started = true;
    PipeReader pipe = process->takeOutput();
    char buffer[4096];
    for (std::ptrdiff_t got; pipe.isOpen() && (got = pipe.read(buffer, sizeof buffer)) > 0;) {
        std::fwrite(buffer, 1, static_cast<size_t>(got), stdout);
        std::fflush(stdout);
    }
    const int code = process->wait();
    run.exitCode = code == kUnknownExitCode ? 1 : code;
    return run;
}

int readStatusFile(const std::filesystem::path& path) {
    std::ifstream file(path);
    int code = 1;
    if (!(file >> code)) {
        return 1;
    }
    return code;
}

} // namespace

ConsoleRun runInConsoleWindow(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                              const std::filesystem::path& workingFolder) {
    ProcessStart start;
    start.program = program;
    start.arguments = arguments;
    start.workingFolder = workingFolder;

    const std::filesystem::path terminal = findTerminal();
    if (terminal.empty()) {
        return runHere(start);
    }
    ConsoleRun run;
    const std::filesystem::path folder = makePrivateFolder("bkw-console-", run.error);
    if (folder.empty()) {
        return run;
    }
    const std::filesystem::path statusFile = folder / "exit_code";

    ProcessStart window;
    window.program = terminal;
    window.arguments = {"-T", "Brackwen", "-e", "/bin/sh", "-c", kKeepOpenScript, "sh", statusFile.string(),
                        program.string()};
    window.arguments.insert(window.arguments.end(), arguments.begin(), arguments.end());
    window.workingFolder = workingFolder;
    window.output = ChildOutput::Null;
    std::unique_ptr<Process> process = startProcess(window, run.error);
    if (process) {
        run.started = true;
        process->wait();
        run.exitCode = readStatusFile(statusFile);
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return run;
}

std::string executableFileName(const std::string& stem) {
    return stem;
}

} // namespace bkw
