// The recompile pass: every function becomes a stub, a skip or a decoded instruction list.
// Static initializers are correctness-critical: a missed one silently breaks the game, so they
// are the only problems that fail the pass.
#include "quompiler.h"

#include "codegen/output_writer.h"
#include "elf_parser.h"
#include "number_text.h"
#include "r5900_decoder.h"
#include "runtime_names.h"
#include "side_by_side.h"

#include <algorithm>
#include <array>
#include <exception>
#include <memory>
#include <optional>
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

// What decoding one function gave, made apart from the run's state so that functions can be
// decoded side by side: its instructions (none when nothing could be decoded), its end where
// decoding stopped early, and what it has to report.
struct FunctionDecode {
    std::vector<Instruction> instructions;
    std::optional<uint32_t> truncatedEnd;
    std::unique_ptr<Diagnostics> report = std::make_unique<Diagnostics>();
};

namespace {

FunctionDecode decodeRange(const ElfParser& elf, const R5900Decoder& decoder, const RecompilerConfig& config,
                           const Function& function) {
    FunctionDecode result;
    Diagnostics& report = *result.report;
    std::vector<Instruction>& instructions = result.instructions;
    // Instructions are large: a list grown step by step would move each of them several times.
    // The room is capped, as a range may run past its section and be cut short there.
    if (function.end > function.start)
        instructions.reserve(std::min<uint64_t>((uint64_t{function.end} - function.start) / 4, kDecodeReserveLimit));
    uint32_t lastDecoded = 0;
    // Wide enough that a function ending at the top of the address space cannot wrap around.
    for (uint64_t wide = function.start; wide < function.end; wide += 4) {
        const uint32_t address = static_cast<uint32_t>(wide);
        if (!elf.isValidAddress(address)) {
            report.warning("decode", function.name, address,
                           "Invalid address " + toHexString(address) + " (truncating decode)");
            result.truncatedEnd = lastDecoded + 4;
            break;
        }
        try {
            uint32_t word = elf.readWord(address);
            if (auto patch = config.patches.find(address); patch != config.patches.end() && patchAllowed(word, config)) {
                if (auto value = parseUnsigned32Lenient(patch->second)) {
                    word = *value;
                    report.info("patch", "Applied patch at " + toHexString(address));
                } else {
                    report.warning("patch", function.name, address,
                                   "Invalid patch value at " + toHexString(address) + " (" + patch->second +
                                       "): no 32-bit number could be read. Using original instruction.");
                }
            }
            Instruction instruction = decoder.decodeInstruction(address, word, !config.lowMemoryMode);
            if (auto mmio = config.mmio.find(address); mmio != config.mmio.end()) {
                instruction.isMmio = true;
                instruction.mmioAddress = mmio->second;
            }
            instructions.push_back(std::move(instruction));
            lastDecoded = address;
        } catch (const std::exception& e) {
            report.warning("decode", function.name, address,
                           std::string("Error decoding instruction: ") + e.what() + " (truncating decode)");
            result.truncatedEnd = lastDecoded + 4;
            break;
        }
    }
    if (instructions.empty())
        report.warning("decode", function.name, function.start,
                       "No decodable instructions found at " + toHexString(function.start));
    return result;
}

} // namespace

// Where the recompile pass sends a function: what it is configured as decides, the initializers
// being kept whatever the configuration says.
struct Quompiler::Treatment {
    bool initializer = false;
    bool stubCandidate = false;  // named or placed as a stub, or the name of a runtime stub
    bool configuredStub = false; // a stub candidate whose handler the runtime has
    bool skipListed = false;

    bool decoded() const { return !configuredStub && !(skipListed && !initializer); }
};

Quompiler::Treatment Quompiler::treatmentOf(const Function& f) const {
    Treatment t;
    t.initializer = hasInitializerName(f.name) || initializerAddresses.count(f.start);
    t.stubCandidate = stubFunctionAddresses.count(f.start) || stubFunctionNames.count(f.name) ||
                      !findRuntimeStub(f.name).empty();
    t.configuredStub = t.stubCandidate && isConfiguredStub(f);
    t.skipListed = skipFunctionAddresses.count(f.start) || skipFunctionNames.count(f.name);
    return t;
}

