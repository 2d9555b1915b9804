// Placeholder until the ELF reader lands: every parse fails with a clear error.
#include "elf_parser.h"

#include "diagnostics.h"

#include <stdexcept>

namespace quomp {

struct ElfImage {};

ElfParser::ElfParser(std::string p) : path(std::move(p)) {}
ElfParser::~ElfParser() = default;
void ElfParser::setDiagnostics(Diagnostics* d) { diagnostics = d; }
bool ElfParser::parse() {
    if (diagnostics) diagnostics->error("elf", "ELF reader not built yet: cannot read " + path);
    return false;
}
std::vector<Symbol> ElfParser::getSymbols() const { return symbols; }
std::vector<Section> ElfParser::getSections() const { return sections; }
std::vector<Relocation> ElfParser::getRelocations() const { return relocations; }
uint32_t ElfParser::getEntryPoint() const { return 0; }
const Section* ElfParser::findSection(uint32_t) const { return nullptr; }
bool ElfParser::isValidAddress(uint32_t) const { return false; }
uint32_t ElfParser::readWord(uint32_t) const { throw std::runtime_error("ELF reader not built yet"); }
bool ElfParser::loadGhidraFunctionMap(const std::string&) { return false; }
std::vector<Function> ElfParser::getFunctions() const { return {}; }
void ElfParser::discoverFunctions() { extraFunctions.clear(); }

} // namespace quomp
