/*
 * Feeds build script output through scratch files to readBuildOutput and checks the step, progress
 * and last plain line it gives, then checks how an exit code becomes a status message. Short texts
 * are read in one go with a new BuildState, and that same way of reading is the reference when a
 * file grows piece by piece under one BuildState. The state carries what was read from call to
 * call, so the later tests also check what it holds when the file vanishes, is replaced or has a
 * line without an end.
 */
#include "build_output.h"

#include "core_test_support.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using namespace bkw;
using coretest::appendFile;
using coretest::ScratchFolder;
using coretest::writeFile;

// `progress` is a fraction from 0 to 1, so "PROGRESS 40" is expected as 0.4. An empty `lastLine`
// means that no plain line was found.
struct Reading {
    std::string step;
    float progress;
    std::string lastLine;
};

// The BuildState is new on each call, so the result depends on the file's bytes alone. That makes
// it a reference for a state that has already read part of the file.
Reading readWhole(const std::filesystem::path& file) {
    BuildState build;
    build.outputPath = file;
    std::string lastLine;
    readBuildOutput(build, &lastLine);
    return {build.step, build.progress, lastLine};
}

// Reads `output` from a fresh file in one go and checks what it gives.
void expectReading(const std::string& output, const Reading& expected) {
    ScratchFolder scratch;
    writeFile(scratch / "build_output.txt", output);
    const Reading got = readWhole(scratch / "build_output.txt");
    EXPECT_EQ(got.step, expected.step);
    // Fractions such as 0.07 have no exact float form, so the comparison allows a few units in the
    // last place.
    EXPECT_FLOAT_EQ(got.progress, expected.progress);
    EXPECT_EQ(got.lastLine, expected.lastLine);
}

