// One recompiled guest function as C++ text: header comments, signature, the entry switch over
// resumable addresses, one block per guest instruction and the fall-through epilogue.

#include "code_generator.h"
#include "frontend/diagnostics.h"
#include "frontend/r5900_decoder.h"
#include "generated_code_contract.h"
#include "gif_dma_kick.h"
#include "register_constant_tracker.h"

#include <algorithm>
#include <exception>
#include <fmt/compile.h>
#include <fmt/format.h>
#include <iterator>

namespace quomp {

namespace {

// Typical statement blocks are well under this; reserving once avoids regrowing the buffer for
// every few instructions of a long function.
constexpr size_t kBytesPerInstruction = 192;

void appendCommentLine(std::string& out, const Instruction& in) {
    fmt::format_to(std::back_inserter(out), FMT_COMPILE("    // 0x{:x}: 0x{:x}"), in.address, in.raw);
    // The stored text is used in place; only low-memory records are disassembled again.
    std::string fresh;
    // Both arms are lvalues, so the reference binds without a copy; fresh is declared outside the
    // expression to keep the text alive until it is appended.
    const std::string& text = in.disassembly.empty() ? (fresh = instructionText(in)) : in.disassembly;
    if (!text.empty()) out.append("  ").append(text);
    out.push_back('\n');
}

// Merges the entry points found in this function with the resume addresses registered for its
// start. Sorting makes the output independent of hash order, and removing duplicates matters
// because a repeated case label would not compile.
std::vector<uint32_t> caseAddresses(const FunctionAnalysis& analysis,
                                    const std::unordered_map<uint32_t, std::vector<uint32_t>>& resumeEntryPoints,
                                    uint32_t start) {
    std::vector<uint32_t> cases(analysis.entryPoints.begin(), analysis.entryPoints.end());
    if (auto it = resumeEntryPoints.find(start); it != resumeEntryPoints.end())
        cases.insert(cases.end(), it->second.begin(), it->second.end());
    std::sort(cases.begin(), cases.end());
    cases.erase(std::unique(cases.begin(), cases.end()), cases.end());
    return cases;
}

} // namespace

std::string CodeGenerator::generateFunction(const Function& function, const std::vector<Instruction>& instructions,
                                            bool withPrologue) {
    currentFunctionName = function.name;

    std::string out;
    out.reserve(1024 + instructions.size() * kBytesPerInstruction);
    auto emit = std::back_inserter(out);
    if (withPrologue) out.append(contract::kRecompiledFilePrologue);

    FunctionAnalysis analysis = analyzeForEmission(function, instructions);
    const std::vector<uint32_t> cases = caseAddresses(analysis, resumeEntryPoints.get(), function.start);
    // Resume addresses can come from outside this analysis, so they must join the labels or their
    // goto would have no destination. Labels are written while walking the instructions, so each
    // case address has to belong to one of them.
    analysis.labels.insert(cases.begin(), cases.end());

    RegisterConstantTracker tracker;
    // A plan found at one instruction stays pending over later iterations, until its kick has been
    // emitted.
    GifDmaKickPlan pending;

    out.append("// Function: ").append(contract::commentSafeText(function.name)).push_back('\n');
    fmt::format_to(emit, FMT_COMPILE("// Address: 0x{:x} - 0x{:x}\n"), function.start, function.end);

    std::string name = getFunctionName(function.start);
    // A start address without a name still gets a valid identifier: 0x1a2b becomes Errorfunc_1a2b.
    if (name.empty()) name = fmt::format(FMT_COMPILE("Errorfunc_{:x}"), function.start);
    out.append(contract::functionSignature(name)).append(" {\n");
    fmt::format_to(emit, FMT_COMPILE("#ifdef PS2_FUNCTION_LOG_TRACKER\n    PS_LOG_ENTRY(\"{}\");\n#endif\n\n"), name);

    // A ctx->pc that matches no case falls through to the first block, so an ordinary call needs
    // no case of its own.
    if (!cases.empty()) {
        out.append("    switch (ctx->pc) {\n");
        for (uint32_t c : cases) fmt::format_to(emit, FMT_COMPILE("        case 0x{:x}u: goto label_{:x};\n"), c, c);
        out.append("        default: break;\n    }\n\n");
    }
    // Must come after the switch, which still needs the pc the caller left.
    fmt::format_to(emit, FMT_COMPILE("    ctx->pc = 0x{:x}u;\n\n"), function.start);

    const size_t count = instructions.size();
    bool lastHadDelaySlot = false;
    for (size_t i = 0; i < count; ++i) {
        const Instruction& in = instructions[i];
        const uint32_t address = in.address;
        lastHadDelaySlot = in.hasDelaySlot;

        if (analysis.labels.count(address)) {
            // Control can arrive here from elsewhere, so register constants known on the
            // fall-through path may not hold.
            tracker.reset();
            fmt::format_to(emit, FMT_COMPILE("label_{:x}:\n"), address);
        }
        if (emitInstructionComments) appendCommentLine(out, in);

        try {
            if (in.hasDelaySlot) {
                const uint32_t slotAddress = address + 4;
                // The next list entry is the delay slot only if its address follows directly; a
                // gap or the end of the list leaves the branch without one.
                const bool realSlot = i + 1 < count && instructions[i + 1].address == slotAddress;
                Instruction synthetic;
                if (!realSlot) {
                    synthetic.address = slotAddress;
                    synthetic.vuDestMask = 0;
                    // Whatever the guest holds at that address is not executed: make it visible.
                    if (diagnostics)
                        diagnostics->warning("codegen", function.name, address,
                                             fmt::format(FMT_COMPILE("delay slot 0x{:x} of the branch at 0x{:x} is not in the "
                                                         "function; a no-op stands in for it"),
                                                         slotAddress, address));
                }
                const Instruction& slot = realSlot ? instructions[i + 1] : synthetic;
                if (realSlot && analysis.labels.count(slotAddress)) fmt::format_to(emit, FMT_COMPILE("label_{:x}:\n"), slotAddress);

                // The planned kick sits in this branch's delay slot, so its text is handed to
                // emitBranch in place of the slot's normal translation. The plan is then cleared
                // so that the search can start again.
                if (pending.valid && pending.kickInDelaySlot && pending.jrIndex == i && realSlot) {
                    out.append(emitBranch(in, slot, function, analysis,
                                          pending.delaySlotKickText(slot, emitInstructionComments)));
                    pending = GifDmaKickPlan{};
                } else {
                    out.append(emitBranch(in, slot, function, analysis));
                }
                // The slot was emitted together with its branch and must not be emitted twice.
                // With a synthetic slot the next entry is unrelated and still needs its own turn.
                if (realSlot) ++i;
                // The slot's register writes never reach tracker.update, so constants from before
                // the branch cannot be kept.
                tracker.reset();
                continue;
            }

            // Searches only while no plan is pending, using the constants known before this
            // instruction. The labels are passed along because they mark where control can enter.
            if (!pending.valid) pending = findGifDmaKick(instructions, i, tracker, analysis.labels);
            // A captured store writes its value to a temporary instead of going through
            // translateInstruction. At the kick index the single call follows, with ctx->pc set
            // first.
            if (pending.isCapturedStore(i)) {
                out.append(pending.temporaryDeclaration("    ", pending.storeSlot(i)));
                if (pending.isKickIndex(i)) {
                    fmt::format_to(emit, FMT_COMPILE("    ctx->pc = 0x{:x}u;\n"), address);
                    out.append("    ").append(pending.kickCallText()).push_back('\n');
                    pending = GifDmaKickPlan{};
                }
            } else {
                fmt::format_to(emit, FMT_COMPILE("    ctx->pc = 0x{:x}u;\n    "), address);
                out.append(translateInstruction(in, tracker.memoryHint(in)));
                if (in.isMmio) fmt::format_to(emit, FMT_COMPILE(" // MMIO: 0x{:x}"), in.mmioAddress);
                out.push_back('\n');
            }
            // Must follow translation, since the memory hint needs the registers as they were
            // before this instruction: a load such as lw $4, 0($4) overwrites its own base.
            tracker.update(in);
        } catch (const std::exception& e) {
            if (diagnostics)
                diagnostics->error("codegen", function.name, address,
                                   fmt::format(FMT_COMPILE("translation failed: {} raw=0x{:x}"), e.what(), in.raw));
            // Reported with the guest address and raw word, then rethrown: one failed instruction
            // abandons the whole function, and its partial text is discarded.
            throw;
        }
    }

    // Falling off the last instruction continues at function.end. When the list ends in a branch
    // and its slot, the flag still holds the branch's value, because the slot had no iteration,
    // and this line is left out.
    if (count != 0 && !lastHadDelaySlot) fmt::format_to(emit, FMT_COMPILE("    ctx->pc = 0x{:x}u;\n"), function.end);
    out.append("}\n");
    return out;
}

} // namespace quomp
