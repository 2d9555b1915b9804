#include "console_window.h"

#include "command_line_windows.h"
#include "environment.h"
#include "error_text.h"
#include "windows_handle.h"
#include "windows_text.h"

#include <windows.h>

namespace bkw {

namespace {

// The command processor reads the line as its own syntax and expands %NAME% even inside
// double quotes, and "%" is a legal character of file names: a path written into the line
// could be read as a variable. So the line names variables that hold the paths; the command
// processor expands each once and does not read what it put in again. Delayed expansion (of
// !NAME!) is switched off for the same reason, whatever the registry says.
constexpr const char* kProgramVariable = "BKW_CONSOLE_PROGRAM";
constexpr const char* kArgumentVariablePrefix = "BKW_CONSOLE_ARGUMENT_";

ConsoleRun failed(std::string error) {
    ConsoleRun run;
    run.error = std::move(error);
    return run;
}

} // namespace

ConsoleRun runInConsoleWindow(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                              const std::filesystem::path& workingFolder) {
    EnvironmentList environment = currentEnvironment();
    setEnvironmentEntry(environment, kProgramVariable, windows::toUtf8(program.native()));
    // Quoted, runs the program with its arguments; "|| pause" keeps the window open after a
    // failure until the player has read it.
    std::string line = "cmd.exe /v:off /c \"\"%" + std::string(kProgramVariable) + "%\"";
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Inside the command processor's quotes a quote cannot be written at all.
        if (argument.find('"') != std::string::npos) {
            return failed("an argument holds a double quote: " + argument);
        }
        // The command processor leaves the name of an unset variable in the line, and an
        // empty variable is an unset one.
        if (argument.empty()) {
            line += " \"\"";
            continue;
        }
        const std::string name = kArgumentVariablePrefix + std::to_string(i + 1);
        // The program reads backslashes before the closing quote as escapes.
        std::string value = argument;
        size_t trailing = 0;
        while (trailing < value.size() && value[value.size() - 1 - trailing] == '\\') {
            ++trailing;
        }
        value.append(trailing, '\\');
        setEnvironmentEntry(environment, name, value);
        line += " \"%" + name + "%\"";
    }
    line += " || pause\"";

    std::wstring commandLine = windows::toWide(line);
    std::wstring block = windows::environmentBlock(environment);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE,
                          CREATE_NEW_CONSOLE | CREATE_UNICODE_ENVIRONMENT, block.data(),
                          workingFolder.empty() ? nullptr : workingFolder.c_str(), &startup, &started)) {
        return failed(systemErrorText(static_cast<int>(::GetLastError())));
    }
    windows::OwnedHandle process(started.hProcess);
    windows::OwnedHandle thread(started.hThread);
    ConsoleRun run;
    run.started = true;
    DWORD code = 1;
    if (::WaitForSingleObject(process.get(), INFINITE) != WAIT_OBJECT_0 ||
        !::GetExitCodeProcess(process.get(), &code)) {
        code = 1;
    }
    run.exitCode = static_cast<int>(code);
    return run;
}

std::string executableFileName(const std::string& stem) {
    return stem + ".exe";
}

} // namespace bkw
