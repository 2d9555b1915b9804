/*
 * Starts real children, mostly small shell scripts, and checks what they see and what they leave
 * behind: exit codes, standard streams, environment, open descriptors, signals and working folder.
 * The scripts report through their output or exit code, which the tests read back over a pipe,
 * from a file or by waiting. Start failures, cleanup of released children and the search for
 * programs on PATH are covered as well. Several tests change state of the whole test process, such
 * as PATH, the signal mask or open descriptors, and restore it afterwards.
 */
#include "error_text.h"
#include "process.h"

#include "test_files.h"
#include "test_processes.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace bkwtest;
using bkw::ChildOutput;
using bkw::ProcessStart;

const fs::path kShell = "/bin/sh";

// With -c, the shell takes the first word after the script as $0. The extra "sh" fills that place,
// so the parameters begin at $1.
ProcessStart shell(const std::string& script, std::vector<std::string> parameters = {}) {
    ProcessStart start;
    start.program = kShell;
    start.arguments = {"-c", script, "sh"};
    start.arguments.insert(start.arguments.end(), parameters.begin(), parameters.end());
    return start;
}

// Starts the child with its output on a pipe, reads the pipe to its end and waits.
ChildRun runPiped(const ProcessStart& start) {
    ChildRun finished = runToEnd(start);
    EXPECT_TRUE(finished.started) << "start failed: " << finished.error;
    EXPECT_EQ(finished.error, "");
    return finished;
}

// Leaves the output setting as the caller chose it. A failed start is recorded and gives -2, since
// the ASSERT macros cannot be used in a function that returns a value.
int runToExit(const ProcessStart& start) {
    std::string error;
    std::unique_ptr<bkw::Process> child = bkw::startProcess(start, error);
    if (!child) {
        ADD_FAILURE() << "start failed: " << error;
        return -2;
    }
    return child->wait();
}

// The one-letter state of a process in /proc, or 0 once it is gone.
char processState(long id) {
    std::string stat = readFile("/proc/" + std::to_string(id) + "/stat");
    // The program name stands in parentheses and may itself contain one, so the last ")" is the
    // one that counts. In "42 (sh) S 1" it is at index 6 and the state at index 8.
    const size_t close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() ? 0 : stat[close + 2];
}

