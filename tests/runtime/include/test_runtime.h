// The harness side of the test runtime: configuring a PS2Runtime, reaching guest registers and
// memory from tests, loading a guest ELF and the top loop. Generated code never includes this.
#pragma once

#include "ps2_runtime.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace bkw_test_runtime {

// Thrown by the exit system call to end the run; not a std::exception, so nothing on the way
// mistakes it for a fault.
struct GuestExit {
    int code;
};

// Everything that stops a run abnormally: unknown handlers, unsupported system calls, accesses
// outside the modelled memory, missing function-table entries, guest exceptions.
class GuestFault : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class CheckpointMode { Never, Always, EveryNth };

struct CheckpointPolicy {
    CheckpointMode mode = CheckpointMode::Never;
    uint32_t period = 1;
};

struct FunctionTable {
    uint32_t base = 0;
    uint32_t slotCount = 0;
    const PS2Runtime::RecompiledFunction* slots = nullptr;
};

// Main RAM, 32 MiB, zero-filled, 16-byte aligned.
class GuestRam {
public:
    GuestRam();
    uint8_t* data() { return bytes.get(); }
    const uint8_t* data() const { return bytes.get(); }
    static constexpr uint32_t size = 32u << 20;

private:
    struct AlignedFree {
        void operator()(uint8_t* p) const;
    };
    std::unique_ptr<uint8_t, AlignedFree> bytes;
};

void setCheckpointPolicy(PS2Runtime& runtime, CheckpointPolicy policy);
void setFunctionTable(PS2Runtime& runtime, FunctionTable table);
// Calls nested deeper than this unwind to the top loop instead, which keeps the host stack small.
void setMaxCallDepth(PS2Runtime& runtime, uint32_t depth);
const std::string& guestOutput(const PS2Runtime& runtime);
uint64_t checkpointQueries(const PS2Runtime& runtime);
uint64_t gifKickCount(const PS2Runtime& runtime);
uint64_t tracedWriteCount();

// The runtime's own view of the modelled non-RAM regions (scratchpad, hardware registers).
uint32_t peekDevice32(const PS2Runtime& runtime, uint32_t address);

uint64_t gprLow(const R5900Context& ctx, int reg);
uint64_t gprHigh(const R5900Context& ctx, int reg);
void setGpr(R5900Context& ctx, int reg, uint64_t low, uint64_t high = 0);

// Copies the ELF file's loadable segments into RAM and answers the entry point. Throws
// GuestFault on anything that is not a little-endian 32-bit MIPS executable that fits.
uint32_t loadGuestElf(const std::vector<uint8_t>& file, uint8_t* rdram);
std::vector<uint8_t> readFileBytes(const std::string& path);

constexpr uint32_t kInitialStackPointer = 0x01FFFF00u;

struct RunResult {
    int exitCode = 0;
    bool faulted = false;
    std::string fault;
};

// Runs functions from the runtime's table, starting at ctx.pc, until the guest exits or faults.
RunResult runTopLoop(uint8_t* rdram, R5900Context& ctx, PS2Runtime& runtime);

} // namespace bkw_test_runtime
