// quomp itself on a small guest: both output modes, worker counts, compiling what it wrote
// against the test runtime, and a full device behind one of its files.
#include "full_device.h"
#include "test_files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// One folder per test process: CTest runs the same cases in parallel, one by one and all at once.
const fs::path kWork = fs::path(BKW_TEST_BINARY_DIR) / ("output_end_to_end_" + std::to_string(::getpid()));

using quomp::testing::readFile;
using quomp::testing::readFolder;

// The status stays -1 until a command has run, and runCommand also gives -1 when there is no
// normal exit, so neither case can pass for the 0 or 1 the tests expect.
struct QuompRun {
    int status = -1;
    std::string out, err;
};

int runCommand(const std::string& command) {
    // std::system returns a wait status, not an exit code: an exit with 1 comes back as 256 on
    // Linux, hence the macros. A failed start returns -1, which WIFEXITED rejects too.
    int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

// These lines are appended after the last key of the [general] table, so both lists belong to that
// table. With them the guest has recompiled, stubbed and skipped functions at once.
const char* const kGuestLists = "stubs = [\"memcpy\"]\nskip = [\"skipme\"]\n";

// Runs quomp with a configuration for `folder`; the folder is emptied first unless told not to.
// `launch` is what the command starts with: another user, or limits.
QuompRun runQuomp(const std::string& name, bool singleFile, unsigned workers, bool keepFolder = false,
                  const std::string& elf = BKW_OUTPUT_GUEST, const std::string& lists = kGuestLists,
                  const std::string& launch = "") {
    fs::path folder = kWork / name;
    if (!keepFolder) {
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    fs::path config = kWork / (name + ".toml");
    std::ofstream(config) << "[general]\ninput = \"" << elf << "\"\noutput = \"" << folder.string()
                          << "\"\nsingle_file_output = " << (singleFile ? "true" : "false")
                          << "\noutput_worker_threads = " << workers << "\n" << lists;
    fs::path out = kWork / (name + ".out"), err = kWork / (name + ".err");
    QuompRun run;
    run.status = runCommand(launch + "\"" BKW_QUOMP "\" \"" + config.string() + "\" >\"" + out.string() + "\" 2>\"" +
                            err.string() + "\"");
    run.out = readFile(out);
    run.err = readFile(err);
    return run;
}

// Collects capture group 1, the function name, of every prototype spelled exactly like the
// pattern. If the generator changes a space or a parameter name, the set comes back empty and the
// checks on expected names fail.
std::set<std::string> headerNames(const std::string& header) {
    std::set<std::string> names;
    std::regex prototype(R"(void (\w+)\(uint8_t\* rdram, R5900Context\* ctx, PS2Runtime \*runtime\);)");
    for (std::sregex_iterator it(header.begin(), header.end(), prototype), end; it != end; ++it) names.insert((*it)[1]);
    return names;
}

// The host compiler over generated sources, against the test runtime's headers.
int compileGenerated(const fs::path& folder, const std::string& sources, const std::string& name) {
    std::string log = (kWork / (name + "_compile.log")).string();
    // With -fsyntax-only the sources are parsed and type-checked, but no object is made and
    // nothing is linked, so a declared function without a definition is not noticed here. The
    // output folder comes first in the include path.
    int status = runCommand(std::string(BKW_HOST_CXX) + " -std=c++20 -fsyntax-only -msse4.1 -I\"" + folder.string() +
                            "\" -I\"" BKW_RUNTIME_INCLUDE_DIR "\" -I\"" BKW_RUNTIME_GENERATED_DIR "\" " + sources +
                            " >\"" + log + "\" 2>&1");
    // ADD_FAILURE does not end the test; it puts the compiler's messages into the report, and the
    // status still goes back to the caller.
    if (status != 0) ADD_FAILURE() << readFile(log);
    return status;
}

// The cases of one process share kWork, so each run needs a name of its own: the name picks the
// folder, the configuration file and the logs.
class OutputEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() { fs::create_directories(kWork); }
    static void TearDownTestSuite() { fs::remove_all(kWork); }
};

// Runs quomp once per mode, takes the function names from the generated header, and uses them to
// find the definitions and to build the list of sources for the host compiler.
TEST_F(OutputEndToEnd, BothModesWriteFilesThatCompileAgainstTheRuntime) {
    for (bool singleFile : {true, false}) {
        std::string name = singleFile ? "combined" : "per_function";
        QuompRun run = runQuomp(name, singleFile, 0);
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_NE(run.out.find("Recompilation completed successfully\n"), std::string::npos);
        fs::path folder = kWork / name;
        auto files = readFolder(folder);

        std::set<std::string> names = headerNames(files["ps2_recompiled_functions.h"]);
        for (const char* expected : {"loop_sum_0x", "pick_0x", "widen_0x", "scale_0x", "combine_0x", "memcpy_0x",
                                     "skipme_0x", "_start_0x"}) {
            bool found = false;
            // rfind with position 0 is a starts-with test. Only the part up to "_0x" is compared,
            // because the address after it depends on where the linker placed the function.
            for (const std::string& n : names) found = found || n.rfind(expected, 0) == 0;
            EXPECT_TRUE(found) << expected;
        }
        // The stub header must declare stubbed and skipped functions alike, but not a recompiled
        // one such as pick.
        std::string stubs = files["ps2_recompiled_stubs.h"];
        EXPECT_NE(stubs.find("void memcpy_0x"), std::string::npos);
        EXPECT_NE(stubs.find("void skipme_0x"), std::string::npos);
        EXPECT_EQ(stubs.find("void pick_0x"), std::string::npos);

        std::string sources;
        if (singleFile) {
            // The four are the function header, the stub header, the combined source and
            // register_functions.cpp.
            ASSERT_EQ(files.size(), 4u);
            for (const std::string& n : names)
                EXPECT_NE(files["ps2_recompiled_functions.cpp"].find("void " + n + "("), std::string::npos) << n;
            sources = "\"" + (folder / "ps2_recompiled_functions.cpp").string() + "\"";
        } else {
            // One source per declared function, plus the two headers and register_functions.cpp:
            // eight names would mean eleven files.
            EXPECT_EQ(files.size(), names.size() + 3);
            for (const std::string& n : names) {
                // ASSERT leaves the test at the first missing file, before the compiler is given a
                // path that does not exist.
                ASSERT_TRUE(files.count(n + ".cpp")) << n;
                sources += " \"" + (folder / (n + ".cpp")).string() + "\"";
            }
        }
        sources += " \"" + (folder / "register_functions.cpp").string() + "\"";
        EXPECT_EQ(compileGenerated(folder, sources, name), 0);
    }
}

// The bundled sample, with the lists its own configuration gives.
TEST_F(OutputEndToEnd, SampleCompilesAgainstTheRuntime) {
    QuompRun run = runQuomp("sample", true, 0, false, BKW_SAMPLE_GUEST, "stubs = [\"memcpy\", \"strlen\"]\n");
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    fs::path folder = kWork / "sample";
    EXPECT_EQ(compileGenerated(folder,
                               "\"" + (folder / "ps2_recompiled_functions.cpp").string() + "\" \"" +
                                   (folder / "register_functions.cpp").string() + "\"",
                               "sample"),
              0);
}

TEST_F(OutputEndToEnd, WorkerCountsGiveIdenticalFiles) {
    for (bool singleFile : {true, false}) {
        std::map<std::string, std::string> reference;
        // One worker comes first and sets the reference; 0 leaves the count to quomp.
        for (unsigned workers : {1u, 2u, 8u, 0u}) {
            std::string name = "workers_" + std::to_string(workers) + (singleFile ? "_combined" : "_per_function");
            QuompRun run = runQuomp(name, singleFile, workers);
            ASSERT_EQ(run.status, 0) << run.out << run.err;
            EXPECT_EQ(run.out.find("generating function output with ") != std::string::npos, workers != 1);
            auto files = readFolder(kWork / name);
            if (reference.empty()) {
                reference = files;
                continue;
            }
            // The maps hold file names and contents, so a missing, extra or differing file fails
            // alike. Comparing inside EXPECT_TRUE keeps whole generated files out of the failure
            // message.
            EXPECT_TRUE(files == reference) << name;
        }
    }
}

// A write that fails after a successful open, on a disk with no room: the other files are
// already there and unchanged, so the missing one is the only one written.
TEST_F(OutputEndToEnd, FullDeviceFailsTheRun) {
    QuompRun reference = runQuomp("full_reference", false, 0);
    ASSERT_EQ(reference.status, 0) << reference.err;
    QuompRun combinedReference = runQuomp("full_reference_combined", true, 0);
    ASSERT_EQ(combinedReference.status, 0) << combinedReference.err;
    std::string functionFile;
    for (const auto& [file, text] : readFolder(kWork / "full_reference"))
        if (file.rfind("combine_0x", 0) == 0) functionFile = file;
    ASSERT_FALSE(functionFile.empty());

    struct Case {
        const char* name;
        bool singleFile;
        std::string file;
        std::string error;
    } cases[] = {
        {"full_combined", true, "ps2_recompiled_functions.cpp", "Failed to finish combined output: "},
        {"full_per_function", false, functionFile, "Failed to write function output: "},
        {"full_registration", true, "register_functions.cpp", "Failed to write function registration file: "},
    };
    for (const Case& c : cases) {
        fs::path folder = kWork / c.name;
        fs::remove_all(folder);
        const fs::path source = kWork / (c.singleFile ? "full_reference_combined" : "full_reference");
        quomp::testing::FullDeviceRun outcome = quomp::testing::runOnFullDevice(
            folder,
            [&](const fs::path&) {
                for (const auto& entry : fs::directory_iterator(source))
                    if (entry.path().filename() != c.file) fs::copy_file(entry.path(), folder / entry.path().filename());
            },
            [&] {
                QuompRun run = runQuomp(c.name, c.singleFile, 0, true);
                return std::to_string(run.status) + "\n" + run.err + run.out;
            });
        if (!outcome.ran) GTEST_SKIP() << outcome.answer;
        std::string path = (folder / c.file).string();
        EXPECT_EQ(outcome.answer.rfind("1\nError: " + c.error + path + "\n", 0), 0u) << outcome.answer;
        EXPECT_EQ(outcome.answer.find("Recompilation completed successfully"), std::string::npos) << c.name;
        EXPECT_NE(outcome.answer.find("  [error] output - " + c.error + path + "\n"), std::string::npos)
            << outcome.answer;
        EXPECT_NE(outcome.answer.find("========== Quomp report =========="), std::string::npos);
    }
}

// What a file was before a run, to tell afterwards whether the run wrote it.
struct FileMark {
    fs::file_time_type time;
    uint64_t inode = 0;
    std::string text;
    bool operator==(const FileMark&) const = default;
};

const fs::file_time_type kLongAgo = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 20);

