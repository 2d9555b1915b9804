// The output phase under failure: a worker that cannot make its text, files that cannot be
// written, and the memory bound of the pool.
#include "output_test_program.h"

#include "codegen/output_sources.h"
#include "full_device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace quomp::testing {
namespace {

using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

// Runs the output phase with its report kept off the screen; what it threw, empty for nothing.
std::string thrownBy(OutputRun& run) {
    std::string thrown;
    CaptureStdout();
    try {
        run.run();
    } catch (const std::runtime_error& e) {
        thrown = e.what();
    }
    GetCapturedStdout();
    return thrown;
}

// Texts made quickly and written slowly (one file each) pile up unless finished texts count
// against the bound as well as queued and running ones.
TEST(OutputPool, FinishedTextsCountAgainstTheBound) {
    Program p;
    std::map<uint32_t, std::string> stubs;
    for (uint32_t i = 0; i < 6000; ++i) {
        p.addStub("s" + std::to_string(i), 0x1000 + i * 8);
        stubs[0x1000 + i * 8] = std::string(200, 'x');
    }
    std::vector<const Function*> emitted;
    for (const Function& f : p.functions) emitted.push_back(&f);
    Diagnostics diagnostics;
    SourceContext context{stubs, p.decoded, diagnostics};
    CodeGenerator generator(p.symbols, &p.sections);

    for (bool singleFile : {false, true}) {
        std::filesystem::path folder = freshFolder("bound");
        std::vector<std::filesystem::path> paths;
        for (const Function& f : p.functions) paths.push_back(folder / (f.name + ".cpp"));
        OutputPoolStats stats;
        CaptureStdout();
        if (singleFile)
            writeCombinedSources(context, generator, emitted, 4, folder / "all.cpp", &stats);
        else
            writeFunctionSources(context, generator, emitted, paths, 4, &stats);
        GetCapturedStdout();
        EXPECT_EQ(stats.limit, 32u);
        EXPECT_GE(stats.peakHeld, 1u);
        EXPECT_LE(stats.peakHeld, stats.limit) << (singleFile ? "combined" : "per function");
    }
}

// A recompiled function without its decoded list cannot be made: the worker that meets it stops
// the pool, every thread is joined and the first error reaches the caller.
TEST(OutputPool, WorkerFailureStopsThePoolAndIsRethrown) {
    for (bool singleFile : {true, false}) {
        for (unsigned workers : {1u, 4u}) {
            Program p = mixedProgram(400);
            Function& broken = p.functions[40];
            ASSERT_TRUE(broken.isRecompiled);
            p.decoded.erase(broken.start);
            std::filesystem::path folder = freshFolder("worker_failure");
            OutputRun run(p, folder, singleFile, workers);
            bool outOfRange = false;
            CaptureStdout();
            try {
                run.run();
            } catch (const std::out_of_range&) {
                outOfRange = true;
            }
            std::string out = GetCapturedStdout();
            EXPECT_TRUE(outOfRange);

            std::vector<DiagnosticEvent> events = run.diagnostics.events();
            int codegen = 0;
            for (const DiagnosticEvent& e : events) {
                if (e.category != "codegen") continue;
                ++codegen;
                EXPECT_EQ(e.functionName, "fn40");
                EXPECT_EQ(e.address, 0x100000u + 40 * 0x40);
                EXPECT_EQ(e.message.rfind("Error generating code: ", 0), 0u) << e.message;
            }
            EXPECT_EQ(codegen, 1);
            ASSERT_FALSE(events.empty());
            EXPECT_EQ(events.back().category, "output");
            EXPECT_EQ(events.back().severity, DiagnosticSeverity::Error);
            EXPECT_NE(out.find("========== Quomp report =========="), std::string::npos);
            EXPECT_NE(out.find("[error] output - "), std::string::npos);
            // Files written before the failure stay; nothing after the sources is written.
            EXPECT_TRUE(std::filesystem::exists(folder / "ps2_recompiled_functions.h"));
            EXPECT_FALSE(std::filesystem::exists(folder / "register_functions.cpp"));
            EXPECT_FALSE(std::filesystem::exists(folder / "fn40_0x100a00.cpp"));
            if (!singleFile) {
                EXPECT_LT(readFolder(folder).size(), 401u);
            }
        }
    }
}

// Writes that fail after a successful open: the run must fail with the file named, never end as
// if the files were complete. Every other file is already there and unchanged, so the one that
// is missing is the only one written, on a disk with no room left.
TEST(OutputFiles, FullDiskFailsTheRun) {
    struct Case {
        const char* file;
        bool singleFile;
        int functions;
        unsigned workers;
        const char* thrown; // the path is appended
        bool fileEvent;     // the "file" Error names the path and the reason
    } cases[] = {
        {"ps2_recompiled_functions.h", true, 8, 1, "Failed to generate function header", true},
        {"ps2_recompiled_functions.cpp", true, 8, 1, "Failed to finish combined output: ", false},
        {"ps2_recompiled_functions.cpp", true, 8, 4, "Failed to finish combined output: ", false},
        // More than the file's buffer: the failure shows while the pool still runs.
        {"ps2_recompiled_functions.cpp", true, 6000, 1, "Failed while writing combined output: ", false},
        {"ps2_recompiled_functions.cpp", true, 6000, 4, "Failed while writing combined output: ", false},
        {"fn3_0x1000c0.cpp", false, 8, 1, "Failed to write function output: ", true},
        {"fn3_0x1000c0.cpp", false, 8, 4, "Failed to write function output: ", true},
        {"register_functions.cpp", false, 8, 4, "Failed to write function registration file: ", true},
        {"ps2_recompiled_stubs.h", true, 8, 4, "Failed to generate stub header", true},
    };
    for (const Case& c : cases) {
        std::filesystem::path folder = testRunsRoot() / "full_disk";
        std::filesystem::path target = folder / c.file;
        std::string expected = c.thrown;
        if (expected.back() == ' ') expected += target.string();
        FullDeviceRun outcome = runOnFullDevice(
            folder,
            [&](const std::filesystem::path&) {
                OutputRun first(mixedProgram(c.functions), folder, c.singleFile, c.workers);
                CaptureStdout();
                first.run();
                GetCapturedStdout();
                std::filesystem::remove(target);
            },
            [&] {
                OutputRun run(mixedProgram(c.functions), folder, c.singleFile, c.workers);
                const std::string thrown = thrownBy(run);
                const bool fileEvent =
                    run.hasEvent("file", "Failed to write file: " + target.string() + ": No space left on device");
                return thrown + (run.hasEvent("output", thrown) ? " (output event)" : "") +
                       (fileEvent ? " (file event)" : "");
            });
        if (!outcome.ran) GTEST_SKIP() << outcome.answer;
        EXPECT_EQ(outcome.answer, expected + " (output event)" + (c.fileEvent ? " (file event)" : ""))
            << c.functions << " functions, " << c.workers << " workers";
    }
}

// Function files are written by the workers side by side, so several can fail at once: the
// run still reports one failure, and names the same file in its error and in what it throws.
TEST(OutputFiles, OfManyFilesThatCannotBeWrittenOneIsReported) {
    std::filesystem::path folder = freshFolder("many_unwritable");
    {
        OutputRun first(mixedProgram(400), folder, false, 4);
        CaptureStdout();
        first.run();
        GetCapturedStdout();
    }
    // Every recompiled function's file becomes a folder; the stubs' files stay writable.
    int blocked = 0;
    for (const auto& [name, text] : readFolder(folder)) {
        if (name.rfind("fn", 0) != 0) continue;
        std::filesystem::remove(folder / name);
        std::filesystem::create_directories(folder / name / "inside");
        ++blocked;
    }
    ASSERT_GT(blocked, 100);
    OutputRun run(mixedProgram(400), folder, false, 4);
    const std::string thrown = thrownBy(run);
    std::vector<std::string> fileErrors;
    for (const DiagnosticEvent& e : run.diagnostics.events())
        if (e.category == "file") fileErrors.push_back(e.message);
    ASSERT_EQ(fileErrors.size(), 1u);
    const std::string openPrefix = "Failed to open file for writing: ";
    ASSERT_EQ(fileErrors[0].rfind(openPrefix, 0), 0u) << fileErrors[0];
    EXPECT_EQ(thrown, "Failed to write function output: " + fileErrors[0].substr(openPrefix.size()));
    EXPECT_TRUE(run.hasEvent("output", thrown));
    for (const auto& [name, text] : readFolder(folder)) EXPECT_FALSE(name.ends_with(".tmp")) << name;
}

// The function table is made beside the sources when there are workers; its failure is still
// reported where it was, after the sources, once, and the report reads as with one worker.
TEST(OutputFiles, AFunctionTableErrorReadsTheSameWithWorkers) {
    for (bool singleFile : {true, false}) {
        std::vector<std::string> reports[2];
        for (unsigned workers : {1u, 4u}) {
            Program p = mixedProgram(40);
            p.runtime.entryPoint = 0x100002; // owned by no function, and not on an instruction
            p.runtime.entryFunctionName = "boot";
            std::filesystem::path folder = freshFolder("table_error");
            OutputRun run(std::move(p), folder, singleFile, workers);
            EXPECT_EQ(thrownBy(run), "Unaligned function table entry for boot at 0x100002");
            EXPECT_TRUE(std::filesystem::exists(folder / (singleFile ? "ps2_recompiled_functions.cpp" : "fn0_0x100000.cpp")));
            EXPECT_FALSE(std::filesystem::exists(folder / "register_functions.cpp"));
            for (const DiagnosticEvent& e : run.diagnostics.events())
                reports[workers > 1].push_back(e.category + ": " + e.message);
        }
        EXPECT_EQ(reports[1], reports[0]) << (singleFile ? "combined" : "per function");
        EXPECT_EQ(std::count(reports[0].begin(), reports[0].end(),
                             "function-table: Unaligned function table entry for boot at 0x100002"),
                  1);
    }
}

TEST(OutputFiles, UnopenablePathIsAFileError) {
    std::filesystem::path folder = freshFolder("unopenable");
    std::filesystem::path notAFolder = folder / "plain_file";
    std::ofstream(notAFolder) << "x";
    OutputRun run(mixedProgram(3), notAFolder, false, 2);
    EXPECT_FALSE(thrownBy(run).empty());
    EXPECT_TRUE(run.hasEvent("file", "Failed to open file for writing: " + (notAFolder / "ps2_recompiled_functions.h").string()));
    EXPECT_TRUE(run.hasEvent("output", "Failed to generate function header"));
}

} // namespace
} // namespace quomp::testing
