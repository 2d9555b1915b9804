#pragma once

#include "config.h"
#include "config_loader.h"
#include "diagnostics.h"
#include "elf_types.h"
#include "function.h"
#include "instruction.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quomp {

// Forward declarations are enough for the unique_ptr members, as long as the constructor and
// destructor are defined where the full types are known.
class ElfParser;
class R5900Decoder;
class CodeGenerator;

// One parsed entry of the skip, stubs or entry_points lists: "name", "address" or "name@address".
struct SymbolSpec {
    // Empty when the entry was only an address.
    std::string name;
    uint32_t address = 0;
    // Tells a given address of 0 from no address at all.
    bool hasAddress = false;
};

std::string trimSpec(const std::string& text);
bool parseAddressText(const std::string& text, uint32_t& out);
SymbolSpec parseSymbolSpec(const std::string& entry);

struct FunctionDecode;

// The recompiler's main object: owns everything of one run. Its phases live in separate files:
// quompiler.cpp (initialize), recompile.cpp (recompile, decodeFunction),
// entry_points.cpp (discoverAdditionalEntryPoints), output_writer.cpp (generateOutput).
class Quompiler {
public:
    explicit Quompiler(const std::string& configPath);
    ~Quompiler();
    // Helpers are given pointers to the diagnostics and sections members, which in a copy would
    // still lead to the first object.
    Quompiler(const Quompiler&) = delete;
    Quompiler& operator=(const Quompiler&) = delete;

    // Must return true before the other phases run; after false the members may be only partly
    // filled.
    bool initialize();
    bool recompile();
    void discoverAdditionalEntryPoints();
    void generateOutput(); // throws on failure
    void printReport();

    bool decodeFunction(Function& function);
    void collectInitializerTable();
    bool isConfiguredStub(const Function& function) const;

    static std::string sanitizeFunctionName(const std::string& name);

    // Read access for tests and the output writer's helpers.
    const RecompilerConfig& getConfig() const { return config; }
    Diagnostics& getDiagnostics() { return diagnostics; }
    const std::vector<Function>& getFunctions() const { return functions; }
    const std::unordered_map<uint32_t, std::vector<Instruction>>& getDecodedFunctions() const {
        return decodedFunctions;
    }
    const std::unordered_map<uint32_t, std::vector<uint32_t>>& getResumeEntryPoints() const {
        return resumeEntryPoints;
    }
    const std::unordered_set<uint32_t>& getInitializerAddresses() const { return initializerAddresses; }
    const std::unordered_map<uint32_t, std::string>& getStubHandlerBindings() const { return stubHandlerBindings; }
    const RuntimeInfo& getRuntimeInfo() const { return runtimeInfo; }

private:
    struct Treatment;
    Treatment treatmentOf(const Function& function) const;
    // Takes what decoding the function gave: its report, its end, its instructions.
    bool keepDecode(Function& function, FunctionDecode&& decode);

    // --- output writer (output_writer.cpp) may add its private steps here ---

    ConfigLoader configLoader;
    // These three are null until initialize creates them, the parser well before the other two.
    std::unique_ptr<ElfParser> elfParser;
    std::unique_ptr<R5900Decoder> decoder;
    std::unique_ptr<CodeGenerator> codeGenerator;
    RecompilerConfig config;
    // Shared by address with the config loader, ELF parser and code generator, so there is a
    // single report for the run.
    Diagnostics diagnostics;
    std::vector<Function> functions;
    std::vector<Symbol> symbols;
    // The code generator holds a pointer to this vector.
    std::vector<Section> sections;
    std::vector<Relocation> relocations;
    std::unordered_map<uint32_t, std::vector<Instruction>> decodedFunctions;
    std::unordered_set<std::string> skipFunctionNames;
    std::unordered_set<uint32_t> skipFunctionAddresses;
    std::unordered_set<std::string> stubFunctionNames;
    std::unordered_set<uint32_t> stubFunctionAddresses;
    // Start address to handler name, only for stub entries that gave both.
    std::unordered_map<uint32_t, std::string> stubHandlerBindings;
    std::unordered_set<uint32_t> configuredEntryAddresses;
    // Words found in the initializer tables, without the 0 and 0xFFFFFFFF markers.
    std::unordered_set<uint32_t> initializerAddresses;
    std::map<uint32_t, std::string> generatedStubs;
    std::unordered_map<uint32_t, std::string> functionNames;
    std::unordered_map<uint32_t, std::vector<uint32_t>> resumeEntryPoints;
    RuntimeInfo runtimeInfo;
};

} // namespace quomp