std::map<std::string, FileMark> folderNow(const fs::path& folder) {
    std::map<std::string, FileMark> marks;
    for (const auto& entry : fs::directory_iterator(folder)) {
        struct stat status {};
        ::stat(entry.path().c_str(), &status);
        marks[entry.path().filename().string()] = {fs::last_write_time(entry.path()), uint64_t(status.st_ino),
                                                   readFile(entry.path())};
    }
    return marks;
}

// Dates every file of the folder back, then notes it, with the time as it was set.
std::map<std::string, FileMark> markFolder(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder)) fs::last_write_time(entry.path(), kLongAgo);
    std::map<std::string, FileMark> marks = folderNow(folder);
    for (auto& [name, mark] : marks) mark.time = kLongAgo;
    return marks;
}

// The names of the files a run wrote: new time and new inode, or missing before.
std::set<std::string> rewritten(const std::map<std::string, FileMark>& before,
                                const std::map<std::string, FileMark>& after) {
    std::set<std::string> names;
    for (const auto& [name, mark] : after) {
        auto old = before.find(name);
        if (old == before.end()) {
            names.insert(name);
        } else if (!(old->second == mark)) {
            EXPECT_NE(mark.time, kLongAgo) << name << " changed without being written";
            EXPECT_NE(mark.inode, old->second.inode) << name << " was written in place";
            names.insert(name);
        }
    }
    return names;
}

