// quomp itself on a small guest: both output modes, worker counts, compiling what it wrote
// against the test runtime, and a full device behind one of its files.
#include "test_files.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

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
QuompRun runQuomp(const std::string& name, bool singleFile, unsigned workers, bool keepFolder = false,
                  const std::string& elf = BKW_OUTPUT_GUEST, const std::string& lists = kGuestLists) {
    fs::path folder = kWork / name;
    // A caller that has put something into the folder beforehand must pass keepFolder, or it is
    // deleted here before quomp starts.
    if (!keepFolder) {
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    // The configuration and the two captured streams lie beside the output folder, not in it,
    // because the tests count and compare everything found inside the folder.
    fs::path config = kWork / (name + ".toml");
    std::ofstream(config) << "[general]\ninput = \"" << elf << "\"\noutput = \"" << folder.string()
                          << "\"\nsingle_file_output = " << (singleFile ? "true" : "false")
                          << "\noutput_worker_threads = " << workers << "\n" << lists;
    fs::path out = kWork / (name + ".out"), err = kWork / (name + ".err");
    QuompRun run;
    // The streams go to separate files so that a test can require the exact text of stderr while
    // it only searches stdout.
    run.status = runCommand("\"" BKW_QUOMP "\" \"" + config.string() + "\" >\"" + out.string() + "\" 2>\"" +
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

// CI runs as root, so a read-only folder proves nothing: a full device behind one of the files
// makes its writes fail after a successful open.
TEST_F(OutputEndToEnd, FullDeviceFailsTheRun) {
    // An ordinary run first, since the name of the file for combine contains its address and can
    // only be learned from real output.
    QuompRun reference = runQuomp("full_reference", false, 0);
    ASSERT_EQ(reference.status, 0) << reference.err;
    std::string functionFile;
    for (const auto& [file, text] : readFolder(kWork / "full_reference"))
        if (file.rfind("combine_0x", 0) == 0) functionFile = file;
    ASSERT_FALSE(functionFile.empty());

    // The error text ends just before the path; the checks below append the path of the linked
    // file.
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
        // remove_all deletes a leftover link itself and does not follow it to the device.
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::create_symlink("/dev/full", folder / c.file);
        // The last argument keeps the folder, and with it the link just made.
        QuompRun run = runQuomp(c.name, c.singleFile, 0, true);
        std::string path = (folder / c.file).string();
        EXPECT_EQ(run.status, 1) << c.name;
        EXPECT_EQ(run.out.find("Recompilation completed successfully"), std::string::npos) << c.name;
        // Equality, not a search: stderr must hold this one line and nothing else, while the same
        // message also appears in the report on stdout.
        EXPECT_EQ(run.err, "Error: " + c.error + path + "\n") << c.name;
        EXPECT_NE(run.out.find("  [error] output - " + c.error + path + "\n"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("========== Quomp report =========="), std::string::npos);
    }
}

} // namespace
