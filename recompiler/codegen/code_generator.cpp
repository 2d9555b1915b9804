#include "code_generator.h"

#include <algorithm>

namespace quomp {

namespace {

void sortUnique(std::vector<uint32_t>& list) {
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

} // namespace

CodeGenerator::CodeGenerator(const std::vector<Symbol>& symbols, const std::vector<Section>* sectionList)
    : sections(sectionList) {
    symbolsByAddress.reserve(symbols.size());
    for (const Symbol& symbol : symbols) symbolsByAddress.try_emplace(symbol.address, symbol);
}

void CodeGenerator::setDiagnostics(Diagnostics* d) { diagnostics = d; }

void CodeGenerator::setRelocationSymbols(const std::unordered_map<uint32_t, std::string>& map) {
    relocationSymbols = map;
}

void CodeGenerator::setRuntimeInfo(const RuntimeInfo& info) { runtimeInfo = info; }

void CodeGenerator::setJumpTables(const std::vector<JumpTable>& tables) {
    jumpTables.clear();
    for (const JumpTable& table : tables) {
        std::vector<uint32_t>& targets = jumpTables[table.address];
        for (const JumpTableEntry& entry : table.entries) targets.push_back(entry.target);
    }
    for (auto& [address, targets] : jumpTables) sortUnique(targets);
}

void CodeGenerator::setResumeEntryPoints(const std::unordered_map<uint32_t, std::vector<uint32_t>>& entries) {
    resumeEntryPoints = entries;
    for (auto& [owner, addresses] : resumeEntryPoints) sortUnique(addresses);
}

void CodeGenerator::setEmitInstructionComments(bool emit) { emitInstructionComments = emit; }

void CodeGenerator::setFunctionNames(const std::unordered_map<uint32_t, std::string>& names) {
    functionNames = names;
}

std::string CodeGenerator::getFunctionName(uint32_t address) const {
    if (auto it = functionNames.find(address); it != functionNames.end()) return it->second;
    if (auto it = symbolsByAddress.find(address); it != symbolsByAddress.end() && it->second.isFunction)
        return sanitizeFunctionName(it->second.name);
    return {};
}

} // namespace quomp
