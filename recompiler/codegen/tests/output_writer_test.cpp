#include "output_test_program.h"

#include "codegen/generated_code_contract.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

namespace quomp::testing {
namespace {

using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

// rfind with start position 0 can match at the beginning of the line alone, which makes it a
// prefix test. The prefix is 13 characters long, hence substr(13); the two must change together.
// Other output is dropped, so a test can compare the remaining lines as one exact list.
std::vector<std::string> progressLines(const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("[recompiler] ", 0) == 0) lines.push_back(line.substr(13));
    return lines;
}

std::string quoted(const std::filesystem::path& p) { return quotedPathText(p); }

TEST(OutputPhase, CombinedRunWritesEveryFileInOrder) {
    std::filesystem::path folder = freshFolder("combined_order");
    Program p;
    p.addRecompiled("start", 0x1000);
    p.addStub("printf", 0x1040);
    p.addStub("printf_again", 0x1040); // same start: one name, one stub prototype
    p.addSkipped("odd\"name", 0x1080);
    // Pushed directly instead of through one of the add helpers, so it is marked neither as
    // recompiled, stub nor skipped. The exact header texts below have no entry for 0x10c0.
    p.functions.push_back(Function{"not_emitted", 0x10c0, 0x10c8});
    p.runtime.valid = true;
    p.runtime.entryPoint = 0x1000;
    OutputRun run(p, folder, true, 1);

    CaptureStdout();
    run.run();
    std::string out = GetCapturedStdout();

    EXPECT_EQ(progressLines(out),
              (std::vector<std::string>{
                  "generated function header file: " + quoted(folder / "ps2_recompiled_functions.h"),
                  "wrote combined output to " + quoted(folder / "ps2_recompiled_functions.cpp"),
                  "generated function registration file: " + quoted(folder / "register_functions.cpp"),
                  "generated stub header file: " + quoted(folder / "ps2_recompiled_stubs.h"),
              }));
    EXPECT_EQ(readFile(folder / "ps2_recompiled_functions.h"),
              "#ifndef PS2_RECOMPILED_FUNCTIONS_H\n#define PS2_RECOMPILED_FUNCTIONS_H\n\n#include <cstdint>\n\n"
              "struct R5900Context;\nclass PS2Runtime;\n\n"
              "void start_0x1000(uint8_t* rdram, R5900Context* ctx, PS2Runtime *runtime);\n"
              "void printf_again_0x1040(uint8_t* rdram, R5900Context* ctx, PS2Runtime *runtime);\n"
              "void printf_again_0x1040(uint8_t* rdram, R5900Context* ctx, PS2Runtime *runtime);\n"
              "void odd_name_0x1080(uint8_t* rdram, R5900Context* ctx, PS2Runtime *runtime);\n"
              "\n#endif // PS2_RECOMPILED_FUNCTIONS_H\n");
    EXPECT_EQ(readFile(folder / "ps2_recompiled_stubs.h"),
              "#pragma once\n\n#include <cstdint>\n#include \"ps2_runtime.h\"\n#include \"ps2_syscalls.h\"\n\n"
              "void printf_again_0x1040(uint8_t* rdram, R5900Context* ctx, PS2Runtime* runtime);\n"
              "void odd_name_0x1080(uint8_t* rdram, R5900Context* ctx, PS2Runtime* runtime);\n");

    // Each text is followed by two line breaks; the later of two stubs at one start gives the body.
    const std::unordered_map<uint32_t, std::string> none;
    std::string skipBody = makeStubBody(p.functions[3], "odd_name_0x1080", none);
    std::string stubBody = makeStubBody(p.functions[2], "printf_again_0x1040", none);
    std::string combined = readFile(folder / "ps2_recompiled_functions.cpp");
    ASSERT_EQ(combined.rfind(contract::kCombinedFilePrologue, 0), 0u);
    // Both stub entries at 0x1040 are written out, and both carry the body of the later one, so
    // the same text is expected twice before the skipped function.
    std::string tail = stubBody + "\n\n" + stubBody + "\n\n" + skipBody + "\n\n";
    // Stops the test before the unsigned subtraction below can wrap around on a file that is too
    // short.
    ASSERT_GT(combined.size(), tail.size());
    EXPECT_EQ(combined.substr(combined.size() - tail.size()), tail);
    std::string first = combined.substr(contract::kCombinedFilePrologue.size(),
                                        combined.size() - tail.size() - contract::kCombinedFilePrologue.size());
    EXPECT_EQ(first.rfind("// Function: start\n", 0), 0u) << first;
    // Four characters: the closing brace, the line break that ends the recompiled text, and the
    // two breaks that follow each text.
    EXPECT_EQ(first.substr(first.size() - 4), "}\n\n\n"); // a recompiled text ends in "}\n"
    EXPECT_NE(skipBody.find("TODO_NAMED(\"odd\\\"name\""), std::string::npos);

    std::string registration = readFile(folder / "register_functions.cpp");
    EXPECT_NE(registration.find("g_quompiledFunctionTable[0] = start_0x1000; // 0x1000\n"), std::string::npos);
    // The table index is the distance from the first start in 4-byte instructions: (0x1040 -
    // 0x1000) / 4 = 16.
    EXPECT_NE(registration.find("g_quompiledFunctionTable[16] = printf_again_0x1040; // 0x1040\n"), std::string::npos);

    EXPECT_EQ(readFolder(folder).size(), 4u);
    // The run drops its decoded instructions and generated stub texts once they are written, while
    // the names and the entry function name stay available.
    EXPECT_TRUE(run.program.decoded.empty());
    EXPECT_TRUE(run.generatedStubs.empty());
    // Three distinct starts have a name (0x1000, 0x1040, 0x1080), while the counter below reaches
    // 4 because the two stubs at 0x1040 count separately.
    EXPECT_EQ(run.functionNames.size(), 3u);
    EXPECT_EQ(run.program.runtime.entryFunctionName, "start_0x1000");
    EXPECT_EQ(run.diagnostics.counters().generatedFunctions, 4u);
}

TEST(OutputPhase, PerFunctionFilesCarryTheirOwnPrologues) {
    std::filesystem::path folder = freshFolder("per_function");
    Program p;
    p.addRecompiled("", 0x100);
    p.addStub("FlushCache", 0x140);
    OutputRun run(p, folder, false, 1);
    CaptureStdout();
    run.run();
    std::vector<std::string> lines = progressLines(GetCapturedStdout());
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "wrote individual function files to " + folder.string());

