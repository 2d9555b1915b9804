#pragma once

#include "elf_types.h"
#include "function.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace quomp {

class Diagnostics;
struct ElfImage; // the loaded file and its decoded headers (elf_image.h)

class ElfParser {
public:
    explicit ElfParser(std::string path);
    ~ElfParser();
    ElfParser(const ElfParser&) = delete;
    ElfParser& operator=(const ElfParser&) = delete;

    void setDiagnostics(Diagnostics* diagnostics);
    bool parse();

    std::vector<Symbol> getSymbols() const;
    std::vector<Section> getSections() const;
    std::vector<Relocation> getRelocations() const;
    uint32_t getEntryPoint() const;

    const Section* findSection(uint32_t address) const;
    bool isValidAddress(uint32_t address) const;
    uint32_t readWord(uint32_t address) const; // throws std::runtime_error

    // Function list and Ghidra map.
    bool loadGhidraFunctionMap(const std::string& path);
    std::vector<Function> getFunctions() const;

    // Function discovery (DWARF walk, then the code scan); called by parse.
    void discoverFunctions();

private:
    bool checkFileRanges(); // records an error for each section or segment not wholly in the file
    void parseSections();
    void buildSectionsFromSegments(); // files without section headers
    void parseSymbols();
    void parseRelocations();
    // Appends the functions the code scan finds (code_scan.cpp).
    void scanCodeForFunctions(std::vector<Function>& list) const;

    std::string path;
    std::unique_ptr<ElfImage> elf;
    std::vector<Section> sections;
    std::vector<Symbol> symbols;
    std::vector<Relocation> relocations;
    std::vector<Function> extraFunctions;
    bool ghidraMapLoaded = false;
    Diagnostics* diagnostics = nullptr;
    std::unordered_set<uint32_t> ghidraStarts;
};

} // namespace quomp
