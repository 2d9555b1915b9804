// The function table the runtime uses to find a generated function by guest address, written as
// "register_functions.cpp".
#include "code_generator.h"
#include "generated_code_contract.h"

#include "frontend/diagnostics.h"
#include "frontend/runtime_names.h"

#include <fmt/compile.h>
#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace quomp {

namespace {

// One table entry: a guest address and, by index, the emitted name of the function to call.
// Names are kept once each, so collecting and sorting tens of thousands of entries moves no text.
struct FunctionTableEntry {
    uint32_t address = 0;
    uint32_t name = 0;
};

// The entries in collection order. The first entry collected for an address keeps its slot, so
// the collection order below decides who wins: entry function, recompiled functions, resumable
// addresses, then stubs and skipped functions. Each entry is kept as one number, its address
// above its place in that order, so that sorting them orders by address and, within one address,
// puts the winner first.
struct FunctionTable {
    std::vector<std::string> names;
    std::vector<uint32_t> nameOf; // by place in collection order
    std::vector<uint64_t> keys;
    Diagnostics* diagnostics = nullptr;

    // Appends without looking for an equal name. The index stays valid because names are never
    // removed or reordered.
    uint32_t addName(std::string name) {
        names.push_back(std::move(name));
        return uint32_t(names.size() - 1);
    }
};

void addFunctionTableEntry(FunctionTable& table, uint32_t address, uint32_t nameIndex) {
    const std::string& name = table.names[nameIndex];
    if (name.empty()) return;
    if (address % 4 != 0) {
        std::string message = fmt::format("Unaligned function table entry for {} at 0x{:x}", name, address);
        if (table.diagnostics) table.diagnostics->error("function-table", name, address, message);
        throw std::runtime_error(message);
    }
    table.keys.push_back((uint64_t(address) << 32) | table.nameOf.size());
    table.nameOf.push_back(nameIndex);
}

// The entries by address, the first collected for each address alone.
std::vector<FunctionTableEntry> sortedEntries(FunctionTable& table) {
    std::sort(table.keys.begin(), table.keys.end());
    std::vector<FunctionTableEntry> entries;
    entries.reserve(table.keys.size());
    for (uint64_t key : table.keys) {
        const uint32_t address = uint32_t(key >> 32);
        if (!entries.empty() && entries.back().address == address) continue;
        entries.push_back({address, table.nameOf[uint32_t(key)]});
    }
    return entries;
}

} // namespace

std::string CodeGenerator::generateFunctionRegistration(const std::vector<Function>& functions) const {
    FunctionTable table;
    table.diagnostics = diagnostics;
    table.names.reserve(functions.size() + resumeEntryPoints.get().size() + 1);
    std::vector<FunctionTableEntry> recompiled, syscallStubs, otherStubs, skipped;
    recompiled.reserve(functions.size());
    for (const Function& function : functions) {
        if (!function.isRecompiled && !function.isStub && !function.isSkipped) continue;
        FunctionTableEntry entry{function.start, table.addName(getFunctionName(function.start))};
        if (function.isSkipped)
            skipped.push_back(entry);
        else if (!function.isStub)
            recompiled.push_back(entry);
        else if (runtimeCallKind(function.name) == 1)
            syscallStubs.push_back(entry);
        else
            otherStubs.push_back(entry);
    }

    size_t resumeCount = 0;
    for (const auto& [owner, addresses] : resumeEntryPoints.get()) resumeCount += addresses.size();
    table.keys.reserve(functions.size() + resumeCount + 1);
    table.nameOf.reserve(functions.size() + resumeCount + 1);
    auto addAll = [&](const std::vector<FunctionTableEntry>& list) {
        for (const FunctionTableEntry& entry : list) addFunctionTableEntry(table, entry.address, entry.name);
    };

    if (runtimeInfo.valid) {
        std::string name = runtimeInfo.entryFunctionName;
        if (name.empty()) name = getFunctionName(runtimeInfo.entryPoint);
        if (name.empty()) throw std::runtime_error("No entry function name available for registration.");
        addFunctionTableEntry(table, runtimeInfo.entryPoint, table.addName(std::move(name)));
    }
    addAll(recompiled);
    for (const auto& [owner, addresses] : resumeEntryPoints.get()) {
        uint32_t ownerName = table.addName(getFunctionName(owner));
        for (uint32_t address : addresses) addFunctionTableEntry(table, address, ownerName);
    }
    addAll(otherStubs);
    addAll(syscallStubs);
    addAll(skipped);

    const std::vector<FunctionTableEntry> entries = sortedEntries(table);

    uint32_t base = 0, end = 0, slots = 0;
    if (!entries.empty()) {
        base = entries.front().address & ~3u;
        end = (entries.back().address + 7u) & ~3u;
        slots = (end - base) / 4u;
    }

    // One line per entry: its fixed text, two numbers and its name.
    size_t size = 1024;
    for (const FunctionTableEntry& entry : entries) size += 64 + table.names[entry.name].size();
    std::string out;
    out.reserve(size);
    auto put = [&](std::string_view text) { out.append(text); };
    auto to = std::back_inserter(out);
    put(contract::kRegistrationIncludes);
    fmt::format_to(to, FMT_COMPILE("extern const uint32_t g_quompiledFunctionTableBase = 0x{:x}u;\n"), base);
    fmt::format_to(to, FMT_COMPILE("extern const uint32_t g_quompiledFunctionTableEnd = 0x{:x}u;\n"), end);
    fmt::format_to(to, FMT_COMPILE("extern const uint32_t g_quompiledFunctionTableSlotCount = {}u;\n"), slots);
    fmt::format_to(to, FMT_COMPILE("PS2Runtime::RecompiledFunction g_quompiledFunctionTable[{}u] = {{}};\n\n"),
                   std::max<uint32_t>(slots, 1));
    put("namespace {\n"
        "struct GeneratedFunctionTableInitializer {\n"
        "    GeneratedFunctionTableInitializer() {\n");
    for (const FunctionTableEntry& entry : entries)
        fmt::format_to(to, FMT_COMPILE("        g_quompiledFunctionTable[{}] = {}; // 0x{:x}\n"),
                       (entry.address - base) / 4u, table.names[entry.name], entry.address);
    put("    }\n"
        "};\n"
        "static const GeneratedFunctionTableInitializer g_generatedFunctionTableInitializer;\n"
        "}\n");
    return out;
}

} // namespace quomp
