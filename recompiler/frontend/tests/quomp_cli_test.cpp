// Runs the quomp program itself and checks what a user sees: the streams and the exit code.
#include "frontend_test_support.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// The exit code stays -1 when the shell could not be started or did not exit normally, so such a
// run cannot pass for the expected 1.
struct QuompRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

using frontendtest::readFile;

// The folder is emptied first because the tests check that files are absent, and leftovers from an
// earlier run would make them fail.
fs::path scratch(const std::string& name) {
    fs::path dir = fs::path(BKW_TEST_BINARY_DIR) / "quomp_cli_test" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Runs quomp inside `dir`; the streams go to files outside it so that the folder shows exactly
// what quomp itself created.
QuompRun runQuomp(const fs::path& dir, const std::string& arguments) {
    const fs::path quomp = fs::path(BKW_BINARY_DIR) / "recompiler" / "quomp";
    const fs::path out = dir.string() + ".out";
    const fs::path err = dir.string() + ".err";
    // The cd makes relative names in the configuration, such as the output folder, resolve inside
    // dir. The redirections are opened after it, so the stream paths must be absolute. The
    // arguments are left unquoted for the shell to split, and an empty string passes none.
    const std::string command = "cd '" + dir.string() + "' && '" + quomp.string() + "' " + arguments + " >'" +
                                out.string() + "' 2>'" + err.string() + "'";
    QuompRun run;
    int status = std::system(command.c_str());
    // WEXITSTATUS has a meaning only after WIFEXITED has confirmed a normal exit.
    if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    run.out = readFile(out);
    run.err = readFile(err);
    return run;
}

bool isEmptyFolder(const fs::path& dir) { return fs::is_empty(dir); }

// The usage text belongs on standard output even though the exit code reports failure, so standard
// error has to stay empty.
TEST(QuompCommandLine, NoArgumentPrintsUsageAndTouchesNothing) {
    fs::path dir = scratch("no_argument");
    QuompRun run = runQuomp(dir, "");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "Quomp - A static recompiler for PlayStation 2 ELF files\n"
                       "Usage: quomp <config.toml>\n"
                       "  config.toml: Configuration file for the recompiler\n");
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(isEmptyFolder(dir));
}

TEST(QuompCommandLine, ConfigurationErrorsFailInitializeWithTheReport) {
    fs::path dir = scratch("config_errors");
    // A directory with a configuration's name exists but cannot be read as a file, unlike
    // missing.toml, which is never created.
    fs::create_directories(dir / "folder.toml");
    std::ofstream(dir / "bad.toml") << "[general\ninput = 1\n";
    std::ofstream(dir / "no_general.toml") << "input = \"a\"\noutput = \"b\"\n";
    std::ofstream(dir / "no_input.toml") << "[general]\noutput = \"out\"\n";
    std::ofstream(dir / "no_output.toml") << "[general]\ninput = \"in.elf\"\n";

    // The list moves from a file that cannot be read, through broken syntax, to valid TOML that
    // lacks the general table or one of its required keys. All six must end in the same way.
    for (const std::string config :
         {"missing.toml", "folder.toml", "bad.toml", "no_general.toml", "no_input.toml", "no_output.toml"}) {
        SCOPED_TRACE(config);
        QuompRun run = runQuomp(dir, config);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err, "Failed to initialize recompiler\n");
        // rfind with position 0 can match only at the very start, so this is a prefix test that
        // does not search the whole output.
        EXPECT_EQ(run.out.rfind("[recompiler] parsing config\n\n========== Quomp report ==========\n", 0), 0u)
            << run.out;
        // One failure is reported twice: by the configuration step that found it and by the
        // initialize step that gave up because of it. The checks below require that order.
        EXPECT_NE(run.out.find("Warnings: 0, errors: 2\n"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("  [info] config - Parsing toml file: " + config + "\n"), std::string::npos);
        const size_t configError = run.out.find("  [error] config - Error parsing configuration file: ");
        const size_t initializeError = run.out.find("  [error] initialize - ");
        EXPECT_NE(configError, std::string::npos) << run.out;
        EXPECT_NE(initializeError, std::string::npos) << run.out;
        EXPECT_LT(configError, initializeError);
        EXPECT_EQ(run.out.find("[recompiler] parsing ELF"), std::string::npos);
        // The closing rule is 38 equals signs and a newline, 39 characters in total, so nothing
        // may be printed after the report.
        EXPECT_EQ(run.out.substr(run.out.size() - 39), std::string(38, '=') + "\n");
    }
    // The runs share one folder, so a single check after the loop covers them. "out" and "b" are
    // the output names used in no_input.toml and no_general.toml.
    EXPECT_FALSE(fs::exists(dir / "out")) << "no output folder for a configuration that failed";
    EXPECT_FALSE(fs::exists(dir / "b"));
}

// The configuration itself is valid, so the second progress line appears before the failure. The
// output folder must still be absent, which shows that it is not created before the ELF file has
// been read.
TEST(QuompCommandLine, UnreadableInputFailsAtTheElfStep) {
    fs::path dir = scratch("missing_elf");
    std::ofstream(dir / "game.toml") << "[general]\ninput = \"missing.elf\"\noutput = \"out\"\n";
    QuompRun run = runQuomp(dir, "game.toml");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "Failed to initialize recompiler\n");
    EXPECT_EQ(run.out.rfind("[recompiler] parsing config\n[recompiler] parsing ELF\n", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("  [error] elf - Failed to parse ELF file: missing.elf\n"), std::string::npos) << run.out;
    EXPECT_FALSE(fs::exists(dir / "out"));
}

// The search resumes one character after each hit, so overlapping matches count separately: "aa"
// occurs twice in "aaa".
size_t countOf(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// An initializer-table target without a function is correctness-critical: recompile fails.
TEST(QuompCommandLine, FailedRecompileSaysSoAndPrintsTheReport) {
    fs::path dir = scratch("failed_recompile");
    const std::string elf = std::string(BKW_TEST_BINARY_DIR) + "/initialize_layout.elf";
    std::ofstream(dir / "game.toml") << "[general]\ninput = \"" << elf << "\"\noutput = \"out\"\n";
    QuompRun run = runQuomp(dir, "game.toml");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "Recompilation failed\n");
    EXPECT_EQ(countOf(run.out, "========== Quomp report ==========\n"), 1u);
    EXPECT_NE(run.out.find("  [error] correctness-critical "), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Recompilation completed successfully"), std::string::npos);
}

// generateOutput prints the report itself and throws; main adds only the "Error: " line.
TEST(QuompCommandLine, FailedOutputEndsWithTheErrorLineAndOneReport) {
    fs::path dir = scratch("failed_output");
    // Opening a directory for writing fails whatever rights the user has, so this forces the
    // output error even when the tests run as root.
    fs::create_directories(dir / "out" / "ps2_recompiled_functions.h"); // a folder where a file must go
    const std::string elf = std::string(BKW_BINARY_DIR) + "/samples/sample_guest.elf";
    std::ofstream(dir / "game.toml") << "[general]\ninput = \"" << elf << "\"\noutput = \"out\"\n";
    QuompRun run = runQuomp(dir, "game.toml");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err.rfind("Error: ", 0), 0u) << run.err;
    // One newline means that standard error holds the error line and nothing else.
    EXPECT_EQ(countOf(run.err, "\n"), 1u) << run.err;
    EXPECT_EQ(countOf(run.out, "========== Quomp report ==========\n"), 1u) << run.out;
    EXPECT_NE(run.out.find("  [error] output - "), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Recompilation completed successfully"), std::string::npos);
}

} // namespace
