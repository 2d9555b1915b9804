/*
 * Plain settings data for one recompiler run, filled by the configuration reader and carrying its
 * own defaults for whatever the file leaves out.
 */
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace quomp {

struct JumpTableEntry {
    uint32_t index = 0;
    uint32_t target = 0;
};

struct JumpTable {
    uint32_t address = 0;
    uint32_t baseRegister = 0;
    std::vector<JumpTableEntry> entries;
};

struct RecompilerConfig {
    std::string inputPath;
    std::string outputPath;
    std::string ghidraOutput;
    bool singleFileOutput = false;
    bool lowMemoryMode = false;
    uint32_t outputWorkerThreads = 0;
    bool patchSyscalls = false;
    // These two patches are on by default, unlike the other switches. The reader passes the same
    // fallbacks itself, so change both places together.
    bool patchCop0 = true;
    bool patchCache = true;
    std::vector<std::string> skip;
    std::unordered_map<uint32_t, std::string> patches; // instruction address -> patch text
    std::vector<std::string> stubs;
    std::vector<std::string> entryPoints;
    std::unordered_map<uint32_t, uint32_t> mmio; // instruction address -> MMIO address
    std::vector<JumpTable> jumpTables;
};

} // namespace quomp
