/*
 * Fills the lookup tables that code generation reads and answers name queries from them. The table
 * setters build a complete map first and then replace the whole SharedTable, so a generator copied
 * earlier keeps what it had and must be given the new table itself. Address lists are sorted and
 * freed of duplicates on the way in, so their order does not depend on the input.
 */
#include "code_generator.h"

#include <algorithm>

namespace quomp {

namespace {

// std::unique drops only neighbouring duplicates, so the sort has to come first: {8, 4, 8} becomes
// {4, 8, 8}, then {4, 8}.
void sortUnique(std::vector<uint32_t>& list) {
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

} // namespace

namespace {

std::unordered_map<uint32_t, Symbol> indexSymbols(const std::vector<Symbol>& symbols) {
    std::unordered_map<uint32_t, Symbol> byAddress;
    byAddress.reserve(symbols.size());
    // The first symbol at an address wins; later ones at the same address are ignored.
    for (const Symbol& symbol : symbols) byAddress.try_emplace(symbol.address, symbol);
    return byAddress;
}

} // namespace

CodeGenerator::CodeGenerator(const std::vector<Symbol>& symbols, const std::vector<Section>* sectionList)
    : symbolsByAddress(indexSymbols(symbols)), sections(sectionList) {}

void CodeGenerator::setDiagnostics(Diagnostics* d) { diagnostics = d; }

void CodeGenerator::setRelocationSymbols(const std::unordered_map<uint32_t, std::string>& map) {
    relocationSymbols = SharedTable(map);
}

void CodeGenerator::setRuntimeInfo(const RuntimeInfo& info) { runtimeInfo = info; }

void CodeGenerator::setJumpTables(const std::vector<JumpTable>& tables) {
    std::unordered_map<uint32_t, std::vector<uint32_t>> byAddress;
    for (const JumpTable& table : tables) {
        // Tables that share an address are merged into one target list.
        std::vector<uint32_t>& targets = byAddress[table.address];
        for (const JumpTableEntry& entry : table.entries) targets.push_back(entry.target);
    }
    for (auto& [address, targets] : byAddress) sortUnique(targets);
    jumpTables = SharedTable(std::move(byAddress));
}

void CodeGenerator::setResumeEntryPoints(const std::unordered_map<uint32_t, std::vector<uint32_t>>& entries) {
    std::unordered_map<uint32_t, std::vector<uint32_t>> sorted = entries;
    for (auto& [owner, addresses] : sorted) sortUnique(addresses);
    resumeEntryPoints = SharedTable(std::move(sorted));
}

void CodeGenerator::setEmitInstructionComments(bool emit) { emitInstructionComments = emit; }

void CodeGenerator::setFunctionNames(const std::unordered_map<uint32_t, std::string>& names) {
    functionNames = SharedTable(names);
}

std::string CodeGenerator::getFunctionName(uint32_t address) const {
    const auto& names = functionNames.get();
    if (auto it = names.find(address); it != names.end()) return it->second;
    const auto& symbols = symbolsByAddress.get();
    // A symbol that is not a function gives no name, so callers must expect an empty string.
    if (auto it = symbols.find(address); it != symbols.end() && it->second.isFunction)
        return sanitizeFunctionName(it->second.name);
    return {};
}

} // namespace quomp
