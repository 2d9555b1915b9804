// Every guest instruction with a delay slot becomes C++ text here, together with its delay slot:
// how control leaves (goto, handler call, tail call, jump-table switch, return or dispatch) and
// when the delay slot runs.
#include "code_generator.h"

#include "frontend/r5900_decoder.h"
#include "frontend/runtime_names.h"

#include <fmt/compile.h>
#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <string_view>

namespace quomp {

namespace {

constexpr std::string_view kIndent4 = "    ";
constexpr std::string_view kIndent8 = "        ";
constexpr std::string_view kIndent12 = "            ";

constexpr uint32_t kOpSpecial = 0, kOpRegimm = 1, kOpJ = 2, kOpJal = 3, kOpCop1 = 17, kOpCop2 = 18;
constexpr uint32_t kFnJr = 8, kFnJalr = 9;
// In both coprocessor opcodes the rs field selects the form, and this value marks a branch on the
// coprocessor's condition. rt then says which sense is tested and whether the branch is likely.
constexpr uint32_t kCopBranchFormat = 8;

// Recognises the two usual encodings of doing nothing: a shift of register zero into register zero
// by 0, and an add of 0 to register zero that targets register zero. rs is not compared in the
// first because that shift does not read it. emitDelaySlot leaves such a slot out entirely, so a
// wrong yes here would lose an instruction.
bool isNoOp(const Instruction& in) {
    if (in.opcode == 0 && in.function == 0 && in.rd == 0 && in.rt == 0 && in.sa == 0) return true;
    return in.opcode == 9 && in.rs == 0 && in.rt == 0 && in.immediate == 0;
}

bool isJr(const Instruction& in) { return in.opcode == kOpSpecial && in.function == kFnJr; }
bool isJalr(const Instruction& in) { return in.opcode == kOpSpecial && in.function == kFnJalr; }

// A likely branch runs its delay slot only when it is taken. emitConditionalBranch uses this
// answer to decide whether the slot text goes inside or in front of the generated if.
bool isLikely(const Instruction& in) {
    if (in.opcode >= 20 && in.opcode <= 23) return true;
    if (in.opcode == kOpRegimm) return in.rt == 2 || in.rt == 3 || in.rt == 18 || in.rt == 19;
    if ((in.opcode == kOpCop1 || in.opcode == kOpCop2) && in.rs == kCopBranchFormat) return in.rt == 2 || in.rt == 3;
    return false;
}

// The comparisons with zero look at the whole 64-bit register, as the processor does.
std::string branchCondition(const Instruction& in) {
    // Each plain opcode shares its case with the likely form 16 above it (4 with 20, 7 with 23),
    // since the two differ only in how the delay slot is treated.
    switch (in.opcode) {
    case 4:
    case 20:
        return fmt::format(FMT_COMPILE("GPR_U64(ctx, {}) == GPR_U64(ctx, {})"), in.rs, in.rt);
    case 5:
    case 21:
        return fmt::format(FMT_COMPILE("GPR_U64(ctx, {}) != GPR_U64(ctx, {})"), in.rs, in.rt);
    case 6:
    case 22:
        return fmt::format(FMT_COMPILE("GPR_S64(ctx, {}) <= 0"), in.rs);
    case 7:
    case 23:
        return fmt::format(FMT_COMPILE("GPR_S64(ctx, {}) > 0"), in.rs);
    case kOpRegimm:
        // Here the linking forms (16 to 19) and the likely forms join the plain ones: bit 0 of rt
        // alone picks between "< 0" and ">= 0". Writing the link register is left to
        // emitConditionalBranch.
        switch (in.rt) {
        case 0: case 2: case 16: case 18:
            return fmt::format(FMT_COMPILE("GPR_S64(ctx, {}) < 0"), in.rs);
        case 1: case 3: case 17: case 19:
            return fmt::format(FMT_COMPILE("GPR_S64(ctx, {}) >= 0"), in.rs);
        // An rt value outside the known branches gives a condition that never holds, so the
        // generated code falls through to the instruction after the delay slot.
        default:
            return "false";
        }
    case kOpCop1:
        if (in.rs != kCopBranchFormat) return "false";
        // The mask drops bit 1 of rt, the likely bit, so that only the sense remains: rt 2 gives 2
        // & 0xFD = 0 and tests for a clear condition bit, rt 3 gives 1 and tests for a set one.
        return (in.rt & 0xFD) != 0 ? "(ctx->fcr31 & 0x800000)" : "!(ctx->fcr31 & 0x800000)";
    case kOpCop2:
        if (in.rs != kCopBranchFormat) return "false";
        return (in.rt & 0xFD) != 0 ? "(ctx->vu0_status & 0x1)" : "!(ctx->vu0_status & 0x1)";
    default:
        return "false";
    }
}

// The branch text grows in many small pieces; appending them to one string costs far less than a
// string stream, which shows when every branch of a large program goes through here.
struct BranchText {
    std::string text;

