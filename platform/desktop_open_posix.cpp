#include "desktop_open.h"

#include "process.h"

namespace bkw {

void openWithDesktop(const std::string& target) {
    ProcessStart start;
    start.program = findProgramOnPath("xdg-open");
    if (start.program.empty() || target.empty()) {
        return;
    }
    // xdg-open refuses anything that looks like an option; "./" keeps a relative name a name.
    start.arguments = {target.front() == '-' ? "./" + target : target};
    std::string error;
    // Dropping the process at once leaves it to the background collector.
    startProcess(start, error);
}

bool startWithDesktop(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                      std::string& error) {
    ProcessStart start;
    start.program = program;
    start.arguments = arguments;
    // Not waited for: the process record collects the program's status in the background.
    return startProcess(start, error) != nullptr;
}

} // namespace bkw
