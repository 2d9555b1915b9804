// The function table the runtime uses to find a generated function by guest address, written as
// "register_functions.cpp".
#include "code_generator.h"
#include "generated_code_contract.h"

#include "frontend/diagnostics.h"
#include "frontend/runtime_names.h"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <unordered_set>

namespace quomp {

namespace {

struct FunctionTableEntry {
    uint32_t address = 0;
    std::string name;
};

// The entries in collection order. The first entry collected for an address keeps its slot, so
// the collection order below decides who wins: entry function, recompiled functions, resumable
// addresses, then stubs and skipped functions.
struct FunctionTable {
    std::vector<FunctionTableEntry> entries;
    std::unordered_set<uint32_t> taken;
};

void addFunctionTableEntry(FunctionTable& table, Diagnostics* diagnostics, uint32_t address,
                           const std::string& name) {
    if (name.empty()) return;
    if (address % 4 != 0) {
        std::string message = fmt::format("Unaligned function table entry for {} at 0x{:x}", name, address);
        if (diagnostics) diagnostics->error("function-table", name, address, message);
        throw std::runtime_error(message);
    }
    if (table.taken.insert(address).second) table.entries.push_back({address, name});
}

} // namespace

std::string CodeGenerator::generateFunctionRegistration(const std::vector<Function>& functions) const {
    std::vector<FunctionTableEntry> recompiled, syscallStubs, otherStubs, skipped;
    for (const Function& function : functions) {
        if (!function.isRecompiled && !function.isStub && !function.isSkipped) continue;
        FunctionTableEntry entry{function.start, getFunctionName(function.start)};
        if (function.isSkipped)
            skipped.push_back(std::move(entry));
        else if (!function.isStub)
            recompiled.push_back(std::move(entry));
        else if (runtimeCallKind(function.name) == 1)
            syscallStubs.push_back(std::move(entry));
        else
            otherStubs.push_back(std::move(entry));
    }

    FunctionTable table;
    table.taken.reserve(functions.size() * 2);
    auto addAll = [&](const std::vector<FunctionTableEntry>& list) {
        for (const FunctionTableEntry& entry : list)
            addFunctionTableEntry(table, diagnostics, entry.address, entry.name);
    };

    if (runtimeInfo.valid) {
        std::string name = runtimeInfo.entryFunctionName;
        if (name.empty()) name = getFunctionName(runtimeInfo.entryPoint);
        if (name.empty()) throw std::runtime_error("No entry function name available for registration.");
        addFunctionTableEntry(table, diagnostics, runtimeInfo.entryPoint, name);
    }
    addAll(recompiled);
    for (const auto& [owner, addresses] : resumeEntryPoints) {
        std::string ownerName = getFunctionName(owner);
        if (ownerName.empty()) continue;
        for (uint32_t address : addresses) addFunctionTableEntry(table, diagnostics, address, ownerName);
    }
    addAll(otherStubs);
    addAll(syscallStubs);
    addAll(skipped);

    std::vector<FunctionTableEntry>& entries = table.entries;
    std::sort(entries.begin(), entries.end(),
              [](const FunctionTableEntry& a, const FunctionTableEntry& b) { return a.address < b.address; });

    uint32_t base = 0, end = 0, slots = 0;
    if (!entries.empty()) {
        base = entries.front().address & ~3u;
        end = (entries.back().address + 7u) & ~3u;
        slots = (end - base) / 4u;
    }

    fmt::memory_buffer out;
    auto put = [&](std::string_view text) { out.append(text.data(), text.data() + text.size()); };
    put(contract::kRegistrationIncludes);
    fmt::format_to(std::back_inserter(out), "extern const uint32_t g_quompiledFunctionTableBase = 0x{:x}u;\n", base);
    fmt::format_to(std::back_inserter(out), "extern const uint32_t g_quompiledFunctionTableEnd = 0x{:x}u;\n", end);
    fmt::format_to(std::back_inserter(out), "extern const uint32_t g_quompiledFunctionTableSlotCount = {}u;\n",
                   slots);
    fmt::format_to(std::back_inserter(out), "PS2Runtime::RecompiledFunction g_quompiledFunctionTable[{}u] = {{}};\n\n",
                   std::max<uint32_t>(slots, 1));
    put("namespace {\n"
        "struct GeneratedFunctionTableInitializer {\n"
        "    GeneratedFunctionTableInitializer() {\n");
    for (const FunctionTableEntry& entry : entries)
        fmt::format_to(std::back_inserter(out), "        g_quompiledFunctionTable[{}] = {}; // 0x{:x}\n",
                       (entry.address - base) / 4u, entry.name, entry.address);
    put("    }\n"
        "};\n"
        "static const GeneratedFunctionTableInitializer g_generatedFunctionTableInitializer;\n"
        "}\n");
    return fmt::to_string(out);
}

} // namespace quomp