    auto files = readFolder(folder);
    // Two function files plus the function header, the stub header and the registration file. The
    // size is taken before the operator[] lookups, which would insert an empty entry for a missing
    // name.
    EXPECT_EQ(files.size(), 5u);
    ASSERT_TRUE(files.count("func_0x100.cpp"));
    EXPECT_EQ(files["func_0x100.cpp"].rfind(std::string(contract::kRecompiledFilePrologue) + "// Function: \n", 0), 0u);
    const std::unordered_map<uint32_t, std::string> none;
    // A stub in its own file is followed by one line break, not by the two used in the combined
    // file.
    EXPECT_EQ(files["FlushCache_0x140.cpp"],
              std::string(contract::kStubFilePrologue) + makeStubBody(p.functions[1], "FlushCache_0x140", none) + "\n");
    EXPECT_NE(files["FlushCache_0x140.cpp"].find("    ps2_syscalls::FlushCache(rdram, ctx, runtime); \n}\n"),
              std::string::npos);
}

TEST(OutputPhase, WorkerLineOnlyWhenThePoolSharesWork) {
    struct Case {
        int functions;
        bool lowMemory;
        unsigned workers;
        // Low-memory mode silences the line even with 8 workers, and so do zero or one function
        // with 4 workers. Six functions with 4 workers is the one case that prints it, which is
        // why the text searched for can contain a fixed 4.
        bool line;
    } cases[] = {{6, true, 8, false}, {1, false, 4, false}, {6, false, 4, true}, {0, false, 4, false}};
    for (const Case& c : cases) {
        std::filesystem::path folder = freshFolder("worker_line");
        OutputRun run(mixedProgram(c.functions), folder, true, c.workers);
        run.config.lowMemoryMode = c.lowMemory;
        CaptureStdout();
        run.run();
        std::string out = GetCapturedStdout();
        EXPECT_EQ(out.find("[recompiler] generating function output with 4 worker(s)\n") != std::string::npos, c.line)
            << c.functions << " functions";
        EXPECT_EQ(out.find("worker(s)") != std::string::npos, c.line);
        std::string combined = readFile(folder / "ps2_recompiled_functions.cpp");
        if (c.functions == 0) {
            // An empty program still produces the combined file, holding the prologue and nothing
            // else.
            EXPECT_EQ(combined, contract::kCombinedFilePrologue);
        } else {
            EXPECT_NE(combined.find("fn0_0x100000"), std::string::npos);
        }
    }
}

