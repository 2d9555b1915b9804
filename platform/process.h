#pragma once

// Child processes. A child is started from an argument list (never through a shell), from
// exactly the program file given, and receives only the descriptors named here: its standard
// input is the null device, its standard output and error go where the start says, and every
// other descriptor of this program stays behind. This program never stops a child it started.

#include "environment.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bkw {

// Where a child's standard output goes (and its standard error, unless that is discarded).
enum class ChildOutput {
    Null, // the null device
    File, // `outputFile`, created anew; the null device when it cannot be created
    Pipe, // a pipe whose read end the parent takes from the Process
};

struct ProcessStart {
    std::filesystem::path program; // this file runs; no search path is consulted
    std::vector<std::string> arguments; // after the program path, which the child sees first
    std::filesystem::path workingFolder; // empty: this program's current folder
    std::optional<EnvironmentList> environment; // none: this program's own environment
    ChildOutput output = ChildOutput::Null;
    std::filesystem::path outputFile;
    bool discardErrors = false; // standard error to the null device instead of with the output
    // The child's writes into a pipe whose reader has gone fail instead of ending it, as they do
    // on Windows: on Linux it starts with the broken-pipe signal ignored (which its own children
    // inherit), and so does this program from then on (see ignoreBrokenPipes).
    bool survivesClosedOutput = false;
};

// From now on a write of this program into a pipe whose reader has gone fails (EPIPE) instead
// of ending the program. Nothing to do on Windows, where such writes only fail.
void ignoreBrokenPipes();

// A child killed by a signal reports this plus the signal's number as its exit code (9, the kill
// signal, gives 137), as shells report it; no normal exit code reaches 128 on Linux other than
// by a child choosing it. Windows has no signals: there the exit code is the system's 32-bit
// value held in the int's bits, so a crash reports its exception code (0xC0000005, an access
// violation, reads back as static_cast<std::uint32_t>(code) == 0xC0000005) and a child ended
// from outside reports whatever code it was ended with.
inline constexpr int kSignalExitBase = 128;
// The exit code reported when the child's status could not be collected (on Linux, something
// else in this program collected it first; on Windows, the system would not tell). Never 0, so
// it cannot pass for success; on Windows a child may also end with this code (0xFFFFFFFF) itself.
inline constexpr int kUnknownExitCode = -1;

// The parent's end of a child's output pipe. It closes itself when destroyed.
class PipeReader {
public:
    PipeReader() = default;
    explicit PipeReader(std::intptr_t handle) : handle_(handle) {}
    PipeReader(PipeReader&& other) noexcept;
    PipeReader& operator=(PipeReader&& other) noexcept;
    PipeReader(const PipeReader&) = delete;
    PipeReader& operator=(const PipeReader&) = delete;
    ~PipeReader();

    bool isOpen() const { return handle_ != -1; }
    // Waits for output and reads up to `size` bytes: the count read, 0 once every holder of the
    // write end has closed it (the child and whatever inherited its output), -1 on an error.
    std::ptrdiff_t read(void* buffer, std::size_t size);
    void close();

private:
    std::intptr_t handle_ = -1;
};

// One started child. Its status is collected exactly once and kept, so asking again never
// changes the answer. Used by one thread at a time; the pipe, once taken, by any one thread.
class Process {
public:
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    // A child that has not been collected is left running and collected in the background when
    // it ends, so it never lingers as a zombie.
    ~Process();

    long id() const { return id_; }
    // Without waiting: true while the child runs; once it has ended, false with `exitCode` set.
    bool isRunning(int& exitCode);
    // Waits until the child ends and gives its exit code.
    int wait();
    // The read end of the output pipe (ChildOutput::Pipe); a closed reader otherwise or when
    // taken before.
    PipeReader takeOutput() { return std::move(output_); }

private:
    Process(long id, std::intptr_t handle) : id_(id), handle_(handle) {}
    friend std::unique_ptr<Process> startProcess(const ProcessStart& start, std::string& error);

    long id_;
    // What the system waits on: the process handle on Windows, the id itself on Linux.
    std::intptr_t handle_;
    bool collected_ = false;
    int exitCode_ = kUnknownExitCode;
    PipeReader output_;
};

// Starts a child; null with `error` set to the system's error text (error_text.h) of the
// failure: the program missing or not executable, the working folder missing, no resources.
std::unique_ptr<Process> startProcess(const ProcessStart& start, std::string& error);

// The executable file `name` in the folders of this program's PATH (the system's default
// folders when PATH is not set), or empty when there is none. A name with a folder separator
// is taken as it stands when it is executable. On Windows a name is also tried with each
// extension of PATHEXT, as the command processor does, except those of command scripts: a
// script would run through the command processor, which does not read arguments the way
// startProcess writes them.
std::filesystem::path findProgramOnPath(std::string_view name);

} // namespace bkw
