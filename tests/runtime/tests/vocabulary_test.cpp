// Generated text may name the runtime vocabulary and nothing else: texts in the shapes the
// translators write compile against the runtime headers, and names outside the vocabulary do not.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

const std::string kSource = BKW_SOURCE_DIR;
// Also passed as an include path, so that the fixture's angle-bracket includes are found.
const std::string kFixtures = kSource + "/tests/runtime/tests/vocabulary";

// Only syntax and types are checked, so nothing is linked and undefined functions do no harm. With
// -Werror a mere warning counts as a failure. Every failure looks the same from here, even a
// missing g++, because the error text is discarded.
bool compiles(const std::string& file, const std::string& defines = "") {
    const std::string command = "g++ -std=c++20 -msse4.1 -Wall -Wextra -Werror -fsyntax-only -I" + kSource +
                                "/tests/runtime/include -I" BKW_BINARY_DIR "/tests/runtime/generated -I" + kFixtures + " " +
                                defines + " " + file + " 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

// The name becomes part of the file name, so probes with different names do not overwrite each
// other. The stream closes on return, which puts the text on disk before the compiler reads it.
std::string functionWith(const std::string& statement, const std::string& name) {
    const std::string path = std::string(BKW_TEST_BINARY_DIR) + "/vocabulary_" + name + ".cpp";
    std::ofstream out(path);
    // The void casts keep unused parameters from failing the build under -Wextra and -Werror.
    out << "#include \"ps2_runtime_macros.h\"\n#include \"ps2_runtime.h\"\n#include \"ps2_syscalls.h\"\n"
           "#include \"ps2_stubs.h\"\n#include \"ps2_log.h\"\n"
           "void probe(uint8_t* rdram, R5900Context* ctx, PS2Runtime *runtime) {\n"
           "    (void)rdram; (void)ctx; (void)runtime;\n    "
        << statement << "\n}\n";
    return path;
}

TEST(Vocabulary, GeneratedShapesCompileWithEverySwitchSetting) {
    // The strict-return switch is tried undefined, as 1 and as 0, since the fixture tests both
    // that it is defined and its value.
    for (const char* defines : {"", "-DPS2_FUNCTION_LOG_TRACKER -D_DEBUG -DTAVX_STRICT_RETURN_DIAGNOSTICS=1",
                                "-DTAVX_STRICT_RETURN_DIAGNOSTICS=0"}) {
        EXPECT_TRUE(compiles(kFixtures + "/recompiled_function.cpp", defines)) << defines;
        EXPECT_TRUE(compiles(kFixtures + "/stub_function.cpp", defines)) << defines;
    }
}

TEST(Vocabulary, NamesOutsideItDoNotCompile) {
    // A valid statement must compile first; otherwise a broken compiler or include path would make
    // all the refusals below pass for the wrong reason.
    ASSERT_TRUE(compiles(functionWith("SET_GPR_U32(ctx, 2, GPR_U32(ctx, 3));", "baseline")));
    // Each row is one statement with one name outside the vocabulary, so a refusal can be traced
    // to that name.
    const struct {
        const char* name;
        const char* statement;
    } outside[] = {
        {"gpr_member", "ctx->gprs[3].low = 1;"},
        {"invented_member", "ctx->r[3] = 1;"},
        {"invented_macro", "SET_GPR_U16(ctx, 2, 1);"},
        {"invented_memory_macro", "(void)READ24(0u);"},
        {"invented_method", "runtime->loadElf(rdram);"},
        {"harness_api", "(void)bkw_test_runtime::guestOutput(*runtime);"},
        {"unknown_stub", "ps2_stubs::NotAHandler(rdram, ctx, runtime);"},
        {"stub_as_syscall", "ps2_syscalls::memcpy(rdram, ctx, runtime);"},
        {"case_matters", "ps2_stubs::Printf(rdram, ctx, runtime);"},
        {"unknown_branch_kind", "(void)PS2Runtime::GuestBranchKind::Call;"},
    };
    for (const auto& probe : outside) {
        EXPECT_FALSE(compiles(functionWith(probe.statement, probe.name))) << probe.statement;
    }
}

} // namespace