    BranchText& operator<<(std::string_view piece) {
        text.append(piece);
        return *this;
    }
    // Writes plain decimal, which suits register numbers. Addresses go through format_to with a
    // hex format instead.
    BranchText& operator<<(uint32_t value) {
        fmt::format_to(end(), FMT_COMPILE("{}"), value);
        return *this;
    }
    // Gives format_to a place to append to. Every inserter appends at the current end of the
    // string, so the iterator that format_to returns can be dropped.
    std::back_insert_iterator<std::string> end() { return std::back_inserter(text); }
};

// Serves a single branch. It keeps references to the generator, the instructions and the analysis,
// so it must not outlive them; only the delay slot text is its own copy. The emit helpers append
// to the shared buffer, which makes their call order the order of the generated statements.
class BranchEmitter {
public:
    BranchEmitter(const CodeGenerator& generator, bool emitComments,
                  const std::unordered_map<uint32_t, std::string>& relocationSymbols, const Instruction& branch,
                  const Instruction& delaySlot, const FunctionAnalysis& analysis, std::string delaySlotText)
        : generator(generator), emitComments(emitComments), relocationSymbols(relocationSymbols), branch(branch),
          delaySlot(delaySlot), analysis(analysis), delaySlotText(std::move(delaySlotText)),
          b(branch.address), d(branch.address + 4), r(branch.address + 8) {}

    std::string emit();

private:
    // A label means that the analysis marked the address as a place inside this function that a
    // goto can reach. Addresses without one have to leave the function through ctx->pc.
    bool isLabel(uint32_t address) const { return analysis.labels.count(address) != 0; }
    void emitDelaySlotEntry();
    void emitDelaySlot(std::string_view indent);
    std::string delaySlotStatement() const;
    void emitConditionalBranch();
    void emitGotoLabel(uint32_t target, std::string_view indent);
    void emitJump();
    bool emitRuntimeCall();
    void emitJumpRegister();
    void emitReturnOrIndirectJump(std::string_view targetText, std::string_view indent);
    void emitDispatch(std::string_view targetText, uint32_t pc, uint32_t returnAddress, std::string_view kind,
                      std::string_view mnemonic, std::string_view indent);
    std::vector<uint32_t> jumpTableTargetsFor() const;

