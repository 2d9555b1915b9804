/*
 * Sets up one recompiler run: reads the configuration, parses the ELF file, and hands symbols,
 * sections, relocation names and runtime facts to the code generator. The entries of the
 * configuration's lists are first split into names and addresses, which fill separate lookup sets.
 * The order in initialize matters, since each step reads members that an earlier one filled.
 * Failures are recorded in the shared diagnostics and reach the caller as a false result.
 */
#include "quompiler.h"

#include "codegen/code_generator.h"
#include "elf_parser.h"
#include "number_text.h"
#include "r5900_decoder.h"
#include "runtime_names.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <iostream>

namespace quomp {

namespace {

bool isCSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Joins the bytes one by one, so neither the host's byte order nor the alignment of the pointer
// matters.
uint32_t readLittleEndian32(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

bool isInitializerTable(const std::string& name) {
    return name == ".ctors" || name == ".init_array" || name == ".preinit_array";
}

} // namespace

// Text made only of white space gives an empty string, because the second loop stops at begin.
std::string trimSpec(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && isCSpace(text[begin])) ++begin;
    while (end > begin && isCSpace(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// The whole text must be a number, so "0x100000 " with a trailing blank fails; callers trim first.
// On failure `out` is left unchanged.
bool parseAddressText(const std::string& text, uint32_t& out) {
    if (text.empty()) return false;
    std::optional<uint32_t> value = parseUnsigned32Strict(text);
    if (!value) return false;
    out = *value;
    return true;
}

// Text that reads as a number is an address, the rest is a name. "foo@0x100000" gives both,
// "0x100000" only the address, "foo" only the name, and a blank entry neither.
SymbolSpec parseSymbolSpec(const std::string& entry) {
    SymbolSpec spec;
    const std::string text = trimSpec(entry);
    if (text.empty()) return spec;
    // The last '@' splits the entry, so a name may contain one itself: "a@b@0x2000" is the name
    // "a@b" at 0x2000.
    const size_t at = text.rfind('@');
    if (at != std::string::npos) {
        const std::string left = trimSpec(text.substr(0, at));
        const std::string right = trimSpec(text.substr(at + 1));
        uint32_t address = 0;
        if (parseAddressText(right, address)) {
            spec.name = left;
            spec.address = address;
            spec.hasAddress = true;
        } else {
            // What follows the '@' is no address, so the '@' belongs to the name and the whole
            // trimmed text is kept.
            spec.name = text;
        }
        return spec;
    }
    uint32_t address = 0;
    if (parseAddressText(text, address)) {
        spec.address = address;
        spec.hasAddress = true;
    } else {
        spec.name = text;
    }
    return spec;
}

Quompiler::Quompiler(const std::string& configPath) : configLoader(configPath) {
    configLoader.setDiagnostics(&diagnostics);
}

// Members go in reverse order, so the code generator, the decoder and the ELF reader are deleted
// in that order; the headers that complete them are included here.
Quompiler::~Quompiler() = default;

// Returns false on the first failure, with the reason in the diagnostics. Exceptions from the
// steps are caught below, so those derived from std::exception do not leave this method.
bool Quompiler::initialize() {
    try {
        diagnostics.progress("parsing config");
        config = configLoader.loadConfig();

        // These sets are filled by insertion, so they are emptied first; otherwise entries of an
        // earlier call would remain.
        skipFunctionNames.clear();
        skipFunctionAddresses.clear();
        stubFunctionNames.clear();
        stubFunctionAddresses.clear();
        stubHandlerBindings.clear();
        configuredEntryAddresses.clear();
        initializerAddresses.clear();

        for (const std::string& entry : config.skip) {
            SymbolSpec spec = parseSymbolSpec(entry);
            if (!spec.name.empty()) skipFunctionNames.insert(spec.name);
            if (spec.hasAddress) skipFunctionAddresses.insert(spec.address);
        }
        for (const std::string& entry : config.stubs) {
            SymbolSpec spec = parseSymbolSpec(entry);
            if (!spec.name.empty()) stubFunctionNames.insert(spec.name);
            // A stub given only by name has no address to bind. One given only by address is
            // entered in the address set but gets no handler name.
            if (!spec.hasAddress) continue;
            stubFunctionAddresses.insert(spec.address);
            if (spec.name.empty()) continue;
            auto bound = stubHandlerBindings.find(spec.address);
            // Repeating the same name for an address is harmless and stays silent. With two
            // different names the later one wins, and the message must be built before the
            // assignment below replaces the previous name.
            if (bound != stubHandlerBindings.end() && bound->second != spec.name) {
                diagnostics.warning("config", "Multiple stub handler bindings for " + toHexString(spec.address) +
                                                  " (keeping latest '" + spec.name + "', previous '" +
                                                  bound->second + "')");
            }
            stubHandlerBindings[spec.address] = spec.name;
        }
        for (const std::string& entry : config.entryPoints) {
            SymbolSpec spec = parseSymbolSpec(entry);
            // Only the address is used; an entry that is just a name adds nothing here.
            if (spec.hasAddress) configuredEntryAddresses.insert(spec.address);
        }

        diagnostics.progress("parsing ELF");
        elfParser = std::make_unique<ElfParser>(config.inputPath);
        elfParser->setDiagnostics(&diagnostics);
        if (!elfParser->parse()) {
            diagnostics.error("elf", "Failed to parse ELF file: " + config.inputPath);
            return false;
        }
        // Has to come before the lists are fetched below, since those are copies and would not
        // follow later changes in the parser.
        if (!config.ghidraOutput.empty()) elfParser->loadGhidraFunctionMap(config.ghidraOutput);

        functions = elfParser->getFunctions();
        symbols = elfParser->getSymbols();
        sections = elfParser->getSections();
        relocations = elfParser->getRelocations();
        // Reads the sections member, so it must follow the assignment above.
        collectInitializerTable();

        if (functions.empty()) {
            diagnostics.error("elf", "No functions found in ELF file.");
            return false;
        }

        runtimeInfo = RuntimeInfo{};
        const uint32_t entry = elfParser->getEntryPoint();
        diagnostics.info("elf", "ELF entry point: " + toHexString(entry));

        bool haveBss = false;
        uint32_t bssLow = 0;
        uint32_t bssHigh = 0;
        for (const Section& section : sections) {
            if (!section.isBss || section.size == 0) continue;
            const uint32_t sectionEnd = section.address + section.size;
            // The first BSS section sets both ends, as the initial 0 would otherwise win each
            // minimum. The result is one span that includes gaps: 0x100-0x180 and 0x200-0x240 give
            // 0x100-0x240.
            bssLow = haveBss ? std::min(bssLow, section.address) : section.address;
            bssHigh = haveBss ? std::max(bssHigh, sectionEnd) : sectionEnd;
            haveBss = true;
        }
        uint32_t gp = 0;
        for (const Symbol& symbol : symbols) {
            if (symbol.name == "_gp") {
                gp = symbol.address;
                // The first "_gp" symbol wins; without one, gp stays 0.
                break;
            }
        }
        if (!haveBss) {
            diagnostics.info("elf", "No BSS found, gp=" + toHexString(gp));
        } else {
            diagnostics.info("elf", "BSS range: " + toHexString(bssLow) + " - " + toHexString(bssHigh) + " (size " +
                                        toHexString(bssHigh - bssLow) + "), gp=" + toHexString(gp));
        }
        // With an entry point of 0 the runtime info keeps its defaults, and the BSS range and gp
        // found above are only logged.
        if (entry != 0) {
            runtimeInfo.valid = true;
            runtimeInfo.entryPoint = entry;
            if (haveBss && bssLow < bssHigh) {
                runtimeInfo.bssStart = bssLow;
                runtimeInfo.bssEnd = bssHigh;
            }
            runtimeInfo.gp = gp;
        }

        diagnostics.setInputCounts(functions.size(), symbols.size(), sections.size(), relocations.size());
        diagnostics.progress("extracted " + std::to_string(functions.size()) + " functions, " +
                             std::to_string(symbols.size()) + " symbols, " + std::to_string(sections.size()) +
                             " sections, " + std::to_string(relocations.size()) + " relocations");

        decoder = std::make_unique<R5900Decoder>();
        // The generator gets the address of the sections member, not of a local copy, so that
        // vector must outlive it.
        codeGenerator = std::make_unique<CodeGenerator>(symbols, &sections);
        codeGenerator->setDiagnostics(&diagnostics);

        std::unordered_map<uint32_t, std::string> relocationNames;
        for (const Relocation& relocation : relocations) {
            if (relocation.symbolName.empty()) continue;
            // Here the first name at an offset wins, unlike the stub bindings above, where the
            // last one does. A repeated identical name gives no warning.
            auto [kept, inserted] = relocationNames.try_emplace(relocation.offset, relocation.symbolName);
            if (!inserted && kept->second != relocation.symbolName) {
                diagnostics.warning("relocation", "multiple relocation symbols at " + toHexString(relocation.offset) +
                                                      " (keeping '" + kept->second + "', ignoring '" +
                                                      relocation.symbolName + "')");
            }
        }
        codeGenerator->setRelocationSymbols(relocationNames);
        codeGenerator->setRuntimeInfo(runtimeInfo);
        codeGenerator->setJumpTables(config.jumpTables);
        codeGenerator->setEmitInstructionComments(true);

        // An output directory that already exists is fine; a real failure throws and ends in the
        // handler below.
        std::filesystem::create_directories(config.outputPath);
        return true;
    } catch (const std::exception& e) {
        diagnostics.error("initialize", e.what());
        return false;
    }
}

// Collects the function addresses listed in the constructor and initializer tables. The set drops
// duplicates and the order of the tables.
void Quompiler::collectInitializerTable() {
    initializerAddresses.clear();
    for (const Section& section : sections) {
        if (!isInitializerTable(section.name) || section.data == nullptr || section.size < 4) continue;
        // The 64-bit offset keeps offset + 4 from wrapping near the top of the 32-bit range.
        // Trailing bytes that fill no word are ignored: a size of 10 reads offsets 0 and 4.
        for (uint64_t offset = 0; offset + 4 <= section.size; offset += 4) {
            const uint32_t word = readLittleEndian32(section.data + offset);
            // 0 and 0xFFFFFFFF serve as end markers in such tables, not as function addresses.
            if (word != 0 && word != 0xFFFFFFFFu) initializerAddresses.insert(word);
        }
    }
}

// Asks whether the runtime knows a handler for the function, as a syscall or as a stub. A name
// bound to the start address replaces the function's own name in that lookup; the stub name and
// address sets are not consulted.
bool Quompiler::isConfiguredStub(const Function& function) const {
    std::string_view handler = function.name;
    if (auto bound = stubHandlerBindings.find(function.start);
        bound != stubHandlerBindings.end() && !bound->second.empty()) {
        handler = bound->second;
    }
    return !findRuntimeSyscall(handler).empty() || !findRuntimeStub(handler).empty();
}

void Quompiler::printReport() { diagnostics.printReport(std::cout); }

} // namespace quomp
