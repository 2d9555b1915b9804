#pragma once

// The last phase of a run: names every emitted function, builds the stub bodies and writes the
// generated files (function header, sources, registration file, stub header).

#include "frontend/config.h"
#include "frontend/function.h"
#include "frontend/instruction.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quomp {

class CodeGenerator;
class Diagnostics;

// Everything the output phase reads and fills, by reference. The Quompiler hands in its own
// members; tests hand in their own containers.
struct OutputState {
    const RecompilerConfig& config;
    Diagnostics& diagnostics;
    const std::vector<Function>& functions;
    std::unordered_map<uint32_t, std::vector<Instruction>>& decodedFunctions;
    const std::unordered_map<uint32_t, std::string>& stubHandlerBindings;
    RuntimeInfo& runtimeInfo;
    std::unordered_map<uint32_t, std::string>& functionNames;
    std::map<uint32_t, std::string>& generatedStubs;
    CodeGenerator* codeGenerator;
};

// The whole phase. A failure records an "output" Error, prints the report to standard output and
// is passed on.
void runOutputPhase(OutputState& state);

bool isEmittedFunction(const Function& function);
std::string makeEmittedFunctionName(const Function& function);
std::string escapeStringLiteral(std::string_view text);

// The body of a stub or skipped function, ending in "}" without a line break.
std::string makeStubBody(const Function& function, const std::string& emittedName,
                         const std::unordered_map<uint32_t, std::string>& stubHandlerBindings);

std::string shortenFileName(const std::string& name, const std::string& extension, size_t limit);
std::filesystem::path functionOutputPath(const std::filesystem::path& outputFolder,
                                         const std::unordered_map<uint32_t, std::string>& functionNames,
                                         const Function& function);

// 1 in low-memory mode; else the configured count; else one less than the hardware threads.
unsigned outputWorkerCount(const RecompilerConfig& config);

// The path's text in double quotes, with '"' and '\' escaped by a backslash.
std::string quotedPathText(const std::filesystem::path& path);

} // namespace quomp