    const CodeGenerator& generator;
    const bool emitComments;
    const std::unordered_map<uint32_t, std::string>& relocationSymbols;
    const Instruction& branch;
    const Instruction& delaySlot;
    const FunctionAnalysis& analysis;
    const std::string delaySlotText;
    const uint32_t b, d, r; // branch, delay slot, return address
    BranchText out;
};

// The entry test has to come first, because the next statement overwrites ctx->pc, the only sign
// that control came in at the delay slot. The finished text is moved out at the end, so call this
// once per emitter.
std::string BranchEmitter::emit() {
    emitDelaySlotEntry();
    fmt::format_to(out.end(), FMT_COMPILE("    ctx->pc = 0x{:X}u;\n"), b);
    if (branch.opcode == kOpJ || branch.opcode == kOpJal) {
        emitJump();
    } else if (isJr(branch) || isJalr(branch)) {
        emitJumpRegister();
    } else if (branch.isBranch) {
        emitConditionalBranch();
    } else {
        // An instruction that is neither a jump nor a conditional branch is translated as usual,
        // and its delay slot follows unconditionally.
        out << kIndent4 << generator.translateInstruction(branch) << "\n";
        emitDelaySlot(kIndent4);
    }
    // This label is the landing place for the delay slot entry when the return address has no
    // label of its own. The condition must match the one in emitDelaySlotEntry, or the generated
    // goto would have no target.
    if (isLabel(d) && !isLabel(r)) fmt::format_to(out.end(), FMT_COMPILE("label_fallthrough_0x{:x}:\n"), b);
    fmt::format_to(out.end(), FMT_COMPILE("    ctx->pc = 0x{:X}u;\n"), r);
    return std::move(out.text);
}

// Entering the function at the delay slot: the function emitter puts the slot's label in front
// of this text, so control arrives here with ctx->pc equal to the slot's address.
void BranchEmitter::emitDelaySlotEntry() {
    if (!isLabel(d)) return;
    fmt::format_to(out.end(), FMT_COMPILE("    if (ctx->pc == 0x{:X}u) {{\n"), d);
    // On this path the slot runs as an ordinary instruction: the branch is skipped and control
    // goes on at the address after the slot, whatever the branch condition would have been.
    emitDelaySlot(kIndent8);
    fmt::format_to(out.end(), FMT_COMPILE("        ctx->pc = 0x{:X}u;\n"), r);
    if (isLabel(r))
        fmt::format_to(out.end(), FMT_COMPILE("        goto label_{:x};\n"), r);
    else
        fmt::format_to(out.end(), FMT_COMPILE("        goto label_fallthrough_0x{:x};\n"), b);
    out << "    }\n";
}

// Surrounds the slot with the state that tells the runtime where it is: pc at the slot, the flag
// set, and branch_pc at the owning branch. It leaves ctx->pc at the slot, so callers that transfer
// control must set pc again afterwards.
void BranchEmitter::emitDelaySlot(std::string_view indent) {
    // Text supplied by the caller is always written, even if the slot instruction itself does
    // nothing.
    if (delaySlotText.empty() && isNoOp(delaySlot)) return;
    fmt::format_to(out.end(), FMT_COMPILE("{}ctx->pc = 0x{:X}u;\n"), indent, d);
    fmt::format_to(out.end(), FMT_COMPILE("{}ctx->in_delay_slot = true;\n"), indent);
    fmt::format_to(out.end(), FMT_COMPILE("{}ctx->branch_pc = 0x{:X}u;\n"), indent, b);
    // The string needs a name because rest and line are views into it for the whole loop.
    const std::string statement = delaySlotStatement();
    std::string_view rest = statement;
    // Indents the statement line by line, since a translation may span several lines. Empty lines
    // are dropped, and a final newline adds nothing.
    while (!rest.empty()) {
        const size_t cut = rest.find('\n');
        const std::string_view line = rest.substr(0, cut);
        if (!line.empty()) out << indent << line << "\n";
        if (cut == std::string_view::npos) break;
        rest.remove_prefix(cut + 1);
    }
    fmt::format_to(out.end(), FMT_COMPILE("{}ctx->in_delay_slot = false;\n"), indent);
}

// Text passed in by the caller takes the place of the translation and of its address comment.
std::string BranchEmitter::delaySlotStatement() const {
    if (!delaySlotText.empty()) return delaySlotText;
    if (isNoOp(delaySlot)) return {};
    std::string text;
    if (emitComments) {
        text = fmt::format(FMT_COMPILE("// 0x{:x}: 0x{:x}"), delaySlot.address, delaySlot.raw);
        const std::string disassembly = instructionText(delaySlot);
        if (!disassembly.empty()) text += "  " + disassembly;
        text += " (Delay Slot)\n";
    }
    return text + generator.translateInstruction(delaySlot);
}

void BranchEmitter::emitConditionalBranch() {
    const bool likely = isLikely(branch);
    const std::string taken = fmt::format(FMT_COMPILE("branch_taken_0x{:x}"), b);
    // The offset counts instructions from the delay slot, and unsigned wraparound handles negative
    // ones. With b = 0x100000 and simmediate = -4 the target is 0x100004 - 0x10 = 0xFFFF4.
    const uint32_t target = b + 4 + uint32_t(branch.simmediate) * 4u;
    // The processor writes the link register of every linking form, likely ones included,
    // whether or not the branch is taken; only the delay slot of a likely branch is nullified.
    const bool links = branch.opcode == kOpRegimm && branch.rt >= 16 && branch.rt <= 19;

    // The braces keep the flag local. Without them, the goto from the delay slot entry to a later
    // label would jump over its initialisation, which C++ rejects.
    out << "    {\n";
    // The condition is stored before the link register and the delay slot are written, because
    // either may change a register that it reads.
    out << "        const bool " << taken << " = (" << branchCondition(branch) << ");\n";
    if (links) fmt::format_to(out.end(), FMT_COMPILE("        SET_GPR_U32(ctx, 31, 0x{:X}u);\n"), r);
    if (likely) {
        out << "        if (" << taken << ") {\n";
        emitDelaySlot(kIndent12);
    } else {
        emitDelaySlot(kIndent8);
        out << "        if (" << taken << ") {\n";
    }
    // A target inside the function becomes a goto. Any other leaves the function with ctx->pc at
    // the target, for the caller to carry on from.
    if (isLabel(target)) {
        emitGotoLabel(target, kIndent12);
    } else {
        fmt::format_to(out.end(), FMT_COMPILE("            ctx->pc = 0x{:X}u;\n"), target);
        out << "            return;\n";
    }
    out << "        }\n";
    out << "    }\n";
}

void BranchEmitter::emitGotoLabel(uint32_t target, std::string_view indent) {
    fmt::format_to(out.end(), FMT_COMPILE("{}ctx->pc = 0x{:X}u;\n"), indent, target);
    // Only backward jumps, including a branch to itself, get the checkpoint test: a loop made of
    // gotos could otherwise run on without ever returning to the runtime. Forward jumps and calls
    // do without it.
    if (target <= b && branch.opcode != kOpJal && !isJalr(branch)) {
        // A due checkpoint leaves with ctx->pc already at the target, so the runtime resumes there.
        fmt::format_to(out.end(), FMT_COMPILE("{}if (runtime->eeCheckpointDue()) {{\n"), indent);
        fmt::format_to(out.end(), FMT_COMPILE("{}    return;\n"), indent);
        fmt::format_to(out.end(), FMT_COMPILE("{}}}\n"), indent);
    }
    fmt::format_to(out.end(), FMT_COMPILE("{}goto label_{:x};\n"), indent, target);
}

void BranchEmitter::emitJump() {
    const bool isCall = branch.opcode == kOpJal;
    // The link is written before the delay slot, so a slot that reads register 31 sees the new
    // return address.
    if (isCall) fmt::format_to(out.end(), FMT_COMPILE("    SET_GPR_U32(ctx, 31, 0x{:X}u);\n"), r);
    emitDelaySlot(kIndent4);
    // The upper four bits come from the delay slot's address, not the jump's, which matters at the
    // end of a 256 MB region: a jump at 0x0FFFFFFC lands in the region at 0x10000000. Within a
    // region, a target field of 0x40100 gives 0x100400.
    const uint32_t target = ((b + 4) & 0xF0000000u) | (branch.target << 2);
    // A call to a label in this same function also becomes a goto, with the link register already
    // set.
    if (isLabel(target)) {
        emitGotoLabel(target, kIndent4);
        return;
    }
    fmt::format_to(out.end(), FMT_COMPILE("    ctx->pc = 0x{:X}u;\n"), target);
    if (isCall && emitRuntimeCall()) return;
    // A jump to another function is handed to the runtime like every other jump. Calling the
    // target directly would nest one host frame per guest sibling call, and a long chain of
    // them overflows the host stack wherever the host compiler does not turn the call into a
    // jump (unoptimised and sanitizer builds).
    emitDispatch(fmt::format(FMT_COMPILE("0x{:X}u"), target), b, isCall ? r : 0, isCall ? "DirectCall" : "DirectJump",
                 isCall ? "JAL" : "J", kIndent4);
}

// A call whose relocation names a runtime handler calls that handler directly.
bool BranchEmitter::emitRuntimeCall() {
    // The relocation is looked up by the address of the call instruction, not by its target. Every
    // failing path returns before anything is written, so emitJump can go on to the ordinary
    // dispatch.
    auto it = relocationSymbols.find(b);
    if (it == relocationSymbols.end() || it->second.empty()) return false;
    // System calls are searched before stubs, so a name found in both resolves to the system call.
    std::string_view handler = findRuntimeSyscall(it->second);
    std::string_view family = "ps2_syscalls::";
    if (handler.empty()) {
        handler = findRuntimeStub(it->second);
        family = "ps2_stubs::";
    }
    if (handler.empty()) return false;
    out << "    {\n";
    // ctx->pc is set to the return address before the handler runs. If it still holds that value
    // afterwards, execution continues inline after the call; if the handler changed it, the
    // function returns so that the new pc takes effect.
    fmt::format_to(out.end(), FMT_COMPILE("{}    ctx->pc = 0x{:X}u;\n"), kIndent4, r);
    out << kIndent4 << kIndent4 << family << handler << "(rdram, ctx, runtime);\n";
    out << "    }\n";
    fmt::format_to(out.end(), FMT_COMPILE("{}if (ctx->pc != 0x{:X}u) {{ return; }}\n"), kIndent4, r);
    return true;
}

std::vector<uint32_t> BranchEmitter::jumpTableTargetsFor() const {
    // A jump through register 31 counts as a return and never gets a switch, even if the analysis
    // holds a table for its address.
    if (!((isJr(branch) && branch.rs != 31) || isJalr(branch))) return {};
    auto it = analysis.jumpTableTargets.find(b);
    if (it == analysis.jumpTableTargets.end()) return {};
    std::vector<uint32_t> targets = it->second;
    std::sort(targets.begin(), targets.end());
    // Duplicates must go, because a switch with two equal case labels does not compile, and tables
    // often repeat an entry. For example, {0x2000, 0x1000, 0x2000} becomes {0x1000, 0x2000}.
    // unique only removes neighbours, hence the sort before it.
    targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
    return targets;
}

void BranchEmitter::emitJumpRegister() {
    out << "    {\n";
    // The target is read before the link and the delay slot are written, as both may overwrite the
    // register that holds it.
    out << "        const uint32_t jumpTarget = GPR_U32(ctx, " << branch.rs << ");\n";
    if (isJalr(branch) && branch.rd != 0)
        fmt::format_to(out.end(), FMT_COMPILE("        SET_GPR_U32(ctx, {}, 0x{:X}u);\n"), branch.rd, r);
    emitDelaySlot(kIndent8);
    // This has to follow the delay slot, whose text leaves ctx->pc at the slot's own address. It
    // also means that each goto in the switch arrives with pc already at its label.
    out << "        ctx->pc = jumpTarget;\n";
    if (const std::vector<uint32_t> targets = jumpTableTargetsFor(); !targets.empty()) {
        out << "        switch (jumpTarget) {\n";
        // The gotos are written without asking isLabel, so the analysis must provide a label for
        // each table target. A value outside the table takes the default and reaches the dispatch
        // below.
        for (uint32_t target : targets)
            fmt::format_to(out.end(), FMT_COMPILE("            case 0x{:X}u: goto label_{:x};\n"), target, target);
        out << "            default: break;\n";
        out << "        }\n";
    }
    if (isJalr(branch))
        emitDispatch("jumpTarget", b, r, "IndirectCall", "JALR", kIndent8);
    else
        emitReturnOrIndirectJump("jumpTarget", kIndent8);
    out << "    }\n";
}

// Register 31 is taken as a return to the host caller; any other register is dispatched with a
// return address of 0, as there is none.
void BranchEmitter::emitReturnOrIndirectJump(std::string_view targetText, std::string_view indent) {
    if (branch.rs != 31) {
        emitDispatch(targetText, b, 0, "IndirectJump", "JR", indent);
        return;
    }
    // The choice is made when the generated code is compiled, not here. Both variants end in a
    // return; the diagnostic one first passes the jump through the dispatcher and ignores its
    // result.
    out << indent << "#if defined(TAVX_STRICT_RETURN_DIAGNOSTICS) && TAVX_STRICT_RETURN_DIAGNOSTICS\n";
    out << indent
        << fmt::format(FMT_COMPILE("(void)runtime->dispatchGuestBranch(rdram, ctx, {}, 0x{:X}u, 0u, "
                       "PS2Runtime::GuestBranchKind::Return, \"JR $ra\");\n"),
                       targetText, b);
    out << indent << "return;\n";
    out << indent << "#else\n";
    out << indent << "ctx->pc = " << targetText << ";\n";
    out << indent << "return;\n";
    out << indent << "#endif\n";
}

// The generated function returns when the dispatcher answers false. On true it goes on with the
// text that follows, which emit ends by setting ctx->pc to the address after the delay slot. kind
// is pasted in as an enumerator name, so it must be one that GuestBranchKind declares.
void BranchEmitter::emitDispatch(std::string_view targetText, uint32_t pc, uint32_t returnAddress,
                                 std::string_view kind, std::string_view mnemonic, std::string_view indent) {
    fmt::format_to(out.end(), FMT_COMPILE("{}if (!runtime->dispatchGuestBranch(rdram, ctx, {}, 0x{:X}u, 0x{:X}u, "
                       "PS2Runtime::GuestBranchKind::{}, \"{}\")) {{\n"),
                       indent, targetText, pc, returnAddress, kind, mnemonic);
    fmt::format_to(out.end(), FMT_COMPILE("{}    return;\n"), indent);
    fmt::format_to(out.end(), FMT_COMPILE("{}}}\n"), indent);
}

} // namespace

std::string CodeGenerator::emitBranch(const Instruction& branch, const Instruction& delaySlot, const Function& function,
                                      const FunctionAnalysis& analysis) const {
    // The empty string makes the emitter translate the delay slot itself.
    return emitBranch(branch, delaySlot, function, analysis, std::string());
}

std::string CodeGenerator::emitBranch(const Instruction& branch, const Instruction& delaySlot, const Function&,
                                      const FunctionAnalysis& analysis, const std::string& delaySlotText) const {
    BranchEmitter emitter(*this, emitInstructionComments, relocationSymbols.get(), branch, delaySlot, analysis,
                          delaySlotText);
    return emitter.emit();
}

} // namespace quomp
