// The private state behind PS2Runtime, shared by the runtime's own source files.
#pragma once

#include "test_runtime.h"

#include <array>
#include <string>
#include <vector>

namespace bkw_runtime_detail {
// Each buffer starts zero-filled, so a byte that nothing has written yet reads as 0 until a store
// reaches it.
struct RuntimeState {
    std::string output;
    uint64_t gifKicks = 0;
    std::vector<uint8_t> scratchpad = std::vector<uint8_t>(0x4000);
    std::vector<uint8_t> hardwareRegisters = std::vector<uint8_t>(0x10000);
    std::vector<uint8_t> vuMemory = std::vector<uint8_t>(0x10000);
    std::vector<uint8_t> gsRegisters = std::vector<uint8_t>(0x2000);
};

// Static accessors through which the runtime's sources and the free functions of the test API
// reach PS2Runtime's own members.
struct RuntimeAccess {
    static RuntimeState& state(PS2Runtime& runtime) { return *runtime.state; }
    static const RuntimeState& state(const PS2Runtime& runtime) { return *runtime.state; }
    static void setCheckpoints(PS2Runtime& runtime, bkw_test_runtime::CheckpointPolicy policy) {
        using bkw_test_runtime::CheckpointMode;
        // Folds the mode into one number: Never becomes 0, Always becomes 1, and otherwise the
        // policy's own period is kept. The period given with Never or Always is ignored. Setting a
        // policy also restarts the query count.
        runtime.checkpointPeriod = policy.mode == CheckpointMode::Never ? 0 : (policy.mode == CheckpointMode::Always ? 1 : policy.period);
        runtime.checkpointQueries = 0;
    }
    static uint64_t checkpointQueries(const PS2Runtime& runtime) { return runtime.checkpointQueries; }
    // Keeps the slots pointer, not the entries, so the caller's array must outlive its use and
    // later changes to it take effect.
    static void setTable(PS2Runtime& runtime, bkw_test_runtime::FunctionTable table) {
        runtime.tableSlots = table.slots;
        runtime.tableBase = table.base;
        runtime.tableSlotCount = table.slotCount;
    }
    static bkw_test_runtime::FunctionTable table(const PS2Runtime& runtime) {
        return {runtime.tableBase, runtime.tableSlotCount, runtime.tableSlots};
    }
    static void setMaxCallDepth(PS2Runtime& runtime, uint32_t depth) { runtime.maxCallDepth = depth; }
};

[[noreturn]] void fault(const std::string& message);
std::string hex(uint32_t value);
} // namespace bkw_runtime_detail