// Running again into the folder the last run wrote: with the same guest nothing is written;
// with one function's code changed only that function's file (or the combined file) is.
TEST_F(OutputEndToEnd, RerunWritesOnlyWhatChanged) {
    for (bool singleFile : {true, false}) {
        SCOPED_TRACE(singleFile ? "combined" : "per function");
        const std::string name = singleFile ? "rerun_combined" : "rerun_per_function";
        QuompRun first = runQuomp(name, singleFile, 0);
        ASSERT_EQ(first.status, 0) << first.err;
        const fs::path folder = kWork / name;
        std::map<std::string, FileMark> before = markFolder(folder);

        QuompRun again = runQuomp(name, singleFile, 0, true);
        ASSERT_EQ(again.status, 0) << again.err;
        EXPECT_EQ(again.out, first.out); // the report and its progress lines stay as they were
        EXPECT_EQ(folderNow(folder), before);

        QuompRun changed = runQuomp(name, singleFile, 0, true, BKW_OUTPUT_GUEST_CHANGED);
        ASSERT_EQ(changed.status, 0) << changed.err;
        std::map<std::string, FileMark> after = folderNow(folder);
        std::set<std::string> written = rewritten(before, after);
        if (singleFile) {
            EXPECT_EQ(written, std::set<std::string>{"ps2_recompiled_functions.cpp"});
        } else {
            ASSERT_EQ(written.size(), 1u);
            EXPECT_EQ(written.begin()->rfind("widen_0x", 0), 0u) << *written.begin();
        }
        // The changed guest's files are the files a first run of it writes.
        QuompRun fresh = runQuomp(name + "_fresh", singleFile, 0, false, BKW_OUTPUT_GUEST_CHANGED);
        ASSERT_EQ(fresh.status, 0) << fresh.err;
        EXPECT_TRUE(readFolder(folder) == readFolder(kWork / (name + "_fresh")));

        before = markFolder(folder);
        QuompRun back = runQuomp(name, singleFile, 0, true);
        ASSERT_EQ(back.status, 0) << back.err;
        EXPECT_EQ(rewritten(before, folderNow(folder)), written);
    }
}

