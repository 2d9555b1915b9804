#pragma once

// Generated text compiled by the host compiler against the test runtime, whose headers declare
// exactly the names generated code may use. Each test writes into its own folder: CTest runs the
// tests as parallel processes, and each writes its own generated headers.

#include "codegen/generated_code_contract.h"
#include "test_files.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace quomp::testing {

// <test binary dir>/<group>/<running test's name>, created.
inline std::filesystem::path testWorkFolder(const std::string& group) {
    const std::filesystem::path dir = std::filesystem::path(BKW_TEST_BINARY_DIR) / group /
                                      ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::create_directories(dir);
    return dir;
}

inline void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    ASSERT_TRUE(out.good()) << path;
}

// The two generated headers in dir, declaring the given functions the way the output writer does.
inline void writeGeneratedHeaders(const std::filesystem::path& dir, const std::vector<std::string>& names) {
    std::string functions = fmt::format("#ifndef {0}\n#define {0}\n\n", contract::kFunctionHeaderGuard);
    functions += contract::kFunctionHeaderIncludes;
    functions += contract::kFunctionHeaderForwardDeclarations;
    functions += "\n";
    for (const std::string& n : names) functions += contract::functionSignature(n) + ";\n";
    functions += "\n#endif\n";
    writeFile(dir / contract::kFunctionHeaderFile, functions);

    std::string stubs(contract::kStubHeaderIncludes);
    for (const std::string& n : names) stubs += contract::stubHeaderPrototype(n);
    writeFile(dir / contract::kStubHeaderFile, stubs);
}

struct CompileResult {
    int status;
    std::string output;
};

// flags start with the mode, "-fsyntax-only" or "-E", and add the test's own switches; the output
// of -E goes to out. The headers in dir are found before the runtime's generated ones.
inline CompileResult runRuntimeCompiler(const std::filesystem::path& dir, const std::filesystem::path& source,
                                        const std::string& flags, const std::filesystem::path& out = {}) {
    const std::filesystem::path log = source.string() + ".log";
    const std::string command = fmt::format(
        "'{}' -std=c++20 -msse4.1 {} -I '{}' -I '{}' -I '{}' '{}' {} 2>'{}'", BKW_HOST_CXX, flags,
        BKW_RUNTIME_INCLUDE_DIR, BKW_RUNTIME_GENERATED_DIR, dir.string(), source.string(),
        out.empty() ? std::string(">/dev/null") : fmt::format("-o '{}'", out.string()), log.string());
    const int status = std::system(command.c_str());
    return {status, readFile(log)};
}

// The recompiled-file prologue, the generated headers it names and the function bodies, written to
// dir/<stem>.cpp and checked with the given flags.
inline CompileResult compileRecompiledFile(const std::filesystem::path& dir, const std::string& stem,
                                           const std::vector<std::string>& names, const std::string& functions,
                                           const std::string& flags) {
    writeGeneratedHeaders(dir, names);
    const std::filesystem::path source = dir / (stem + ".cpp");
    writeFile(source, std::string(contract::kRecompiledFilePrologue) + functions);
    return runRuntimeCompiler(dir, source, "-fsyntax-only " + flags);
}

} // namespace quomp::testing