TEST(BuildOutput, StepProgressAndLastPlainLine) {
    struct Case {
        const char* output;
        Reading expected;
    };
    // Numbers are clamped: 150 gives 1.0 and -5 gives 0. One without digits gives 0 and does not
    // keep the 40 before it, and reading stops at the first other character, so "7 of 9" is 7. A
    // keyword needs its blank: a bare "STEP" is a plain line, while "STEP " sets an empty step.
    // Just one blank is taken off, so the second one in "STEP  two" belongs to the step. Lines of
    // blanks never replace the last plain line.
    const Case cases[] = {
        {"STEP Compiling\nPROGRESS 150\nwarning: x\n", {"Compiling", 1.0f, "warning: x"}},
        {"PROGRESS 40\nPROGRESS -5\n", {"", 0.0f, ""}},
        {"PROGRESS 40\nPROGRESS abc\n", {"", 0.0f, ""}},
        {"PROGRESS   7 of 9\n", {"", 0.07f, ""}},
        {"PROGRESS 99999999999999999999\n", {"", 1.0f, ""}},
        {"STEP A\nSTEP \n", {"", 0.0f, ""}},
        {"STEP  two  blanks \r\n", {" two  blanks ", 0.0f, ""}},
        {"PROGRESS\nSTEP\n", {"", 0.0f, "STEP"}},
        {"  first  \n\t\r\n   \nPROGRESS 5\r\n", {"", 0.05f, "first"}},
        {"line one\nline two\r\r\n", {"", 0.0f, "line two"}},
        {"step Lower\nProgress 3\n", {"", 0.0f, "Progress 3"}},
        {"STEP Linking\nPROGRESS 80", {"Linking", 0.8f, ""}},
        {"", {"", 0.0f, ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        expectReading(c.output, c.expected);
    }
}

// The file grows in pieces cut anywhere, also inside a line and between its carriage return and
// line feed; after every piece the reading from where the last one ended must equal a reading
// of the whole file.
TEST(BuildOutput, ReadingOnFromTheLastEndEqualsReadingTheWholeFile) {
    // "PROG" and "RESS 15" are two plain lines and must not be joined into a progress. The text
    // ends without a line feed, so "PROGRESS 99" has to count while its line is still unfinished.
    const std::string output =
        "Preparing\r\nSTEP Recompiling\r\nPROGRESS 10\r\nPROG\nRESS 15\nPROGRESS 20\n"
        "cc1plus: warning: something\n   \nSTEP Compiling the game\nPROGRESS 55\nerror: it broke\r\n"
        "PROGRESS 60\nSTEP Link\nPROGRESS 99";
    // The fixed seed gives the same cuts on each run, so a failure can be repeated.
    std::mt19937 random(14);
    for (int round = 0; round < 40; ++round) {
        ScratchFolder scratch;
        const auto file = scratch / "build_output.txt";
        writeFile(file, "");
        BuildState build;
        build.outputPath = file;
        std::string lastLine = "kept from before";
        for (size_t at = 0; at < output.size();) {
            const size_t piece = std::uniform_int_distribution<size_t>(1, 9)(random);
            appendFile(file, output.substr(at, piece));
            at += piece;
            // An unfinished line may change its kind. After "STE" it is a plain line, but once "P
            // Link" follows it is a step, and the last plain line must fall back to the one before
            // it. Likewise "PROGRESS 5" reads as 0.05 until the second 5 makes it 0.55.
            readBuildOutput(build, &lastLine);
            const Reading whole = readWhole(file);
            ASSERT_EQ(build.step, whole.step) << "after " << at << " bytes";
            ASSERT_FLOAT_EQ(build.progress, whole.progress) << "after " << at << " bytes";
            if (!whole.lastLine.empty()) {
                ASSERT_EQ(lastLine, whole.lastLine) << "after " << at << " bytes";
            }
        }
        EXPECT_EQ(build.step, "Link");
        EXPECT_FLOAT_EQ(build.progress, 0.99f);
        EXPECT_EQ(lastLine, "error: it broke");
    }
}

TEST(BuildOutput, AMissingFileKeepsWhatWasReadAndANewFileIsReadFromItsStart) {
    ScratchFolder scratch;
    const auto file = scratch / "build_output.txt";
    BuildState build;
    build.outputPath = file;
    writeFile(file, "STEP Compiling everything\nPROGRESS 70\nlong plain line\n");
    readBuildOutput(build);

    std::filesystem::remove(file);
    std::string lastLine;
    // The first call was given no `lastLine` and the file is gone, so the text set here can come
    // from the BuildState alone.
    readBuildOutput(build, &lastLine);
    EXPECT_EQ(build.step, "Compiling everything");
    EXPECT_FLOAT_EQ(build.progress, 0.7f);
    EXPECT_EQ(lastLine, "long plain line");

    // The new file has 11 bytes and the old one had 54, so reading on from the old end would find
    // nothing. The plain line of the old file must be forgotten too.
    writeFile(file, "STEP Again\n");
    lastLine.clear();
    readBuildOutput(build, &lastLine);
    EXPECT_EQ(build.step, "Again");
    EXPECT_EQ(lastLine, "");
}

// A script that writes without line ends: what is kept of a line never passes the limit, a cut
// line still counts by its start, and the lines after it are whole again.
TEST(BuildOutput, ALineLongerThanTheLimitIsCutNotGathered) {
    const std::string longText(3 * kBuildLineLimit + 17, 'x');
    const std::string cutLine(kBuildLineLimit, 'x');
    const std::string cutStep(kBuildLineLimit - 5, 'x'); // the kept line less "STEP "
    struct Case {
        std::string output;
        Reading expected;
    };
    // The rest of a cut line has to be dropped up to its line feed. Were it taken for a new line,
    // the first case would give a last line of x's, not an empty one.
    const Case cases[] = {
        {"STEP " + longText + "\nPROGRESS 20\n", {cutStep, 0.2f, ""}},
        {"STEP " + longText, {cutStep, 0.0f, ""}},
        {longText + "\nSTEP After\n", {"After", 0.0f, cutLine}},
        {"PROGRESS 30\n" + longText, {"", 0.3f, cutLine}},
        {"PROGRESS 40" + longText + "\r\n", {"", 0.4f, ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output.substr(0, 20));
        expectReading(c.output, c.expected);
    }

    // Read on as it grows: the unfinished line held never passes the limit, however much comes.
    ScratchFolder scratch;
    const auto file = scratch / "build_output.txt";
    writeFile(file, "STEP ");
    BuildState build;
    build.outputPath = file;
    const std::string block(1 << 20, 'y');
    for (int round = 0; round < 16; ++round) {
        appendFile(file, block);
        readBuildOutput(build);
        // After 16 rounds the line is 16 MiB long. The step stays at the limit less the five
        // characters of "STEP ".
        ASSERT_LE(build.unfinishedLine.size(), kBuildLineLimit);
        ASSERT_EQ(build.step.size(), kBuildLineLimit - 5);
    }
    // The line feed ends the long line, so nothing is held any more and the next line is read from
    // its own start.
    appendFile(file, "\nPROGRESS 64\n");
    readBuildOutput(build);
    EXPECT_EQ(build.unfinishedLine, "");
    EXPECT_FLOAT_EQ(build.progress, 0.64f);
    EXPECT_EQ(build.step, std::string(kBuildLineLimit - 5, 'y'));
}

TEST(BuildOutcome, ExitCodesAndTheirMessages) {
    struct Case {
        bool read;
        std::uint32_t code;
        const char* lastLine;
        const char* status;
        bool isError;
    };
    // Code 0 is a success whatever the last line says. Codes 10 and 11 have messages of their own,
    // and that of 10 goes before the last line. Any other code shows the last line, or names the
    // log when that is empty.
    const Case cases[] = {
        {true, 0, "", "The game is built. Press Play.", false},
        {true, 0, "warning: x", "The game is built. Press Play.", false},
        {true, 10, "error: cl.exe not found",
         "Microsoft's C++ tools are missing. Run Brackwen Setup again: it offers to install them.", true},
        {true, 11, "", "The game files are not set up yet: use Change game disc first.", true},
        {true, 1, "", "Building failed: see build_log.txt", true},
        {true, 1, "error: it broke", "Building failed: error: it broke", true},
        {true, 0xFFFFFFFEu, "x", "Building failed: x", true},
        {true, 0xC0000005u, "", "Building failed: see build_log.txt", true},
        {true, 137, "", "Building failed: see build_log.txt", true},
        // A code that could not be read is no success, whatever value it was left at.
        {false, 0, "", "Building failed: see build_log.txt", true},
        {false, 10, "half written", "Building failed: half written", true},
    };
    for (const Case& c : cases) {
        const BuildOutcome outcome = buildOutcome(c.read, c.code, c.lastLine);
        EXPECT_EQ(outcome.status, c.status) << c.code;
        EXPECT_EQ(outcome.isError, c.isError) << c.code;
    }
}

} // namespace