// Links in the output folder, to files outside it: each is replaced by the file quomp writes,
// and what it pointed at stays as it was.
TEST_F(OutputEndToEnd, LinksInTheOutputFolderAreReplaced) {
    for (bool singleFile : {true, false}) {
        const std::string name = singleFile ? "links_combined" : "links_per_function";
        QuompRun reference = runQuomp(name + "_reference", singleFile, 0);
        ASSERT_EQ(reference.status, 0) << reference.err;
        const fs::path folder = kWork / name, outside = kWork / (name + "_outside");
        fs::remove_all(folder);
        fs::remove_all(outside);
        fs::create_directories(folder);
        fs::create_directories(outside);
        const auto files = readFolder(kWork / (name + "_reference"));
        // Every file of the run, half of them with the text the run writes already.
        size_t k = 0;
        for (const auto& [file, text] : files) {
            std::ofstream(outside / file) << (k++ % 2 == 0 ? text : std::string("outside text\n"));
            fs::create_symlink(outside / file, folder / file);
        }
        const auto outsideBefore = readFolder(outside);
        QuompRun run = runQuomp(name, singleFile, 0, true);
        ASSERT_EQ(run.status, 0) << run.err;
        for (const auto& [file, text] : files) EXPECT_FALSE(fs::is_symlink(folder / file)) << file;
        EXPECT_TRUE(readFolder(folder) == files);
        EXPECT_TRUE(readFolder(outside) == outsideBefore);
    }
}

// Root may write any file and start any number of processes, so the cases that need a limit
// run quomp as another user where the test is root.
const std::string kAsOther = ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";

// The other user must reach quomp and this test's folder; a checkout inside a private folder
// hides them, and the cases that need that user cannot run there.
bool otherUserReaches() {
    fs::create_directories(kWork);
    return kAsOther.empty() ||
           runCommand(kAsOther + "test -x \"" BKW_QUOMP "\" -a -x \"" + kWork.string() + "\"") == 0;
}

// A folder where a file belongs, and a file that may not be written: the run fails as it
// always did.
TEST_F(OutputEndToEnd, AFolderOrAReadOnlyFileInThePlaceFailsTheRun) {
    const bool otherReaches = otherUserReaches();
    struct Case {
        const char* name;
        const char* file;
        bool folderInPlace;
        const char* thrown; // the path is appended where it ends in a blank
    } cases[] = {
        {"in_place_registration", "register_functions.cpp", true, "Failed to write function registration file: "},
        {"in_place_combined", "ps2_recompiled_functions.cpp", true, "Failed to open combined output: "},
        {"read_only_header", "ps2_recompiled_functions.h", false, "Failed to generate function header"},
        {"read_only_stubs", "ps2_recompiled_stubs.h", false, "Failed to generate stub header"},
    };
    for (const Case& c : cases) {
        if (!c.folderInPlace && !otherReaches) continue;
        // The files are there from a run before, so the read-only one holds what is written.
        QuompRun first = runQuomp(c.name, true, 0);
        ASSERT_EQ(first.status, 0) << first.err;
        const fs::path folder = kWork / c.name, target = folder / c.file;
        fs::remove(target);
        if (c.folderInPlace) {
            fs::create_directory(target);
        } else {
            std::ofstream(target) << "old text\n";
            fs::permissions(target, fs::perms(0444));
        }
        // The other user may write the folder and every other file, which stay as they are.
        fs::permissions(folder, fs::perms(0777));
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path() != target) fs::permissions(entry.path(), fs::perms(0666));
        fs::path config = kWork / (std::string(c.name) + ".toml");
        fs::path out = kWork / (std::string(c.name) + ".again.out"), err = kWork / (std::string(c.name) + ".again.err");
        const int status = runCommand((c.folderInPlace ? std::string() : kAsOther) + "\"" BKW_QUOMP "\" \"" +
                                      config.string() + "\" >\"" + out.string() + "\" 2>\"" + err.string() + "\"");
        std::string expected = c.thrown;
        if (expected.back() == ' ') expected += target.string();
        EXPECT_EQ(status, 1) << c.name;
        EXPECT_EQ(readFile(err), "Error: " + expected + "\n") << c.name;
        // The combined file's open failure is thrown; the other files record theirs first.
        const bool fileEvent = std::string(c.file) != "ps2_recompiled_functions.cpp";
        EXPECT_EQ(readFile(out).find("  [error] file - Failed to open file for writing: " + target.string() + "\n") !=
                      std::string::npos,
                  fileEvent)
            << readFile(out);
        if (c.folderInPlace)
            EXPECT_TRUE(fs::is_directory(target));
        else
            EXPECT_EQ(readFile(target), "old text\n");
    }
    if (!otherReaches) GTEST_SKIP() << "user 65534 cannot reach " << kWork << ": the read-only cases did not run";
}

