#include "child_process.h"

#include "output_console.h"
#include "path_text.h"
#include "process.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <optional>
#include <system_error>

namespace bkw {

// What the GUI thread and the relay thread share. The pipe is the relay thread's alone once
// handed over; the log is written and closed only under the mutex, so that closeChild can stop
// the writing even while the thread waits for output.
struct OutputRelay {
    std::mutex mutex;
    std::condition_variable changed;
    bool handedOver = false; // the pipe and the log are in place (or the start failed)
    bool finished = false;   // the pipe broke; nothing more comes
    bool stopped = false;    // closeChild gave up waiting: write nothing more
    PipeReader pipe;
    std::optional<std::ofstream> log;
    std::unique_ptr<OutputConsole> console; // none when not asked for or not to be had
};

namespace {

// On Windows the console is a window of its own, and closing it ends the launcher with it.
constexpr const char* kConsoleTitle = "Brackwen - console (closing this window also closes the launcher)";

std::thread startRelayThread(std::shared_ptr<OutputRelay> relay) {
    return std::thread(relayOutput, std::move(relay));
}

RelayThreadStarter& relayThreadStarter() {
    static RelayThreadStarter starter = startRelayThread;
    return starter;
}

std::string startError(const std::filesystem::path& program, const std::string& reason) {
    return "Cannot start " + pathToUtf8(program.filename()) + ": " + reason;
}

void handOver(OutputRelay& relay, PipeReader pipe, const std::filesystem::path* logFile, bool console) {
    std::lock_guard lock(relay.mutex);
    relay.pipe = std::move(pipe);
    if (logFile) {
        relay.log.emplace(*logFile, std::ios::binary | std::ios::trunc);
        if (!*relay.log) {
            relay.log.reset(); // the game runs; its output is read and dropped
        }
    }
    if (console) {
        relay.console = openOutputConsole(kConsoleTitle);
    }
    relay.handedOver = true;
    relay.changed.notify_all();
}

} // namespace

ChildProcess::ChildProcess() = default;
ChildProcess::~ChildProcess() = default;

void setRelayThreadStarter(RelayThreadStarter starter) {
    relayThreadStarter() = starter ? std::move(starter) : startRelayThread;
}

ChildProcess* startProcessToFile(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                 const std::filesystem::path& workingFolder, const EnvironmentList& environment,
                                 const std::filesystem::path& outputFile, std::string& error) {
    ProcessStart start;
    start.program = program;
    start.arguments = arguments;
    start.workingFolder = workingFolder;
    start.environment = environment;
    start.output = ChildOutput::File;
    start.outputFile = outputFile;
    std::string reason;
    std::unique_ptr<Process> process = startProcess(start, reason);
    if (!process) {
        error = startError(program, reason);
        return nullptr;
    }
    auto* child = new ChildProcess;
    child->process = std::move(process);
    return child;
}

ChildProcess* startProcessWithLog(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                  const std::filesystem::path& folder, const EnvironmentList& environment,
                                  const std::filesystem::path& logFile, bool console, std::string& error) {
    // The relay thread comes first: a runner whose output nobody reads would stop on a full pipe.
    auto relay = std::make_shared<OutputRelay>();
    std::thread relayThread;
    try {
        relayThread = relayThreadStarter()(relay);
    } catch (const std::system_error& failure) {
        error = "Cannot start the thread that saves the game's output: " + std::string(failure.what());
        return nullptr;
    }

    ProcessStart start;
    start.program = program;
    start.arguments = arguments;
    start.workingFolder = folder;
    start.environment = environment;
    start.output = ChildOutput::Pipe;
    // The game outlives a launcher that ends: its output then has no reader, and that must not
    // end it.
    start.survivesClosedOutput = true;
    std::string reason;
    std::unique_ptr<Process> process = startProcess(start, reason);
    if (!process) {
        handOver(*relay, PipeReader(), nullptr, false);
        relayThread.join();
        error = startError(program, reason);
        return nullptr;
    }
    handOver(*relay, process->takeOutput(), &logFile, console);

    auto* child = new ChildProcess;
    child->process = std::move(process);
    child->relay = std::move(relay);
    child->relayThread = std::move(relayThread);
    return child;
}

void relayOutput(const std::shared_ptr<OutputRelay>& relay) {
    {
        std::unique_lock lock(relay->mutex);
        relay->changed.wait(lock, [&] { return relay->handedOver; });
    }
    char block[8192];
    while (relay->pipe.isOpen()) {
        const std::ptrdiff_t count = relay->pipe.read(block, sizeof block);
        if (count <= 0) {
            break;
        }
        std::lock_guard lock(relay->mutex);
        if (relay->stopped) {
            break;
        }
        if (relay->log) {
            relay->log->write(block, count);
            relay->log->flush();
        }
        // A console that takes no more (its reader gone) is given up; the log goes on.
        if (relay->console && !relay->console->write(block, static_cast<size_t>(count))) {
            relay->console.reset();
        }
    }
    relay->pipe.close();
    std::lock_guard lock(relay->mutex);
    relay->finished = true;
    relay->changed.notify_all();
}

static_assert(kUnreadableExitCode == static_cast<std::uint32_t>(kUnknownExitCode));

bool isChildRunning(ChildProcess* child, std::uint32_t& exitCode) {
    if (!child) {
        return false;
    }
    int code = 0;
    if (child->process->isRunning(code)) {
        return true;
    }
    exitCode = static_cast<std::uint32_t>(code);
    return false;
}

void closeChild(ChildProcess* child) {
    if (!child) {
        return;
    }
    if (child->relayThread.joinable()) {
        OutputRelay& relay = *child->relay;
        std::unique_lock lock(relay.mutex);
        const bool finished = relay.changed.wait_for(lock, std::chrono::duration<double>(kRelayGraceSeconds),
                                                     [&] { return relay.finished; });
        if (finished) {
            lock.unlock();
            child->relayThread.join();
            relay.console.reset();
        } else {
            // Something the game left running still holds its output. Stop writing the log now;
            // the thread ends by itself at that holder's next write or exit.
            relay.stopped = true;
            relay.log.reset();
            relay.console.reset();
            lock.unlock();
            child->relayThread.detach();
        }
    }
    delete child;
}

void detachChild(ChildProcess* child) {
    if (!child) {
        return;
    }
    if (child->relayThread.joinable()) {
        child->relayThread.detach();
    }
    delete child;
}

} // namespace bkw
