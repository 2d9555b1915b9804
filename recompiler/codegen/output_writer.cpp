// The output phase: names, stub bodies, then the generated files in their fixed order.
#include "output_writer.h"

#include "code_generator.h"
#include "generated_code_contract.h"
#include "output_sources.h"
#include "text_file.h"

#include "frontend/diagnostics.h"
#include "frontend/quompiler.h"

#include <future>
#include <iostream>
#include <stdexcept>
#include <system_error>
#include <unordered_set>

namespace quomp {

namespace {

std::filesystem::path outputFile(const OutputState& state, std::string_view name) {
    return std::filesystem::path(state.config.outputPath) / std::string(name);
}

bool writeGeneratedFile(OutputState& state, const std::filesystem::path& path, const std::string& text,
                        const char* what) {
    if (!writeTextFile(state.diagnostics, path, text)) return false;
    state.diagnostics.progress(std::string(what) + quotedPathText(path));
    return true;
}

// The names come from the generator, so setFunctionNames must have run before. An exception ends
// here as a "function-header" Error and false; writeOutputFiles then throws, which adds an
// "output" Error in runOutputPhase.
bool writeFunctionHeader(OutputState& state, const std::vector<const Function*>& emitted) {
    try {
        std::string text = "#ifndef PS2_RECOMPILED_FUNCTIONS_H\n#define PS2_RECOMPILED_FUNCTIONS_H\n\n";
        text += contract::kFunctionHeaderIncludes;
        text += contract::kFunctionHeaderForwardDeclarations;
        text += '\n';
        for (const Function* function : emitted) {
            text += contract::functionSignature(state.codeGenerator->getFunctionName(function->start));
            text += ";\n";
        }
        text += "\n#endif // PS2_RECOMPILED_FUNCTIONS_H\n";
        return writeGeneratedFile(state, outputFile(state, contract::kFunctionHeaderFile), text,
                                  "generated function header file: ");
    } catch (const std::exception& e) {
        state.diagnostics.error("function-header", e.what());
        return false;
    }
}

bool writeStubHeader(OutputState& state) {
    try {
        std::string text(contract::kStubHeaderIncludes);
        std::unordered_set<std::string> written;
        for (const Function& function : state.functions) {
            if (!function.isStub && !function.isSkipped) continue;
            std::string name = state.codeGenerator->getFunctionName(function.start);
            // Two stubs at different starts can share a name. insert reports the second one as
            // already present, so the header declares each name once, in list order.
            if (name.empty() || !written.insert(name).second) continue;
            text += contract::stubHeaderPrototype(name);
        }
        return writeGeneratedFile(state, outputFile(state, contract::kStubHeaderFile), text,
                                  "generated stub header file: ");
    } catch (const std::exception& e) {
        state.diagnostics.error("stub-header", e.what());
        return false;
    }
}

void writeOutputFiles(OutputState& state) {
    state.functionNames.clear();
    for (const Function& function : state.functions)
        if (isEmittedFunction(function)) state.functionNames[function.start] = makeEmittedFunctionName(function);

    CodeGenerator* generator = state.codeGenerator;
    if (generator) generator->setFunctionNames(state.functionNames);
    if (state.runtimeInfo.valid && generator) {
        for (const Function& function : state.functions) {
            if (function.start != state.runtimeInfo.entryPoint) continue;
            auto it = state.functionNames.find(function.start);
            state.runtimeInfo.entryFunctionName = it != state.functionNames.end()
                                                      ? it->second
                                                      : Quompiler::sanitizeFunctionName(function.name);
            break;
        }
        generator->setRuntimeInfo(state.runtimeInfo);
    }
    // Every step below names functions through the generator.
    if (!generator) throw std::runtime_error("No code generator available for output");

    state.generatedStubs.clear();
    for (const Function& function : state.functions)
        if (function.isStub || function.isSkipped)
            state.generatedStubs[function.start] =
                makeStubBody(function, generator->getFunctionName(function.start), state.stubHandlerBindings);

    std::vector<const Function*> emitted;
    emitted.reserve(state.functions.size());
    for (const Function& function : state.functions)
        if (isEmittedFunction(function)) emitted.push_back(&function);

    if (!writeFunctionHeader(state, emitted)) throw std::runtime_error("Failed to generate function header");
    state.diagnostics.addGeneratedFunctions(emitted.size());

    unsigned workers = outputWorkerCount(state.config);
    if (emitted.size() > 1 && workers > 1)
        state.diagnostics.progress("generating function output with " + std::to_string(workers) + " worker(s)");

    // The registration text depends only on the function list, the names and the entry points,
    // all fixed by now, so with workers it is made beside the sources. That copy reports to no
    // one: should it fail, or its thread not start, it is made below, where its error belongs
    // in the report.
    std::future<std::string> registrationAhead;
    if (workers > 1) {
        try {
            registrationAhead =
                std::async(std::launch::async, [quiet = *generator, &functions = state.functions]() mutable {
                    quiet.setDiagnostics(nullptr);
                    return quiet.generateFunctionRegistration(functions);
                });
        } catch (const std::system_error&) {
        }
    }

    SourceContext context{state.generatedStubs, state.decodedFunctions, state.diagnostics};
    if (state.config.singleFileOutput) {
        writeCombinedSources(context, *generator, emitted, workers, outputFile(state, contract::kCombinedSourceFile));
    } else {
        std::vector<std::filesystem::path> paths;
        paths.reserve(emitted.size());
        std::filesystem::path folder(state.config.outputPath);
        for (const Function* function : emitted) paths.push_back(functionOutputPath(folder, state.functionNames, *function));
        writeFunctionSources(context, *generator, emitted, paths, workers);
        state.diagnostics.progress("wrote individual function files to " + state.config.outputPath);
    }
    state.decodedFunctions.clear();

    std::string registration;
    try {
        if (registrationAhead.valid()) registration = registrationAhead.get();
    } catch (const std::exception&) {
    }
    if (registration.empty()) registration = generator->generateFunctionRegistration(state.functions);
    state.generatedStubs.clear();
    std::filesystem::path registrationPath = outputFile(state, contract::kRegistrationFile);
    if (!writeGeneratedFile(state, registrationPath, registration, "generated function registration file: "))
        throw std::runtime_error("Failed to write function registration file: " + registrationPath.string());

    if (!writeStubHeader(state)) throw std::runtime_error("Failed to generate stub header");
}

} // namespace

void runOutputPhase(OutputState& state) {
    try {
        writeOutputFiles(state);
    } catch (const std::exception& e) {
        state.diagnostics.error("output", e.what());
        // Printed after the error is recorded, so that the report can include the failure that
        // ended the phase.
        state.diagnostics.printReport(std::cout);
        throw;
    }
}

void Quompiler::generateOutput() {
    // The values follow the member order of OutputState. What the phase fills stays in the
    // Quompiler's members; a null generator is passed on and makes writeOutputFiles throw.
    OutputState state{config,        diagnostics,    functions,      decodedFunctions, stubHandlerBindings,
                      runtimeInfo,   functionNames,  generatedStubs, codeGenerator.get()};
    runOutputPhase(state);
}

} // namespace quomp
