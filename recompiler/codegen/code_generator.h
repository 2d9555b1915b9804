#pragma once

#include "frontend/config.h"
#include "frontend/elf_types.h"
#include "frontend/function.h"
#include "frontend/instruction.h"
#include "function_analysis.h"
#include "memory_hint.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace quomp {

class Diagnostics;
class OwnerIndex;

// A table that stays read-only once set, shared by every copy of the generator that holds it:
// a copy for each output worker then costs a pointer instead of the whole table, and setting a
// new table on one copy leaves every other copy with the table it had.
template <typename T>
class SharedTable {
public:
    SharedTable() : table(std::make_shared<const T>()) {}
    explicit SharedTable(T value) : table(std::make_shared<const T>(std::move(value))) {}
    const T& get() const { return *table; }

private:
    std::shared_ptr<const T> table;
};

// Turns decoded guest functions into C++ text. Plain value semantics: each output worker works
// on its own copy; copies share the read-only section list, the Diagnostics object and the
// tables given to the setters.
class CodeGenerator {
public:
    CodeGenerator(const std::vector<Symbol>& symbols, const std::vector<Section>* sections);

    void setDiagnostics(Diagnostics* diagnostics);
    void setRelocationSymbols(const std::unordered_map<uint32_t, std::string>& symbols);
    void setRuntimeInfo(const RuntimeInfo& info);
    void setJumpTables(const std::vector<JumpTable>& tables);
    void setResumeEntryPoints(const std::unordered_map<uint32_t, std::vector<uint32_t>>& entries);
    void setEmitInstructionComments(bool emit);
    void setFunctionNames(const std::unordered_map<uint32_t, std::string>& names);

    std::string getFunctionName(uint32_t address) const;
    static std::string sanitizeFunctionName(const std::string& name);

    // Control-flow prepass (function_analyzer.cpp). allFunctions may be null.
    FunctionAnalysis analyzeFunction(const Function& function, const std::vector<Instruction>& instructions,
                                     const std::vector<Function>* allFunctions) const;
    // The same analysis with owners from an index built once over the whole function list, for
    // passes that analyse every function of it.
    FunctionAnalysis analyzeFunction(const Function& function, const std::vector<Instruction>& instructions,
                                     const OwnerIndex& owners) const;

    // Function emitter (function_emitter.cpp).
    std::string generateFunction(const Function& function, const std::vector<Instruction>& instructions,
                                 bool withPrologue);

    // Function table and registration file (function_registration.cpp).
    std::string generateFunctionRegistration(const std::vector<Function>& functions) const;

    // Branch and delay-slot emitter (branch_emitter.cpp).
    std::string emitBranch(const Instruction& branch, const Instruction& delaySlot, const Function& function,
                           const FunctionAnalysis& analysis) const;
    std::string emitBranch(const Instruction& branch, const Instruction& delaySlot, const Function& function,
                           const FunctionAnalysis& analysis, const std::string& delaySlotText) const;

    // Translators (base_translators.cpp); translateInstruction hands each instruction class
    // to its own translator below.
    std::string translateInstruction(const Instruction& instruction, const MemoryAddressHint& hint) const;
    std::string translateInstruction(const Instruction& instruction) const;
    std::string translateSpecial(const Instruction& instruction) const;
    std::string translateRegimm(const Instruction& instruction) const;
    // COP0 and COP1 (cop_translators.cpp).
    std::string translateCop0(const Instruction& instruction) const;
    std::string translateCop1(const Instruction& instruction) const;
    // COP2: vector unit 0 moves, control registers and macro-mode operations (vu0_translators.cpp).
    std::string translateCop2(const Instruction& instruction) const;
    // Multimedia instructions, opcode 28 (mmi_translators.cpp).
    std::string translateMmi(const Instruction& instruction) const;
    std::string translateMmi0(const Instruction& instruction) const;
    std::string translateMmi1(const Instruction& instruction) const;
    std::string translateMmi2(const Instruction& instruction) const;
    std::string translateMmi3(const Instruction& instruction) const;
    std::string translatePmfhl(const Instruction& instruction) const;
    std::string translatePmthl(const Instruction& instruction) const;

    std::string emitLoad(const Instruction& instruction, const MemoryAddressHint& hint, int width,
                         const std::string& addressText) const;
    std::string emitStore(const Instruction& instruction, const MemoryAddressHint& hint, int width,
                          const std::string& addressText, const std::string& valueText) const;
    std::string emitTracedFastStore(int width, uint32_t address, const std::string& valueText) const;
    std::string emitUnhandledInstruction(const Instruction& instruction, const std::string& what) const;

    // Read access for the passes that live outside this class.
    const std::unordered_map<uint32_t, std::vector<uint32_t>>& getJumpTables() const { return jumpTables.get(); }
    const std::unordered_map<uint32_t, std::vector<uint32_t>>& getResumeEntryPoints() const {
        return resumeEntryPoints.get();
    }
    const std::vector<Section>* getSections() const { return sections; }
    const RuntimeInfo& getRuntimeInfo() const { return runtimeInfo; }
    Diagnostics* getDiagnostics() const { return diagnostics; }

private:
    // The emitter's own run of the prepass. It reports nothing: the entry-point discovery has
    // analysed every recompiled function already and reported each promotion once.
    FunctionAnalysis analyzeForEmission(const Function& function, const std::vector<Instruction>& instructions) const;

    SharedTable<std::unordered_map<uint32_t, Symbol>> symbolsByAddress;
    SharedTable<std::unordered_map<uint32_t, std::string>> functionNames;
    SharedTable<std::unordered_map<uint32_t, std::string>> relocationSymbols;
    SharedTable<std::unordered_map<uint32_t, std::vector<uint32_t>>> jumpTables;
    SharedTable<std::unordered_map<uint32_t, std::vector<uint32_t>>> resumeEntryPoints;
    const std::vector<Section>* sections = nullptr;
    RuntimeInfo runtimeInfo;
    bool emitInstructionComments = true;
    Diagnostics* diagnostics = nullptr;
    std::string currentFunctionName;
};

} // namespace quomp