bool Quompiler::keepDecode(Function& function, FunctionDecode&& decode) {
    diagnostics.append(*decode.report);
    if (decode.instructions.empty()) return false;
    if (decode.truncatedEnd) function.end = *decode.truncatedEnd;
    decodedFunctions[function.start] = std::move(decode.instructions);
    return true;
}

bool Quompiler::decodeFunction(Function& function) {
    return keepDecode(function, decodeRange(*elfParser, *decoder, config, function));
}

bool Quompiler::recompile() {
    try {
        if (!elfParser || !decoder) throw std::runtime_error("recompile needs a successful initialize first");
        uint64_t criticalFailures = 0;
        uint64_t decodeFailures = 0;
        diagnostics.progress("recompiling " + std::to_string(functions.size()) + " functions");

        // Walked in address order so that synthesized entries come out the same on every run.
        std::vector<uint32_t> initializerTargets(initializerAddresses.begin(), initializerAddresses.end());
        std::sort(initializerTargets.begin(), initializerTargets.end());
        std::unordered_set<uint32_t> starts;
        for (const Function& f : functions) starts.insert(f.start);
        for (uint32_t target : initializerTargets) {
            if (starts.count(target)) continue;
            auto binding = stubHandlerBindings.find(target);
            if (binding != stubHandlerBindings.end() && runtimeCallKind(binding->second) != 0) {
                const std::string& handler = binding->second;
                functions.push_back(Function{"manual_initializer_" + handler, target, target + 4});
                starts.insert(target);
                diagnostics.info(kCritical, "Synthesized initializer entry for resolved handler '" + handler + "'");
                continue;
            }
            ++criticalFailures;
            diagnostics.countCriticalGuestFallbackFailure();
            diagnostics.error(kCritical, ".ctors/.init_array", target,
                              "Initializer table target has no discovered guest function or manual handler");
        }

        // Every function that is to be decoded is decoded first, side by side; the loop below
        // takes each result, with what it reports, in its own order, so the report reads as
        // that of one decode after another.
        std::vector<Treatment> treatments;
        treatments.reserve(functions.size());
        std::vector<size_t> wanted;
        for (size_t i = 0; i < functions.size(); ++i) {
            treatments.push_back(treatmentOf(functions[i]));
            if (treatments.back().decoded()) wanted.push_back(i);
        }
        std::vector<std::optional<FunctionDecode>> decodes(functions.size());
        forEachSideBySide(wanted.size(), outputWorkerCount(config), [&] {
            return [&](size_t k) { decodes[wanted[k]] = decodeRange(*elfParser, *decoder, config, functions[wanted[k]]); };
        });

        for (size_t i = 0; i < functions.size(); ++i) {
            Function& f = functions[i];
            const Treatment& t = treatments[i];
            const bool initializer = t.initializer;
            diagnostics.countProcessed();
            if (t.stubCandidate) {
                if (t.configuredStub) {
                    f.isStub = true;
                    f.isSkipped = false;
                    diagnostics.countStub();
                    continue;
                }
                if (initializer) diagnostics.countCriticalGuestFallback();
                diagnostics.warning("stub", f.name, f.start,
                                    "Configured stub has no runtime handler; recompiling the original guest function");
            }

            if (t.skipListed) {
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

            if (keepDecode(f, std::move(*decodes[i]))) {
                f.isStub = false;
                f.isSkipped = false;
                f.isRecompiled = true;
                diagnostics.countRecompiled();
                continue;
            }
            ++decodeFailures;
            diagnostics.countDecodeFailure();
            diagnostics.countSkipped();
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

        discoverAdditionalEntryPoints();

        if (decodeFailures > 0)
            diagnostics.warning("decode", "Recompile completed with " + std::to_string(decodeFailures) +
                                              " function(s) skipped due decode issues.");
        diagnostics.progress("recompilation pass completed");
        return criticalFailures == 0;
    } catch (const std::exception& e) {
        diagnostics.error("recompile", e.what());
        return false;
    }
}

} // namespace quomp