// Where the system starts fewer threads than quomp asks for, those started share the work, and
// where it starts none, quomp's own thread does it all: the files and the report are those of a
// run with every worker, in both modes.
TEST_F(OutputEndToEnd, FewerThreadsThanAskedGiveTheSameRun) {
    if (!otherUserReaches()) GTEST_SKIP() << "user 65534 cannot reach " << kWork;
    // Limits on the user's processes: quomp alone, and quomp with two threads. A sanitized
    // build's leak check needs a thread of its own at the end, so it is off in these runs.
    const std::string limit = "ASAN_OPTIONS=detect_leaks=0 " + kAsOther + "prlimit --nproc=";
    EXPECT_NE(runCommand(limit + "1 sh -c '(true)' 2>/dev/null"), 0) << "the limit no longer stops a new process";
    for (bool singleFile : {true, false}) {
        const std::string mode = singleFile ? "_combined" : "_per_function";
        QuompRun reference = runQuomp("threads_all" + mode, singleFile, 8);
        ASSERT_EQ(reference.status, 0) << reference.err;
        const auto files = readFolder(kWork / ("threads_all" + mode));
        for (const auto& [name, launch] :
             {std::pair{"threads_none" + mode, limit + "1 "}, std::pair{"threads_few" + mode, limit + "3 "}}) {
            fs::remove_all(kWork / name);
            fs::create_directories(kWork / name);
            fs::permissions(kWork / name, fs::perms::all);
            QuompRun run = runQuomp(name, singleFile, 8, true, BKW_OUTPUT_GUEST, kGuestLists, launch);
            EXPECT_EQ(run.status, 0) << name << "\n" << run.out << run.err;
            EXPECT_TRUE(readFolder(kWork / name) == files) << name;
            EXPECT_EQ(std::regex_replace(run.out, std::regex(name), "threads_all" + mode), reference.out) << name;
        }
    }
}

// One function with a register jump that no table resolves: the report counts its promotion
// once and warns once, though both the entry-point discovery and the emitter analyse it.
TEST_F(OutputEndToEnd, OnePromotionIsCountedOnce) {
    QuompRun run = runQuomp("promotion", true, 0, false, BKW_SWITCH_GUEST, "");
    ASSERT_EQ(run.status, 0) << run.err;
    std::smatch counted;
    ASSERT_TRUE(std::regex_search(run.out, counted, std::regex(R"(Indirect fallback promotions: (\d+) \((\d+) )")))
        << run.out;
    std::multiset<std::string> warned;
    uint64_t entries = 0;
    std::regex warning(R"(\[warning\] control-flow function=(\S+) .*; promoted (\d+) fallback entr)");
    for (std::sregex_iterator it(run.out.begin(), run.out.end(), warning), end; it != end; ++it) {
        warned.insert((*it)[1]);
        entries += std::stoull((*it)[2]);
    }
    ASSERT_FALSE(warned.empty()) << run.out;
    for (const std::string& function : warned) EXPECT_EQ(warned.count(function), 1u) << function;
    EXPECT_EQ(std::stoull(counted[1]), warned.size());
    EXPECT_EQ(std::stoull(counted[2]), entries);
}

} // namespace
