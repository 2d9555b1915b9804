#pragma once

// A child process the launcher started (the build script or the runner) and the thread that
// copies the runner's output into its log.

#include "environment.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace bkw {

class Process;
struct OutputRelay;

struct ChildProcess {
    std::unique_ptr<Process> process;
    // Shared with the relay thread, which may outlive the record (see closeChild).
    std::shared_ptr<OutputRelay> relay;
    std::thread relayThread;

    ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();
};

// Starts `program` with standard input from the null device and standard output and error both
// into `outputFile`, created anew (the null device when it cannot be created). Null with `error`
// set ("Cannot start <file name>: <reason>") when the program cannot be started.
ChildProcess* startProcessToFile(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                 const std::filesystem::path& workingFolder, const EnvironmentList& environment,
                                 const std::filesystem::path& outputFile, std::string& error);

// Starts `program` with its standard output and error in one pipe that a relay thread copies
// into `logFile` (created anew once the program runs; without a log when it cannot be made) and,
// with `console`, into a console (output_console.h: this program's standard output on Linux, a console
// window of its own on Windows, freed again by closeChild). Null with `error` set when the relay
// thread or the program cannot be started; nothing runs then.
ChildProcess* startProcessWithLog(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                  const std::filesystem::path& folder, const EnvironmentList& environment,
                                  const std::filesystem::path& logFile, bool console, std::string& error);

// The relay thread's body: copies the pipe into the log and the console until every holder of the
// pipe's write end has closed it, or until it is told to stop.
void relayOutput(const std::shared_ptr<OutputRelay>& relay);

// True while the child runs; once it has ended false with `exitCode` set, as the system's
// 32-bit exit code. A death by a signal and a code that cannot be collected are never 0 (the
// platform's process layer says which codes they give). A null child gives false and leaves
// `exitCode` alone.
bool isChildRunning(ChildProcess* child, std::uint32_t& exitCode);

// The code isChildRunning gives when the child's status could not be collected.
inline constexpr std::uint32_t kUnreadableExitCode = static_cast<std::uint32_t>(-1);

// Releases an ended child. The relay gets a bounded time to copy what the child left in the
// pipe; when something the child left running still holds the pipe after that, the relay stops
// writing and is left to end on its own, so the caller never blocks on it. Null does nothing.
void closeChild(ChildProcess* child);

// Lets the launcher end while `child` still runs: the child keeps running, its relay goes on
// copying without holding up the end of the program, and the record is freed. Null does nothing.
void detachChild(ChildProcess* child);

// How long closeChild waits for the relay after the child has ended.
inline constexpr double kRelayGraceSeconds = 2.0;

// Starts the relay thread; tests replace it to see a start that fails (empty: the usual one).
using RelayThreadStarter = std::function<std::thread(std::shared_ptr<OutputRelay>)>;
void setRelayThreadStarter(RelayThreadStarter starter);

} // namespace bkw
