/*
 * Builds small guest programs in memory and puts them through the output phase. The add methods of
 * Program file each function under its start address, and recompiled ones also get a decoded body
 * under the same key. OutputRun takes such a program over, sets up a generator on it and passes
 * both to the phase, whose errors reach the test as exceptions and as recorded events. freshFolder
 * supplies an empty target folder below a root that is removed at process exit.
 */
#pragma once

// Synthetic programs for the output-phase tests: functions, decoded instruction records and one
// helper that runs the whole phase over a fresh copy, as a run of quomp would.

#include "codegen/code_generator.h"
#include "codegen/output_writer.h"
#include "frontend/diagnostics.h"
#include "test_files.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include <unistd.h>

namespace quomp::testing {

// Fills the fields a decoder would set, for the layout opcode, rs, rt, 16-bit immediate. addiu
// with rt 2, rs 2 and immediate 1 gives the raw word 0x24420001.
inline Instruction immediateOp(uint32_t opcode, uint32_t address, uint32_t rt, uint32_t rs, int16_t imm) {
    Instruction i;
    i.address = address;
    i.opcode = opcode;
    i.rs = rs;
    i.rt = rt;
    i.immediate = uint16_t(imm);
    i.simmediate = imm;
    // The cast matters for negative values: -4 must enter as 0xfffc, since a sign-extended value
    // would set all the bits of the fields above it.
    i.raw = (opcode << 26) | (rs << 21) | (rt << 16) | uint16_t(imm);
    i.isLoad = opcode == 35;
    i.isStore = opcode == 43;
    return i;
}
inline Instruction addiu(uint32_t a, uint32_t rt, uint32_t rs, int16_t imm) { return immediateOp(9, a, rt, rs, imm); }
inline Instruction lw(uint32_t a, uint32_t rt, uint32_t rs, int16_t imm) { return immediateOp(35, a, rt, rs, imm); }
inline Instruction sw(uint32_t a, uint32_t rt, uint32_t rs, int16_t imm) { return immediateOp(43, a, rt, rs, imm); }
inline Instruction nop(uint32_t a) {
    Instruction i;
    i.address = a;
    return i;
}
// Encodes as 0x03e00008. The flags are set by hand because no decoder runs here, and hasDelaySlot
// means another instruction must follow it in a body.
inline Instruction jrRa(uint32_t a) {
    Instruction i;
    i.address = a;
    i.rs = 31;
    i.function = 8;
    i.raw = (31u << 21) | 8u;
    i.isJump = i.isReturn = i.hasDelaySlot = true;
    return i;
}

// The add methods return a reference into the functions vector, which the next add may invalidate
// when the vector grows.
struct Program {
    std::vector<Symbol> symbols;
    std::vector<Section> sections;
    std::vector<Function> functions;
    std::unordered_map<uint32_t, std::vector<Instruction>> decoded;
    std::unordered_map<uint32_t, std::string> bindings;
    std::unordered_map<uint32_t, std::vector<uint32_t>> resume;
    RuntimeInfo runtime;

