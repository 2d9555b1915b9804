// A launcher in miniature for the pipe tests: starts the runner with its output relayed into a
// log, as Play does, and then either ends at once while the runner still runs ("leave"), or
// copies the output to its own standard output as well and waits for the runner ("console").
// Its exit code says how it fared: 0 when it got through.

#include "child_process.h"
#include "environment.h"
#include "process.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

int main(int argc, char** argv) {
    if (argc != 4) {
        return 2;
    }
    const bool console = std::strcmp(argv[3], "console") == 0;
    // As the launcher does from its start.
    bkw::ignoreBrokenPipes();
    std::string error;
    bkw::ChildProcess* child = bkw::startProcessWithLog(argv[1], {}, {}, bkw::currentEnvironment(), argv[2], console, error);
    if (!child) {
        return 3;
    }
    if (!console) {
        // Gone while the runner writes on, at once, as a launcher that is killed: the record and
        // its relay die with the process, and no leak check or destructor runs behind them.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::_Exit(0);
    }
    std::uint32_t code = 0;
    while (bkw::isChildRunning(child, code)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    bkw::closeChild(child);
    return static_cast<int>(code);
}
