// The main program linked with one recompiled guest: loads the guest ELF, runs it from its entry
// point through the generated function table and reports like the guest process would: the
// guest's output on standard output and its exit code as the exit status.
// Usage: <runner> <guest.elf> [--checkpoints never|always|every:N]
#include "test_runtime.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

extern const uint32_t g_quompiledFunctionTableBase;
extern const uint32_t g_quompiledFunctionTableSlotCount;
extern PS2Runtime::RecompiledFunction g_quompiledFunctionTable[];

namespace {

bool parsePolicy(const std::string& text, bkw_test_runtime::CheckpointPolicy& policy) {
    using bkw_test_runtime::CheckpointMode;
    if (text == "never") policy = {CheckpointMode::Never, 1};
    else if (text == "always") policy = {CheckpointMode::Always, 1};
    else if (text.rfind("every:", 0) == 0 && text.size() > 6) {
        char* end = nullptr;
        unsigned long n = std::strtoul(text.c_str() + 6, &end, 10);
        if (*end != '\0' || n == 0 || n > 0xFFFFFFFFul) return false;
        policy = {CheckpointMode::EveryNth, static_cast<uint32_t>(n)};
    } else {
        return false;
    }
    return true;
}

// Guest faults are reported with a status no test guest uses for its own exit.
constexpr int kFaultStatus = 125;

} // namespace

int main(int argc, char** argv) {
    bkw_test_runtime::CheckpointPolicy policy;
    if (argc != 2 && !(argc == 4 && std::strcmp(argv[2], "--checkpoints") == 0 && parsePolicy(argv[3], policy))) {
        std::fprintf(stderr, "usage: %s <guest.elf> [--checkpoints never|always|every:N]\n", argv[0]);
        return 2;
    }
    try {
        bkw_test_runtime::GuestRam ram;
        PS2Runtime runtime;
        R5900Context ctx;
        bkw_test_runtime::setCheckpointPolicy(runtime, policy);
        bkw_test_runtime::setFunctionTable(
            runtime, {g_quompiledFunctionTableBase, g_quompiledFunctionTableSlotCount, g_quompiledFunctionTable});
        ctx.pc = bkw_test_runtime::loadGuestElf(bkw_test_runtime::readFileBytes(argv[1]), ram.data());
        bkw_test_runtime::setGpr(ctx, 29, bkw_test_runtime::kInitialStackPointer);
        const auto result = bkw_test_runtime::runTopLoop(ram.data(), ctx, runtime);
        const std::string& output = bkw_test_runtime::guestOutput(runtime);
        std::fwrite(output.data(), 1, output.size(), stdout);
        std::fflush(stdout);
        if (result.faulted) {
            std::fprintf(stderr, "guest fault: %s\n", result.fault.c_str());
            return kFaultStatus;
        }
        return result.exitCode;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "runner: %s\n", e.what());
        return kFaultStatus;
    }
}