    // A short body: load, add, store, return with its delay slot.
    Function& addRecompiled(const std::string& name, uint32_t start) {
        // The end is exclusive: five instructions of 4 bytes make 20. The three flags stand for
        // recompiled, stub and skipped, in that order.
        functions.push_back(Function{name, start, start + 20, true, false, false});
        // The immediate comes from the low 11 bits of the start, so neighbouring functions get
        // different bodies and a mix-up shows. The mask also keeps it positive in 16 bits.
        decoded[start] = {lw(start, 2, 4, 0), addiu(start + 4, 2, 2, int16_t(start & 0x7ff)),
                          sw(start + 8, 2, 4, 4), jrRa(start + 12), nop(start + 16)};
        return functions.back();
    }
    Function& addStub(const std::string& name, uint32_t start) {
        functions.push_back(Function{name, start, start + 8, false, true, false});
        return functions.back();
    }
    Function& addSkipped(const std::string& name, uint32_t start) {
        functions.push_back(Function{name, start, start + 8, false, false, true});
        return functions.back();
    }
};

// Recompiled, stubbed and skipped functions in turn, the first one the entry point.
inline Program mixedProgram(int count) {
    // The names take different paths through stub resolution: a stub handler, a syscall, a name
    // with a leading underscore, and one without a handler.
    static const char* const stubNames[] = {"printf", "FlushCache", "_memcpy", "no_such_handler"};
    Program p;
    for (int i = 0; i < count; ++i) {
        // The step of 0x40 leaves room for the 20-byte bodies, and tests rely on it: fn3 starts at
        // 0x1000c0.
        uint32_t start = 0x100000u + uint32_t(i) * 0x40u;
        std::string name = "fn" + std::to_string(i);
        switch (i % 4) {
        case 0: case 3: p.addRecompiled(name, start); break;
        // Stubs fall on 1, 5, 9 and 13 and take the four names in turn; 17 starts again with the
        // first, at another address.
        case 1: p.addStub(stubNames[(i / 4) % 4], start); break;
        case 2: p.addSkipped(name, start); break;
        }
    }
    // front() must not be called on an empty vector, so a program without functions keeps its
    // runtime information as it was.
    if (count > 0) {
        p.runtime.valid = true;
        p.runtime.entryPoint = p.functions.front().start;
    }
    return p;
}

// One output phase over its own copy of a program, like one quomp run.
struct OutputRun {
    Program program;
    RecompilerConfig config;
    Diagnostics diagnostics;
    std::unordered_map<uint32_t, std::string> functionNames;
    std::map<uint32_t, std::string> generatedStubs;
    std::unique_ptr<CodeGenerator> generator;

    OutputRun(Program p, const std::filesystem::path& folder, bool singleFile, unsigned workers)
        : program(std::move(p)) {
        config.outputPath = folder.string();
        config.singleFileOutput = singleFile;
        config.outputWorkerThreads = workers;
        // Built from the member, since the parameter has been moved from by now. The generator is
        // handed addresses inside this object, so an OutputRun should stay where it was
        // constructed.
        generator = std::make_unique<CodeGenerator>(program.symbols, &program.sections);
        generator->setDiagnostics(&diagnostics);
        generator->setRuntimeInfo(program.runtime);
        generator->setResumeEntryPoints(program.resume);
    }

    OutputState state() {
        return OutputState{config,           diagnostics,     program.functions, program.decoded, program.bindings,
                           program.runtime, functionNames,   generatedStubs,    generator.get()};
    }
    // Exceptions pass through, and the diagnostics can still be read afterwards.
    void run() {
        OutputState s = state();
        runOutputPhase(s);
    }
    // Both texts must match in full; a part of the message is not enough.
    bool hasEvent(const std::string& category, const std::string& message) const {
        for (const DiagnosticEvent& e : diagnostics.events())
            if (e.category == category && e.message == message) return true;
        return false;
    }
};

// One folder per test process, removed when it ends: CTest runs the same cases in parallel, one by
// one and all at once.
inline const std::filesystem::path& testRunsRoot() {
    static const std::filesystem::path root =
        std::filesystem::path(BKW_TEST_BINARY_DIR) / ("output_runs_" + std::to_string(::getpid()));
    // Constructed after root and therefore destroyed before it, so the destructor can still read
    // the path.
    static const struct Cleanup {
        ~Cleanup() {
            // The overload with an error code is used because an exception leaving a destructor
            // would end the process.
            std::error_code ignored;
            std::filesystem::remove_all(root, ignored);
        }
    } cleanup;
    return root;
}

// Asking for the same name again deletes what the earlier call's user wrote, so loops can reuse
// one name but two live runs cannot.
inline std::filesystem::path freshFolder(const std::string& name) {
    std::filesystem::path folder = testRunsRoot() / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

} // namespace quomp::testing