TEST(Process, ExitCodesAndSignalDeathsAreKeptAcrossRepeatedQuestions) {
    struct Case {
        std::string script;
        int exitCode;
    };
    const std::vector<Case> cases = {
        {"exit 0", 0},
        {"exit 1", 1},
        {"exit 10", 10},
        {"exit 11", 11},
        {"exit 255", 255},
        {"kill -KILL $$", bkw::kSignalExitBase + SIGKILL},
        {"kill -TERM $$", bkw::kSignalExitBase + SIGTERM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        std::string error;
        std::unique_ptr<bkw::Process> child = bkw::startProcess(shell(c.script), error);
        ASSERT_TRUE(child) << error;
        EXPECT_GT(child->id(), 0);
        int exitCode = -2;
        // Bounds the polling: if the child were still reported running after 20 seconds, exitCode
        // would keep its -2 and the comparison below would fail.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (child->isRunning(exitCode) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_EQ(exitCode, c.exitCode);
        // The system hands out an exit status once. After the loop has received it, isRunning and
        // wait can only repeat it if the Process object has kept it.
        int again = -2;
        EXPECT_FALSE(child->isRunning(again));
        EXPECT_EQ(again, c.exitCode);
        EXPECT_EQ(child->wait(), c.exitCode);
    }
}

TEST(Process, RunningChildIsReportedRunningUntilItEnds) {
    std::string error;
    std::unique_ptr<bkw::Process> child = bkw::startProcess(shell("read line; exit 3"), error);
    ASSERT_TRUE(child) << error;
    // Standard input is the null device, so the read ends at once; a child still running after
    // a while would be waiting on an inherited terminal or pipe.
    EXPECT_EQ(child->wait(), 3);

    std::unique_ptr<bkw::Process> sleeper = bkw::startProcess(shell("sleep 0.3; exit 4"), error);
    ASSERT_TRUE(sleeper) << error;
    int exitCode = -2;
    EXPECT_TRUE(sleeper->isRunning(exitCode));
    // While the child runs, isRunning must leave the caller's variable alone.
    EXPECT_EQ(exitCode, -2);
    EXPECT_EQ(sleeper->wait(), 4);
}

TEST(Process, StandardDescriptorsAreTheNullDeviceWhereNothingElseIsGiven) {
    // Exit code 0 only when input, output and errors all are the null device.
    const std::string script =
        "for fd in 0 1 2; do [ \"$(readlink /proc/$$/fd/$fd)\" = /dev/null ] || exit $((fd + 1)); done";
    // Exit codes 1, 2 and 3 name the failing descriptor 0, 1 or 2. Inside $( ) the $$ is still the
    // outer shell, so the pipe that feeds the substitution does not disturb the check.
    EXPECT_EQ(runToExit(shell(script)), 0);

    ScratchFolder scratch;
    ProcessStart toMissingFolder = shell(script);
    toMissingFolder.output = ChildOutput::File;
    toMissingFolder.outputFile = scratch / "no-such-folder/out.txt";
    // An output file that cannot be created does not stop the child: it still starts, with the
    // null device in place of the file, and the missing folder is not made.
    EXPECT_EQ(runToExit(toMissingFolder), 0);
    EXPECT_FALSE(fs::exists(scratch / "no-such-folder"));
}

TEST(Process, OutputFileIsCreatedAnewAndTakesBothStreamsInOrder) {
    ScratchFolder scratch;
    const fs::path file = scratch / "build output.txt";
    // The old content is far longer than the 13 bytes the script writes, so a file that was not
    // emptied would show leftover x's.
    writeFile(file, std::string(10000, 'x'));
    ProcessStart start = shell("echo out; echo err >&2; echo more");
    start.output = ChildOutput::File;
    start.outputFile = file;
    EXPECT_EQ(runToExit(start), 0);
    // Both streams have to share one position in the file. With two separate positions starting at
    // 0, "err" would overwrite "out".
    EXPECT_EQ(readFile(file), "out\nerr\nmore\n");
}

TEST(Process, PipeCarriesAllOutputAndEndsWhenTheChildEnds) {
    // More than a pipe buffer holds, so a parent that stopped reading would hang the child.
    ChildRun big = runPiped(shell("head -c 1000000 /dev/zero; echo err >&2; exit 5"));
    EXPECT_EQ(big.exitCode, 5);
    // The 1000000 zero bytes plus the 4 of "err" and its newline: errors travel through the same
    // pipe unless discardErrors is set.
    EXPECT_EQ(big.output.size(), 1000004u);
    EXPECT_EQ(big.output.substr(1000000), "err\n");

    ProcessStart quiet = shell("echo out; echo err >&2");
    quiet.discardErrors = true;
    EXPECT_EQ(runPiped(quiet).output, "out\n");
}

TEST(Process, WorkingFolderArgumentsAndRelativeProgramPath) {
    ScratchFolder scratch;
    const fs::path folder = scratch / "work folder";
    fs::create_directories(folder);
    // Covers a space, an empty argument, and quotes with a dollar sign, all of which must arrive
    // unchanged. pwd -P prints the path with links resolved, hence the canonical folder in the
    // comparison.
    ProcessStart start = shell("pwd -P; for a in \"$@\"; do echo \"[$a]\"; done", {"two words", "", "\"quoted\" $HOME"});
    start.workingFolder = folder;
    ChildRun finished = runPiped(start);
    EXPECT_EQ(finished.output, fs::canonical(folder).string() + "\n[two words]\n[]\n[\"quoted\" $HOME]\n");

    // A relative program path names the file relative to this program's folder, not the child's.
    writeScript(scratch / "tool.sh", "echo tool ran\n");
    ProcessStart relative;
    relative.program = fs::relative(scratch / "tool.sh");
    relative.workingFolder = folder;
    EXPECT_EQ(runPiped(relative).output, "tool ran\n");
}

TEST(Process, EnvironmentIsExactlyTheListGivenOrThisProgramsOwn) {
    // The form ${NAME-unset} prints "unset" only for a variable that does not exist, so an empty
    // one would look different.
    ProcessStart start = shell("printf '%s|%s|%s' \"$A\" \"$B\" \"${PROCESS_TEST_MARK-unset}\"");
    // The value of B holds another "=", so only the first one may separate name from value.
    start.environment = bkw::EnvironmentList{"A=1", "B=two words = three"};
    ScopedVariable mark("PROCESS_TEST_MARK", "inherited");
    EXPECT_EQ(runPiped(start).output, "1|two words = three|unset");

    start.environment.reset();
    // Expects that the environment the tests run in defines neither A nor B.
    EXPECT_EQ(runPiped(start).output, "||inherited");

    start.environment = bkw::currentEnvironment();
    bkw::setEnvironmentEntry(*start.environment, "A", "set");
    bkw::removeEnvironmentEntry(*start.environment, "PROCESS_TEST_MARK");
    EXPECT_EQ(runPiped(start).output, "set||unset");
}

TEST(Process, StartFailuresGiveTheSystemsTextAndNoChild) {
    ScratchFolder scratch;
    writeFile(scratch / "not-executable", "#!/bin/sh\nexit 0\n");
    // Without any execute bit the start is refused even for root, so the expected error does not
    // depend on the user.
    fs::permissions(scratch / "not-executable", fs::perms::owner_read | fs::perms::owner_write);
    writeFile(scratch / "no-interpreter-line", "exit 0\n");
    // Executable, but without a "#!" line the system cannot run it. Some ways of starting programs
    // then fall back to a shell; here ENOEXEC has to come through instead.
    fs::permissions(scratch / "no-interpreter-line", fs::perms::owner_all);
    struct Case {
        fs::path program;
        fs::path workingFolder;
        int errorNumber;
    };
    const std::vector<Case> cases = {
        {scratch / "missing", {}, ENOENT},
        {scratch / "not-executable", {}, EACCES},
        {scratch.path(), {}, EACCES},
        {scratch / "no-interpreter-line", {}, ENOEXEC},
        // Only the program's name, which is looked up nowhere.
        {"sh", {}, ENOENT},
        {kShell, scratch / "missing-folder", ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program.string());
        ProcessStart start;
        start.program = c.program;
        start.workingFolder = c.workingFolder;
        start.output = ChildOutput::Pipe;
        // Filled beforehand to show that a failed start replaces the text rather than adding to
        // it.
        std::string error = "stale";
        EXPECT_EQ(bkw::startProcess(start, error), nullptr);
        EXPECT_EQ(error, bkw::systemErrorText(c.errorNumber));
    }
    EXPECT_EQ(bkw::systemErrorText(ENOENT), "No such file or directory (error 2)");
}

TEST(Process, DescriptorsOfThisProgramDoNotReachTheChild) {
    // Opened without close-on-exec, as a library might leave them.
    const int file = ::open("/dev/zero", O_RDONLY);
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    ASSERT_GE(file, 0);
    // Passed as one argument; the unquoted $1 in the script splits it at the spaces into three
    // numbers.
    const std::string held = std::to_string(file) + " " + std::to_string(pipeEnds[0]) + " " +
                             std::to_string(pipeEnds[1]);
    // The closing "true" keeps the exit code at 0, since the loop would otherwise end with the
    // failed test of a descriptor that is rightly absent.
    ChildRun finished = runPiped(shell("for fd in $1; do [ -e /proc/$$/fd/$fd ] && echo leaked $fd; done; true", {held}));
    ::close(file);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    EXPECT_EQ(finished.exitCode, 0);
    EXPECT_EQ(finished.output.find("leaked"), std::string::npos) << finished.output;

    // Two children with pipes: the second must not hold the first one's write end, or the
    // first pipe would stay open as long as the second child runs.
    std::string error;
    ProcessStart first = shell("echo first");
    first.output = ChildOutput::Pipe;
    std::unique_ptr<bkw::Process> one = bkw::startProcess(first, error);
    ASSERT_TRUE(one) << error;
    ProcessStart second = shell("sleep 30");
    second.output = ChildOutput::Pipe;
    std::unique_ptr<bkw::Process> two = bkw::startProcess(second, error);
    ASSERT_TRUE(two) << error;
    bkw::PipeReader pipe = one->takeOutput();
    std::string text;
    char buffer[64];
    // The pipe ends only when its last write end is closed. If the sleeping child held a copy,
    // this loop would wait up to 30 seconds.
    for (std::ptrdiff_t got; (got = pipe.read(buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<size_t>(got));
    }
    EXPECT_EQ(text, "first\n");
    EXPECT_EQ(one->wait(), 0);
    ::kill(static_cast<pid_t>(two->id()), SIGKILL);
    EXPECT_EQ(two->wait(), bkw::kSignalExitBase + SIGKILL);
}

// Failures recorded in the forked copy do not reach this process, so the copy puts its whole
// verdict into its exit code.
TEST(Process, ClosedStandardDescriptorsOfThisProgramAreNotHandedOn) {
    // In a forked copy of the test: with 0-2 closed, new descriptors would land there and the
    // child's redirections would overwrite each other.
    EXPECT_EXIT(
        {
            ::close(0);
            ::close(1);
            ::close(2);
            ChildRun finished = runPiped(shell(
                "[ \"$(readlink /proc/$$/fd/0)\" = /dev/null ] && echo in; echo out; echo err >&2"));
            ::_exit(finished.exitCode == 0 && finished.output == "in\nout\nerr\n" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(Process, SignalsThisProgramBlocksOrIgnoresAreTheChildsDefaults) {
    sigset_t blocked;
    sigset_t old;
    sigemptyset(&blocked);
    // Blocked signals and ignored signals both survive the start of a new program, so each needs
    // an explicit reset for the child. SIGUSR1 stands for the first kind and SIGPIPE for the
    // second.
    sigaddset(&blocked, SIGUSR1);
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &blocked, &old), 0);
    auto oldPipe = ::signal(SIGPIPE, SIG_IGN);
    ProcessStart start;
    start.program = "/bin/grep";
    // grep is itself the child, so /proc/self describes the process that was started, with no
    // shell between.
    start.arguments = {"-E", "^Sig(Blk|Ign)", "/proc/self/status"};
    ChildRun finished = runPiped(start);
    ::signal(SIGPIPE, oldPipe);
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
    // The C library keeps two signals of its own above 31 ignored; the standard ones must be clear.
    ASSERT_EQ(finished.output.size(), 50u) << finished.output;
    // Each line is 25 bytes: the 7 of "SigBlk:", a tab, 16 digits and a newline. Two lines make
    // the 50 checked above.
    EXPECT_EQ(finished.output.substr(0, 25), "SigBlk:\t0000000000000000\n");
    // The digits of the second line begin at 25 + 8 = 33. Signal n is bit n - 1, so the mask
    // covers signals 1 to 31; SIGPIPE, number 13, would show as bit 12.
    EXPECT_EQ(std::stoull(finished.output.substr(33, 16), nullptr, 16) & 0x7fffffffu, 0u) << finished.output;
}

TEST(Process, AChildReleasedBeforeItEndsIsCollected) {
    std::string error;
    std::unique_ptr<bkw::Process> child = bkw::startProcess(shell("sleep 0.2"), error);
    ASSERT_TRUE(child) << error;
    // Read before the reset, which destroys the object that knows it.
    const long id = child->id();
    child.reset();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // A child that has ended but was not waited for still has a /proc entry, with state Z, so 0 is
    // reached only once it has been collected.
    while (processState(id) != 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(processState(id), 0) << "left as a zombie or still running";
}

TEST(Process, ProgramsAreFoundOnTheSearchPath) {
    ScratchFolder scratch;
    writeScript(scratch / "second/tool", "exit 0\n");
    writeFile(scratch / "first/tool", "not executable");
    fs::create_directories(scratch / "first/dir-tool");
    // "first" comes before "second", so finding second/tool proves that a file without execute
    // permission is passed over. The two leading colons add empty entries, which must not upset
    // the search.
    ScopedVariable path("PATH", "::" + (scratch / "first").string() + ":" + (scratch / "second").string());
    EXPECT_EQ(bkw::findProgramOnPath("tool"), scratch / "second/tool");
    EXPECT_EQ(bkw::findProgramOnPath("dir-tool"), fs::path());
    EXPECT_EQ(bkw::findProgramOnPath("absent"), fs::path());
    // A name that already contains a folder is taken as a path and comes back as it is.
    EXPECT_EQ(bkw::findProgramOnPath((scratch / "second/tool").string()), scratch / "second/tool");
    ScopedVariable noPath("PATH", std::nullopt);
    // Even without PATH the search has to find the shell, and in /bin rather than in another
    // folder that may hold it too.
    EXPECT_EQ(bkw::findProgramOnPath("sh"), fs::path("/bin/sh"));
}

} // namespace
