// The process layer on Windows with real children (process_child.exe): the command line read
// back by both of the system's readers, exit codes as the system's 32-bit values, the handles a
// child gets and the ones it must not, its folder and environment, and the search path.
#include "error_text.h"
#include "path_text.h"
#include "process.h"

#include "test_files.h"
#include "test_processes.h"
#include "under_wine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

namespace {

using namespace bkwtest;
using bkw::ChildOutput;
using bkw::ProcessStart;

const fs::path kChild = bkw::pathFromUtf8(BKW_PROCESS_CHILD);

ProcessStart child(std::vector<std::string> arguments) {
    ProcessStart start;
    start.program = kChild;
    start.arguments = std::move(arguments);
    return start;
}

// A child that runs until the file "go" appears in the scratch folder.
ProcessStart waitFor(const ScratchFolder& scratch) {
    return child({"wait-for", bkw::pathToUtf8(scratch / "go"), bkw::pathToUtf8(scratch.path())});
}

ChildRun runPiped(const ProcessStart& start) {
    ChildRun finished = runToEnd(start);
    EXPECT_TRUE(finished.started) << "start failed: " << finished.error;
    return finished;
}

std::unique_ptr<bkw::Process> started(const ProcessStart& start) {
    std::string error;
    std::unique_ptr<bkw::Process> process = bkw::startProcess(start, error);
    EXPECT_TRUE(process) << error;
    return process;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        result.push_back(line);
    }
    return result;
}

// Wine adds variables of its own to every child's environment (its folders, and SystemDrive
// and SystemRoot when the block lacks them); Windows adds none.
std::vector<std::string> withoutWinesOwn(std::vector<std::string> entries) {
    if (!underWine()) {
        return entries;
    }
    std::erase_if(entries, [](const std::string& entry) {
        return entry.rfind("WINE", 0) == 0 || entry.rfind("SystemDrive=", 0) == 0 || entry.rfind("SystemRoot=", 0) == 0;
    });
    return entries;
}

TEST(WindowsProcess, EveryArgumentReachesBothReadersOfTheCommandLineExactly) {
    const std::vector<std::string> arguments = {
        "plain", "two words", "", "\"quoted\"", "say \"hi\" now", "back\\slash", "trailing\\", "two trailing\\\\",
        "\\\"", "a\\\\\"b", "\\\\server\\share\\", "a\"\"b", "\"\"", "\"", "tab\there", " leading and trailing ",
        "%PATH% ^& | < > ( ) !x!", "ünïcödé ε 日本 😀", "line\nbreak", "*?",
    };
    // The program itself in a folder whose name needs quoting too.
    ScratchFolder scratch;
    const fs::path folder = scratch / bkw::pathFromUtf8("child folder é %x%");
    fs::create_directories(folder);
    fs::copy_file(kChild, folder / "child.exe");
    ProcessStart start;
    start.program = folder / "child.exe";
    start.arguments = {"argv"};
    start.arguments.insert(start.arguments.end(), arguments.begin(), arguments.end());
    const ChildRun finished = runPiped(start);
    EXPECT_EQ(finished.exitCode, 0);

    std::vector<std::string> expected;
    for (const char* reader : {"shell", "crt"}) {
        std::vector<std::string> all = {bkw::pathToUtf8(start.program)};
        all.insert(all.end(), start.arguments.begin(), start.arguments.end());
        for (const std::string& argument : all) {
            expected.push_back(std::string(reader) + " " + std::to_string(argument.size()) + ":" + argument);
        }
    }
    // The argument with a line break is framed by its length, so split lines are joined back.
    std::vector<std::string> seen;
    for (const std::string& line : lines(finished.output)) {
        if (!seen.empty() && line == "break") {
            seen.back() += "\n" + line;
        } else {
            seen.push_back(line);
        }
    }
    EXPECT_EQ(seen, expected);
}

