// The recompile pass: every function becomes a stub, a skip or a decoded instruction list.
// Static initializers are correctness-critical: a missed one silently breaks the game, so they
// are the only problems that fail the pass.
#include "quompiler.h"

#include "elf_parser.h"
#include "number_text.h"
#include "r5900_decoder.h"
#include "runtime_names.h"

#include <algorithm>
#include <array>
#include <exception>
#include <stdexcept>
#include <string_view>

namespace quomp {

namespace {

// Matched at the start of a name only: __ct__3FooFv and __do_global_ctors_aux count as
// initializers, while my__sinit_x does not.
constexpr std::array<std::string_view, 6> kInitializerPrefixes = {
    "__ct__",         "__sinit_", "_GLOBAL__sub_I_", "GLOBAL__sub_I_", "__static_initialization_and_destruction_0",
    "__do_global_ctors"};

constexpr const char* kCritical = "correctness-critical";

// The most instructions room is made for before a function is decoded; a longer one grows.
constexpr uint64_t kDecodeReserveLimit = 65536;

bool hasInitializerName(std::string_view name) {
    return std::any_of(kInitializerPrefixes.begin(), kInitializerPrefixes.end(),
                       [&](std::string_view prefix) { return name.starts_with(prefix); });
}

// Some instruction classes are patched only when the configuration allows it.
bool patchAllowed(uint32_t word, const RecompilerConfig& config) {
    const uint32_t opcode = word >> 26;
    // Opcode 0 with function field 0x0C is SYSCALL. Masking the low six bits ignores the code
    // field, so both 0x0000000C and 0x0000010C fall under patchSyscalls.
    if (opcode == 0x00 && (word & 0x3F) == 0x0C) return config.patchSyscalls;
    // For COP0 (0x10) and CACHE (0x2F) the top six bits decide alone, whatever the rest of the
    // word holds.
    if (opcode == 0x10) return config.patchCop0;
    if (opcode == 0x2F) return config.patchCache;
    return true;
}

} // namespace

// Returns false when an initializer was lost or an exception ended the pass; an ordinary function
// that fails to decode leaves the result true. Entries for undiscovered initializer targets are
// added first, so that the main loop handles them together with the discovered functions.
bool Quompiler::recompile() {
    try {
        if (!elfParser || !decoder) throw std::runtime_error("recompile needs a successful initialize first");
        // A failed initializer raises both counters. Only criticalFailures decides the result;
        // decodeFailures feeds the closing warning.
        uint64_t criticalFailures = 0;
        uint64_t decodeFailures = 0;
        diagnostics.progress("recompiling " + std::to_string(functions.size()) + " functions");

        // Walked in address order so that synthesized entries come out the same on every run.
        std::vector<uint32_t> initializerTargets(initializerAddresses.begin(), initializerAddresses.end());
        std::sort(initializerTargets.begin(), initializerTargets.end());
        // Holds start addresses only, so a target that lies in the middle of a known function
        // still counts as undiscovered.
        std::unordered_set<uint32_t> starts;
        for (const Function& f : functions) starts.insert(f.start);
        for (uint32_t target : initializerTargets) {
            if (starts.count(target)) continue;
            // A target without a function is acceptable when it is bound to a handler name the
            // runtime knows as a syscall or a stub. A binding to an unknown name is treated like
            // no binding.
            auto binding = stubHandlerBindings.find(target);
            if (binding != stubHandlerBindings.end() && runtimeCallKind(binding->second) != 0) {
                const std::string& handler = binding->second;
                // The entry covers a single word, [target, target + 4). Its name matches no
                // initializer prefix, but the target is in initializerAddresses, so the loop below
                // still treats it as an initializer.
                functions.push_back(Function{"manual_initializer_" + handler, target, target + 4});
                starts.insert(target);
                diagnostics.info(kCritical, "Synthesized initializer entry for resolved handler '" + handler + "'");
                continue;
            }
            // Counting instead of returning lets one run report the remaining targets and
            // functions as well.
            ++criticalFailures;
            diagnostics.countCriticalGuestFallbackFailure();
            diagnostics.error(kCritical, ".ctors/.init_array", target,
                              "Initializer table target has no discovered guest function or manual handler");
        }

        for (size_t i = 0; i < functions.size(); ++i) {
            // The reference points into the vector, so nothing in this loop may append to
            // functions: a reallocation would leave f dangling.
            Function& f = functions[i];
            diagnostics.countProcessed();
            const bool initializer = hasInitializerName(f.name) || initializerAddresses.count(f.start);

            // A stub can be asked for by address or by name, or implied by a name in the runtime's
            // stub table. This only makes the function a candidate; isConfiguredStub decides.
            const bool stubCandidate = stubFunctionAddresses.count(f.start) || stubFunctionNames.count(f.name) ||
                                       !findRuntimeStub(f.name).empty();
            if (stubCandidate) {
                // Stubs are settled before skips, so a function listed as both ends up a stub when
                // this test accepts it.
                if (isConfiguredStub(f)) {
                    f.isStub = true;
                    f.isSkipped = false;
                    diagnostics.countStub();
                    continue;
                }
                // No failure yet: control falls through to the skip test and the decode, and the
                // initializer is lost only if its guest code cannot be decoded either.
                if (initializer) diagnostics.countCriticalGuestFallback();
                diagnostics.warning("stub", f.name, f.start,
                                    "Configured stub has no runtime handler; recompiling the original guest function");
            }

            if (skipFunctionAddresses.count(f.start) || skipFunctionNames.count(f.name)) {
                if (!initializer) {
                    f.isSkipped = true;
                    f.isStub = false;
                    diagnostics.countSkipped();
                    continue;
                }
                diagnostics.countCriticalGuestFallback();
                diagnostics.warning(kCritical, f.name, f.start,
                                    "Initializer skip ignored; recompiling the original guest function");
            }

            if (decodeFunction(f)) {
                // Clearing the other two flags keeps a decoded function from also carrying a stub
                // or skip mark set earlier.
                f.isStub = false;
                f.isSkipped = false;
                f.isRecompiled = true;
                diagnostics.countRecompiled();
                continue;
            }
            ++decodeFailures;
            diagnostics.countDecodeFailure();
            diagnostics.countSkipped();
            // A failed decode ends as a skip, so the function shows up in both the failure and the
            // skipped counts.
            f.isSkipped = true;
            if (initializer) {
                ++criticalFailures;
                diagnostics.countCriticalGuestFallbackFailure();
                diagnostics.error(kCritical, f.name, f.start,
                                  "Initializer could not be recompiled and has no resolved manual handler");
            } else {
                diagnostics.warning("decode", f.name, f.start, "Skipping function due decode failure");
            }
        }

        // By now decodedFunctions holds the lists decoded above, and truncated functions have
        // their shortened end.
        discoverAdditionalEntryPoints();

        if (decodeFailures > 0)
            diagnostics.warning("decode", "Recompile completed with " + std::to_string(decodeFailures) +
                                              " function(s) skipped due decode issues.");
        diagnostics.progress("recompilation pass completed");
        return criticalFailures == 0;
    } catch (const std::exception& e) {
        // The exception ends the pass midway; functions handled before it keep their flags and
        // decoded lists.
        diagnostics.error("recompile", e.what());
        return false;
    }
}

// Decodes [start, end) word by word and stores the list under the start address. The first invalid
// address or exception ends the decode, but the words before it are kept. When not even one word
// decodes, which includes an end at or below the start, it returns false and leaves the function
// and decodedFunctions unchanged.
bool Quompiler::decodeFunction(Function& function) {
    std::vector<Instruction> instructions;
    // Instructions are large: a list grown step by step would move each of them several times.
    // The room is capped, as a range may run past its section and be cut short there.
    if (function.end > function.start)
        instructions.reserve(std::min<uint64_t>((uint64_t{function.end} - function.start) / 4, kDecodeReserveLimit));
    bool truncated = false;
    uint32_t lastDecoded = 0;
    // Wide enough that a function ending at the top of the address space cannot wrap around.
    for (uint64_t wide = function.start; wide < function.end; wide += 4) {
        const uint32_t address = static_cast<uint32_t>(wide);
        if (!elfParser->isValidAddress(address)) {
            diagnostics.warning("decode", function.name, address,
                                "Invalid address " + toHexString(address) + " (truncating decode)");
            truncated = true;
            break;
        }
        // The try covers a single word, so an exception from the read or the decoder costs the
        // tail of this function and not the whole pass.
        try {
            uint32_t word = elfParser->readWord(address);
            // patchAllowed judges the word read from the ELF, not the replacement. A patch value
            // that cannot be parsed leaves that original word in place.
            if (auto patch = config.patches.find(address); patch != config.patches.end() && patchAllowed(word, config)) {
                if (auto value = parseUnsigned32Lenient(patch->second)) {
                    word = *value;
                    diagnostics.info("patch", "Applied patch at " + toHexString(address));
                } else {
                    diagnostics.warning("patch", function.name, address,
                                        "Invalid patch value at " + toHexString(address) + " (" + patch->second +
                                            "): no 32-bit number could be read. Using original instruction.");
                }
            }
            // Low-memory mode leaves the disassembly out of the record; instructionText then
            // decodes the raw word again when the text is wanted.
            Instruction instruction = decoder->decodeInstruction(address, word, !config.lowMemoryMode);
            // The map is keyed by the address of the accessing instruction; the mapped value is
            // what the record carries as its MMIO address.
            if (auto mmio = config.mmio.find(address); mmio != config.mmio.end()) {
                instruction.isMmio = true;
                instruction.mmioAddress = mmio->second;
            }
            instructions.push_back(std::move(instruction));
            lastDecoded = address;
        } catch (const std::exception& e) {
            diagnostics.warning("decode", function.name, address,
                                std::string("Error decoding instruction: ") + e.what() + " (truncating decode)");
            truncated = true;
            break;
        }
    }

    // Has to come before lastDecoded is used, which is still 0 when nothing was decoded.
    if (instructions.empty()) {
        diagnostics.warning("decode", function.name, function.start,
                            "No decodable instructions found at " + toHexString(function.start));
        return false;
    }
    // For a range 0x1000 to 0x1020 that breaks off at 0x1010, lastDecoded is 0x100C and the end
    // becomes 0x1010, so the range matches the stored list.
    if (truncated) function.end = lastDecoded + 4;
    // Assignment replaces an earlier list, so of two functions with the same start the later
    // decode stays.
    decodedFunctions[function.start] = std::move(instructions);
    return true;
}

} // namespace quomp