// Whatever the worker count, and in repeated runs, every file has the same bytes. Two functions
// at one start share a path in per-function mode: the later one in list order must win.
TEST(OutputPool, FilesAreIdenticalForEveryWorkerCount) {
    Program p = mixedProgram(240);
    p.addRecompiled("shared_first", 0x200000);
    // The different end makes the second function's content differ from the first, so a wrong
    // winner at the shared path changes the bytes.
    p.addRecompiled("shared_second", 0x200000).end = 0x200010;
    for (bool singleFile : {true, false}) {
        std::map<std::string, std::string> reference;
        // The single-worker run comes first and becomes the reference; 8 and 2 appear twice to
        // catch differences between repeated runs.
        for (unsigned workers : {1u, 2u, 8u, 0u, 8u, 2u}) {
            std::filesystem::path folder = freshFolder("identity");
            OutputRun run(p, folder, singleFile, workers);
            CaptureStdout();
            run.run();
            // The text is not needed, but the capture has to be ended before the next round starts
            // another one.
            GetCapturedStdout();
            auto files = readFolder(folder);
            if (reference.empty()) {
                reference = files;
                // 242 functions share 241 starts, so per-function mode gives 241 files next to the
                // three common ones.
                ASSERT_EQ(reference.size(), singleFile ? 4u : 3u + 241u);
                if (!singleFile) {
                    EXPECT_NE(reference["shared_second_0x200000.cpp"].find("// Function: shared_second\n"),
                              std::string::npos);
                }
                continue;
            }
            ASSERT_EQ(files.size(), reference.size()) << "workers " << workers;
            // A missing name would read as an empty string here and fail the comparison.
            // EXPECT_TRUE on == keeps a mismatch from printing two whole files.
            for (const auto& [name, text] : reference) EXPECT_TRUE(files[name] == text) << name << ", workers " << workers;
        }
    }
}

// A second run into the same folder writes nothing, the file that two functions share included
// (writing the first function's text and then the second's would change it on every run).
TEST(OutputPool, RerunLeavesEveryFileAlone) {
    Program p = mixedProgram(40);
    p.addRecompiled("shared_first", 0x200000);
    p.addRecompiled("shared_second", 0x200000).end = 0x200010;
    const auto longAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 365 * 20);
    for (bool singleFile : {true, false}) {
        for (unsigned workers : {1u, 4u}) {
            std::filesystem::path folder = freshFolder("rerun");
            for (int pass = 0; pass < 2; ++pass) {
                OutputRun run(p, folder, singleFile, workers);
                CaptureStdout();
                run.run();
                GetCapturedStdout();
                if (pass == 0)
                    for (const auto& entry : std::filesystem::directory_iterator(folder))
                        std::filesystem::last_write_time(entry.path(), longAgo);
            }
            for (const auto& entry : std::filesystem::directory_iterator(folder))
                EXPECT_EQ(std::filesystem::last_write_time(entry.path()), longAgo)
                    << entry.path().filename() << (singleFile ? ", combined" : ", per function") << ", workers "
                    << workers;
        }
    }
}

} // namespace
} // namespace quomp::testing