TEST(WindowsProcess, ExitCodesAreTheSystemsThirtyTwoBitValuesAndAreKept) {
    for (std::uint32_t code : {0u, 1u, 10u, 255u, 256u, 0x7FFFFFFFu, 0xC0000005u, 0xC000013Au, 0xFFFFFFFEu}) {
        SCOPED_TRACE(code);
        std::ostringstream hex;
        hex << std::hex << code;
        std::unique_ptr<bkw::Process> process = started(child({"exit", hex.str()}));
        ASSERT_TRUE(process);
        EXPECT_GT(process->id(), 0);
        int exitCode = -2;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (process->isRunning(exitCode) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_EQ(static_cast<std::uint32_t>(exitCode), code);
        int again = -2;
        EXPECT_FALSE(process->isRunning(again));
        EXPECT_EQ(again, exitCode);
        EXPECT_EQ(static_cast<std::uint32_t>(process->wait()), code);
    }
}

TEST(WindowsProcess, RunningChildIsReportedRunningUntilItEnds) {
    ScratchFolder scratch;
    std::unique_ptr<bkw::Process> process = started(waitFor(scratch));
    ASSERT_TRUE(process);
    int exitCode = -2;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(process->isRunning(exitCode));
    EXPECT_EQ(exitCode, -2);
    writeFile(scratch / "go", "");
    EXPECT_EQ(process->wait(), 4);
}

TEST(WindowsProcess, StandardHandlesAreTheNullDeviceAFileOrThePipe) {
    ScratchFolder scratch;
    struct Case {
        const char* name;
        ChildOutput output;
        bool discardErrors;
        std::string seen; // the kinds of input, output and errors, and what reading input gave
    };
    const std::vector<Case> cases = {
        {"null", ChildOutput::Null, false, "char char char read ok 0"},
        {"file", ChildOutput::File, false, "char disk disk read ok 0"},
        {"file, errors discarded", ChildOutput::File, true, "char disk char read ok 0"},
        {"pipe", ChildOutput::Pipe, false, "char pipe pipe read ok 0"},
        {"pipe, errors discarded", ChildOutput::Pipe, true, "char pipe char read ok 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProcessStart start = child({"handles"});
        start.output = c.output;
        start.outputFile = scratch / "handles.txt";
        start.discardErrors = c.discardErrors;
        std::unique_ptr<bkw::Process> process = started(start);
        ASSERT_TRUE(process);
        std::string text;
        bkw::PipeReader pipe = process->takeOutput();
        EXPECT_EQ(pipe.isOpen(), c.output == ChildOutput::Pipe);
        char buffer[256];
        for (std::ptrdiff_t got; pipe.isOpen() && (got = pipe.read(buffer, sizeof buffer)) > 0;) {
            text.append(buffer, static_cast<size_t>(got));
        }
        EXPECT_EQ(process->wait(), 0);
        if (c.output == ChildOutput::File) {
            text = readFile(scratch / "handles.txt");
        }
        if (c.output != ChildOutput::Null) {
            EXPECT_EQ(text, c.seen + "\n");
        }
    }
    // The null device stands in for an output file that cannot be made.
    ProcessStart toMissingFolder = child({"outputs"});
    toMissingFolder.output = ChildOutput::File;
    toMissingFolder.outputFile = scratch / "no-such-folder/out.txt";
    EXPECT_EQ(started(toMissingFolder)->wait(), 0);
    EXPECT_FALSE(fs::exists(scratch / "no-such-folder"));
}

TEST(WindowsProcess, OutputFileIsCreatedAnewAndTakesBothStreamsInOrder) {
    ScratchFolder scratch;
    const fs::path file = scratch / "build output.txt";
    writeFile(file, std::string(10000, 'x'));
    ProcessStart start = child({"outputs"});
    start.output = ChildOutput::File;
    start.outputFile = file;
    EXPECT_EQ(started(start)->wait(), 0);
    EXPECT_EQ(readFile(file), "out\nerr\nmore\n");
}

TEST(WindowsProcess, PipeCarriesAllOutputAndEndsWhenTheChildEnds) {
    // Many times the pipe's buffer, so a parent that stopped reading would hang the child.
    const ChildRun big = runPiped(child({"big", "1000000"}));
    EXPECT_EQ(big.exitCode, 5);
    EXPECT_EQ(big.output.size(), 1000004u);
    EXPECT_EQ(big.output.substr(1000000), "err\n");

    ProcessStart quiet = child({"outputs"});
    quiet.discardErrors = true;
    EXPECT_EQ(runPiped(quiet).output, "out\nmore\n");
}

TEST(WindowsProcess, WorkingFolderAndRelativeProgramPath) {
    ScratchFolder scratch;
    const fs::path folder = scratch / bkw::pathFromUtf8("work folder ü");
    fs::create_directories(folder);
    ProcessStart start = child({"cwd"});
    start.workingFolder = folder;
    EXPECT_EQ(runPiped(start).output, bkw::pathToUtf8(folder));

    // A relative program path names the file relative to this program's folder, not the child's.
    fs::copy_file(kChild, scratch / "tool.exe");
    ProcessStart relative = child({"cwd"});
    relative.program = fs::relative(scratch / "tool.exe");
    relative.workingFolder = folder;
    EXPECT_EQ(runPiped(relative).output, bkw::pathToUtf8(folder));
}

TEST(WindowsProcess, EnvironmentIsExactlyTheListGivenSortedOrThisProgramsOwn) {
    ScopedVariable mark("PROCESS_TEST_MARK", "inherited");
    ProcessStart start = child({"env", "A", "B", "Ü", "PROCESS_TEST_MARK"});
    start.environment = bkw::EnvironmentList{"B=two words = three", "A=1", "Ü=ε"};
    EXPECT_EQ(runPiped(start).output, "1|two words = three|ε|<unset>|");

    start.environment.reset();
    EXPECT_EQ(runPiped(start).output, "<unset>|<unset>|<unset>|inherited|");

    // Names compare without regard to case, as the system's do.
    start.environment = bkw::currentEnvironment();
    bkw::setEnvironmentEntry(*start.environment, "a", "set");
    bkw::removeEnvironmentEntry(*start.environment, "process_test_mark");
    EXPECT_EQ(runPiped(start).output, "set|<unset>|<unset>|<unset>|");

    // The block reaches the child in the order the system expects: by name, case aside, with
    // the drives' current folders ("=C:") first.
    // (The order is that of the names in upper case, so "AB" comes before "A_B".)
    ProcessStart dump = child({"environment"});
    dump.environment = bkw::EnvironmentList{"b=2", "C=3", "A_B=4", "=C:=C:\\games", "a=1", "AB=5"};
    EXPECT_EQ(withoutWinesOwn(lines(runPiped(dump).output)),
              (std::vector<std::string>{"=C:=C:\\games", "a=1", "AB=5", "A_B=4", "b=2", "C=3"}));
    dump.environment = bkw::EnvironmentList{};
    EXPECT_EQ(withoutWinesOwn(lines(runPiped(dump).output)), std::vector<std::string>{});
}

TEST(WindowsProcess, StartFailuresGiveTheSystemsTextAndNoChild) {
    ScratchFolder scratch;
    writeFile(scratch / "not-a-program.exe", "text, not a program\r\n");
    struct Case {
        fs::path program;
        fs::path workingFolder;
        int errorNumber;
    };
    const std::vector<Case> cases = {
        {scratch / "missing.exe", {}, ERROR_FILE_NOT_FOUND},
        {scratch / "missing-folder/child.exe", {}, ERROR_PATH_NOT_FOUND},
        {scratch / "not-a-program.exe", {}, ERROR_BAD_EXE_FORMAT},
        // Only the program's name, which is looked up nowhere (not even beside this program).
        {"process_child.exe", {}, ERROR_FILE_NOT_FOUND},
        {kChild, scratch / "missing-folder", ERROR_DIRECTORY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(bkw::pathToUtf8(c.program));
        ProcessStart start;
        start.program = c.program;
        start.workingFolder = c.workingFolder;
        start.output = ChildOutput::Pipe;
        std::string error = "stale";
        EXPECT_EQ(bkw::startProcess(start, error), nullptr);
        EXPECT_EQ(error, bkw::systemErrorText(c.errorNumber));
    }
}

TEST(WindowsProcess, HandlesOfThisProgramDoNotReachTheChild) {
    ScratchFolder scratch;
    // An inheritable pipe of this program's own, as a library might leave one.
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    ASSERT_TRUE(::CreatePipe(&readEnd, &writeEnd, &inheritable, 0));
    ProcessStart waiting = waitFor(scratch);
    waiting.output = ChildOutput::Pipe;
    std::unique_ptr<bkw::Process> holder = started(waiting);
    ASSERT_TRUE(holder);
    ::CloseHandle(writeEnd);
    // With every write end closed the pipe is broken at once; a child holding a copy of the
    // write end would keep it whole.
    DWORD available = 0;
    const BOOL whole = ::PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr);
    const DWORD error = ::GetLastError();
    ::CloseHandle(readEnd);
    EXPECT_FALSE(whole);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_BROKEN_PIPE));

    // Two children with pipes: the second must not hold the first one's write end, or the
    // first pipe would stay open as long as the second child runs.
    std::unique_ptr<bkw::Process> first = started([] {
        ProcessStart start = child({"outputs"});
        start.output = ChildOutput::Pipe;
        return start;
    }());
    ASSERT_TRUE(first);
    bkw::PipeReader pipe = first->takeOutput();
    std::string text;
    char buffer[64];
    for (std::ptrdiff_t got; (got = pipe.read(buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<size_t>(got));
    }
    EXPECT_EQ(text, "out\nerr\nmore\n");
    int exitCode = -2;
    EXPECT_TRUE(holder->isRunning(exitCode));
    writeFile(scratch / "go", "");
    EXPECT_EQ(holder->wait(), 4);
}

TEST(WindowsProcess, ProcessesDroppedBeforeTheirChildrenEndLeaveNoHandles) {
    ScratchFolder scratch;
    DWORD before = 0;
    ASSERT_TRUE(::GetProcessHandleCount(::GetCurrentProcess(), &before));
    std::vector<DWORD> ids;
    for (int i = 0; i < 20; ++i) {
        ProcessStart start = waitFor(scratch);
        start.output = i % 2 ? ChildOutput::Pipe : ChildOutput::File;
        start.outputFile = scratch / "out.txt";
        std::unique_ptr<bkw::Process> process = started(start);
        ASSERT_TRUE(process);
        ids.push_back(static_cast<DWORD>(process->id()));
    }
    DWORD after = 0;
    ASSERT_TRUE(::GetProcessHandleCount(::GetCurrentProcess(), &after));
    EXPECT_EQ(after, before);
    // The children run on without their records, and end when told.
    int running = 0;
    std::vector<HANDLE> children;
    for (DWORD id : ids) {
        if (HANDLE handle = ::OpenProcess(SYNCHRONIZE, FALSE, id)) {
            running += ::WaitForSingleObject(handle, 0) == WAIT_TIMEOUT;
            children.push_back(handle);
        }
    }
    EXPECT_EQ(running, 20);
    writeFile(scratch / "go", "");
    for (HANDLE handle : children) {
        EXPECT_EQ(::WaitForSingleObject(handle, 30000), static_cast<DWORD>(WAIT_OBJECT_0));
        ::CloseHandle(handle);
    }
}

TEST(WindowsProcess, ProgramsAreFoundOnTheSearchPathWithTheirExtensions) {
    ScratchFolder scratch;
    writeFile(scratch / "first/tool.txt", "");
    writeFile(scratch / "first/tool.bat", "@exit 0\r\n");
    writeFile(scratch / "first/script.cmd", "@exit 0\r\n");
    fs::create_directories(scratch / "first/dir-tool.exe");
    writeFile(scratch / "second/tool.exe", "");
    writeFile(scratch / "second/Other.COM", "");
    ScopedVariable path("PATH", ";\"" + bkw::pathToUtf8(scratch / "first") + "\";" + bkw::pathToUtf8(scratch / "second"));
    ScopedVariable extensions("PATHEXT", ".COM;.EXE;.BAT;.CMD");
    struct Case {
        std::string name;
        fs::path found;
    };
    const std::vector<Case> cases = {
        {"tool", scratch / "second/tool.exe"},
        {"TOOL.EXE", scratch / "second/TOOL.EXE"},
        {"other", scratch / "second/other.COM"},
        {"tool.txt", {}}, // an extension PATHEXT does not name
        {"script", {}},   // command scripts are not started this way
        {"script.cmd", {}},
        {"dir-tool", {}},
        {"absent", {}},
        {bkw::pathToUtf8(scratch / "second/tool"), scratch / "second/tool.exe"},
        {bkw::pathToUtf8(scratch / "second/tool.exe"), scratch / "second/tool.exe"},
        {"", {}},
    };
    // Names compare without regard to case, as the file system's do.
    auto same = [](const fs::path& a, const fs::path& b) {
        return ::CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path found = bkw::findProgramOnPath(c.name);
        EXPECT_TRUE(same(fs::path(found).make_preferred(), fs::path(c.found).make_preferred())) << bkw::pathToUtf8(found);
    }
    {
        ScopedVariable onlyCom("PATHEXT", ".COM");
        EXPECT_EQ(bkw::findProgramOnPath("tool"), fs::path());
    }
    ScopedVariable noPath("PATH", std::nullopt);
    const fs::path system = bkw::findProgramOnPath("cmd");
    EXPECT_TRUE(same(system.filename(), "cmd.exe")) << bkw::pathToUtf8(system);
    EXPECT_TRUE(fs::is_regular_file(system));
}

} // namespace
