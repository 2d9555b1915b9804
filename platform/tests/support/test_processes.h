#pragma once

// Running a child to its end with its output read back, for tests.

#include "process.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace bkwtest {

struct ChildRun {
    bool started = false;
    int exitCode = -2;
    std::string output;
    std::string error; // why it did not start
};

// Starts the child with its output on a pipe, reads the pipe to its end and waits.
inline ChildRun runToEnd(bkw::ProcessStart start) {
    start.output = bkw::ChildOutput::Pipe;
    ChildRun run;
    std::unique_ptr<bkw::Process> child = bkw::startProcess(start, run.error);
    if (!child) {
        return run;
    }
    run.started = true;
    bkw::PipeReader pipe = child->takeOutput();
    char buffer[4096];
    for (std::ptrdiff_t got; (got = pipe.read(buffer, sizeof buffer)) > 0;) {
        run.output.append(buffer, static_cast<size_t>(got));
    }
    run.exitCode = child->wait();
    return run;
}

} // namespace bkwtest
