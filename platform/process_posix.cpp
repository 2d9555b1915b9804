#include "process.h"

#include "error_text.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace bkw {

namespace {

// An owned descriptor.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    // Swapping leaves the old descriptor in the temporary on the right, whose destructor closes
    // it.
    Descriptor& operator=(Descriptor&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    explicit operator bool() const { return fd_ >= 0; }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_ = -1;
};

// When this program runs with one of its standard descriptors closed, a new descriptor lands on
// that number and the child's redirections would overwrite one another; so every descriptor
// handed to a child is kept above them.
int keepAboveStandard(int fd) {
    if (fd < 0 || fd > STDERR_FILENO) {
        return fd;
    }
    // Picks the lowest free number from 3 up, so descriptor 1 becomes 3 when 3 is free. The low
    // number is closed afterwards even if this fails.
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    const int saved = errno;
    ::close(fd);
    // close may change errno, which callers read when the result is -1.
    errno = saved;
    return moved;
}

int openForChild(const char* path, int flags) {
    int fd;
    do {
        // Close-on-exec keeps this descriptor out of children that other threads start meanwhile.
        // The mode counts only with O_CREAT and is reduced by the umask.
        fd = ::open(path, flags | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return keepAboveStandard(fd);
}

// An exit with 3 gives 3; an end by SIGTERM (15) gives 128 + 15 = 143.
int exitCodeOf(int status) {
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    if (WIFSIGNALED(status)) {
        return kSignalExitBase + WTERMSIG(status);
    }
    return kUnknownExitCode;
}

// The spawn attributes and file actions, released on every way out.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    int status = 0;

    SpawnSetup() {
        status = ::posix_spawn_file_actions_init(&actions);
        if (status == 0) {
            status = ::posix_spawnattr_init(&attributes);
        }
    }
    ~SpawnSetup() {
        ::posix_spawnattr_destroy(&attributes);
        ::posix_spawn_file_actions_destroy(&actions);
    }
    // The posix_spawn functions return their error number instead of setting errno. The first
    // failure is kept, so startProcess can check status once after all the steps.
    void add(int result) {
        if (status == 0) {
            status = result;
        }
    }
};

} // namespace

std::ptrdiff_t PipeReader::read(void* buffer, std::size_t size) {
    if (handle_ == -1) {
        return -1;
    }
    ssize_t got;
    do {
        got = ::read(static_cast<int>(handle_), buffer, size);
    } while (got < 0 && errno == EINTR);
    return got;
}

void PipeReader::close() {
    if (handle_ != -1) {
        ::close(static_cast<int>(handle_));
        // Marks the reader closed, so that the destructor cannot close a number the system has
        // since given to something else.
        handle_ = -1;
    }
}

Process::~Process() {
    if (collected_) {
        return;
    }
    try {
        // The thread takes the id by value because it can outlive this object.
        std::thread([id = static_cast<pid_t>(handle_)] {
            int status = 0;
            while (::waitpid(id, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (...) {
        // Without a thread the child is collected by nobody; it stays a zombie until this
        // program ends, which is harmless beside failing here.
    }
}

bool Process::isRunning(int& exitCode) {
    if (!collected_) {
        int status = 0;
        pid_t got;
        do {
            // The result is 0 while the child runs and its id once it has ended. An error other
            // than EINTR, such as no child of that id, is final as well and gives
            // kUnknownExitCode.
            got = ::waitpid(static_cast<pid_t>(handle_), &status, WNOHANG);
        } while (got < 0 && errno == EINTR);
        if (got == 0) {
            return true;
        }
        collected_ = true;
        exitCode_ = got > 0 ? exitCodeOf(status) : kUnknownExitCode;
    }
    exitCode = exitCode_;
    return false;
}

int Process::wait() {
    if (!collected_) {
        int status = 0;
        pid_t got;
        do {
            got = ::waitpid(static_cast<pid_t>(handle_), &status, 0);
        } while (got < 0 && errno == EINTR);
        collected_ = true;
        exitCode_ = got > 0 ? exitCodeOf(status) : kUnknownExitCode;
    }
    return exitCode_;
}

std::unique_ptr<Process> startProcess(const ProcessStart& start, std::string& error) {
    error.clear();
    // A relative program path means the same file as it does here, whatever the child's folder.
    std::error_code ignored;
    const std::filesystem::path program =
        start.program.empty() ? start.program : std::filesystem::absolute(start.program, ignored);

    Descriptor input(openForChild("/dev/null", O_RDONLY));
    if (!input) {
        error = systemErrorText(errno);
        return nullptr;
    }
    Descriptor output;
    Descriptor pipeRead;
    switch (start.output) {
    case ChildOutput::Null:
        output = Descriptor(openForChild("/dev/null", O_WRONLY));
        break;
    case ChildOutput::File:
        // Without waiting: a FIFO at the path that nobody reads would hold this program up.
        output = Descriptor(openForChild(start.outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK));
        if (output) {
            ::fcntl(output.get(), F_SETFL, ::fcntl(output.get(), F_GETFL) & ~O_NONBLOCK);
        } else {
            output = Descriptor(openForChild("/dev/null", O_WRONLY));
        }
        break;
    case ChildOutput::Pipe: {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) {
            error = systemErrorText(errno);
            return nullptr;
        }
        Descriptor readEnd(ends[0]);
        Descriptor writeEnd(ends[1]);
        pipeRead = Descriptor(keepAboveStandard(readEnd.release()));
        output = Descriptor(keepAboveStandard(writeEnd.release()));
        if (!pipeRead) {
            error = systemErrorText(errno);
            return nullptr;
        }
        break;
    }
    }
    if (!output) {
        error = systemErrorText(errno);
        return nullptr;
    }
    Descriptor discarded;
    if (start.discardErrors) {
        discarded = Descriptor(openForChild("/dev/null", O_WRONLY));
        if (!discarded) {
            error = systemErrorText(errno);
            return nullptr;
        }
    }

    SpawnSetup setup;
    setup.add(::posix_spawn_file_actions_adddup2(&setup.actions, input.get(), STDIN_FILENO));
    setup.add(::posix_spawn_file_actions_adddup2(&setup.actions, output.get(), STDOUT_FILENO));
    setup.add(::posix_spawn_file_actions_adddup2(&setup.actions, discarded ? discarded.get() : output.get(),
                                                 STDERR_FILENO));
    if (!start.workingFolder.empty()) {
        setup.add(::posix_spawn_file_actions_addchdir_np(&setup.actions, start.workingFolder.c_str()));
    }
    // Descriptors opened elsewhere in this program without close-on-exec stay behind too.
    setup.add(::posix_spawn_file_actions_addclosefrom_np(&setup.actions, STDERR_FILENO + 1));
    // Signals this program blocks or ignores are its own business, not the child's.
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    // An ignored signal stays ignored in the child unless it is reset here.
    if (start.survivesClosedOutput) {
        ignoreBrokenPipes();
        sigdelset(&all, SIGPIPE);
    }
    setup.add(::posix_spawnattr_setsigmask(&setup.attributes, &none));
    setup.add(::posix_spawnattr_setsigdefault(&setup.attributes, &all));
    setup.add(::posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));
    if (setup.status != 0) {
        error = systemErrorText(setup.status);
        return nullptr;
    }

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : start.arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    if (start.environment) {
        for (const std::string& entry : *start.environment) {
            envp.push_back(const_cast<char*>(entry.c_str()));
        }
        envp.push_back(nullptr);
    }

    pid_t id = 0;
    const int status = ::posix_spawn(&id, program.c_str(), &setup.actions, &setup.attributes, argv.data(),
                                     start.environment ? envp.data() : environ);
    if (status != 0) {
        error = systemErrorText(status);
        return nullptr;
    }
    std::unique_ptr<Process> process(new Process(id, id));
    process->output_ = PipeReader(pipeRead.release());
    return process;
}

void ignoreBrokenPipes() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
}

std::filesystem::path findProgramOnPath(std::string_view name) {
    // Folders carry execute permission too, hence the test for a regular file.
    auto executable = [](const std::filesystem::path& path) {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
    };
    if (name.empty()) {
        return {};
    }
    if (name.find('/') != std::string_view::npos) {
        return executable(name) ? std::filesystem::path(name) : std::filesystem::path();
    }
    std::string folders;
    // A PATH that is set but empty does not bring in the default folders, so nothing is found.
    if (std::optional<std::string> path = environmentValue("PATH")) {
        folders = *path;
    } else {
        char defaults[256] = {};
        ::confstr(_CS_PATH, defaults, sizeof defaults);
        folders = defaults;
    }
    // For "/usr/bin::/bin" the loop tries "/usr/bin", skips the empty entry and tries "/bin". The
    // first match wins.
    std::string_view rest = folders;
    for (;;) {
        const std::size_t colon = rest.find(':');
        const std::string_view folder = rest.substr(0, colon);
        // An empty entry would mean the current folder, which is nobody's place for programs.
        if (!folder.empty()) {
            std::filesystem::path candidate = std::filesystem::path(folder) / name;
            if (executable(candidate)) {
                return candidate;
            }
        }
        if (colon == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(colon + 1);
    }
    return {};
}

} // namespace bkw
