// The guest ELF reader. The file is outside input: the image decodes the headers and tables of
// either class and byte order, and every byte range handed out (section bytes, segment bytes,
// names, table entries) is checked against the file image first. A section or segment whose
// bytes lie outside the file fails the parse; damaged names and tables yield fewer symbols or
// relocations; nothing is ever read outside the image.
#include "elf_parser.h"

#include "diagnostics.h"
#include "elf_image.h"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

namespace quomp {

namespace {

// Drops the upper half without complaint, so 0x100200000 becomes 0x00200000; a caller that must
// not accept such values has to test them first, as buildSectionsFromSegments does.
uint32_t low32(uint64_t value) { return static_cast<uint32_t>(value); }

// The end is exclusive and summed in 64 bits: a section at 0xFFFFFF00 of size 0x100 ends at
// 0x100000000 and still contains 0xFFFFFFFF, where a 32-bit sum would wrap to 0. An empty section
// contains nothing.
bool contains(const Section& section, uint32_t address) {
    return section.address <= address && uint64_t{address} < uint64_t{section.address} + section.size;
}

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Vector-unit microcode and DVP overlays are executable but not EE code.
bool isExecutableSection(const std::string& name, uint64_t flags) {
    if (!(flags & kShfExecinstr)) return false;
    // The dot in the prefix matters: ".vutext.a" is excluded, while a name like ".vutextra" still
    // counts as code.
    return !(name == ".vutext" || startsWith(name, ".vutext.") || name == ".DVP.overlay" ||
             startsWith(name, ".DVP.overlay."));
}

bool isSymbolTable(const ElfSectionHeader& header) {
    return header.type == kShtSymtab || header.type == kShtDynsym;
}

std::string outsideTheFile(const std::string& what, uint64_t offset, uint64_t size, size_t fileSize) {
    return fmt::format("{} at offset {:#x} with size {:#x} does not lie in the file ({:#x} bytes)", what, offset, size,
                       fileSize);
}

} // namespace

// A section or segment whose bytes are not all in the file marks a damaged file: read without
// them, every function in it would fail to decode and the run would still look like a success.
// Sections without bytes (no-bits ones, empty ones wherever they sit) and empty segments are
// what real toolchains write and pass.
bool ElfParser::checkFileRanges() {
    bool fits = true;
    const size_t fileSize = elf->bytes.size();
    for (size_t i = 0; i < elf->sectionHeaders.size(); ++i) {
        const ElfSectionHeader& header = elf->sectionHeaders[i];
        if (header.type == kShtNobits || header.size == 0 || elf->range(header.offset, header.size)) continue;
        fits = false;
        if (diagnostics) {
            const std::string name = sectionString(*elf, elf->header.sectionNameTable, header.name);
            diagnostics->error("elf", outsideTheFile(fmt::format("Section {} ({})", i, name), header.offset,
                                                     header.size, fileSize));
        }
    }
    for (size_t i = 0; i < elf->segments.size(); ++i) {
        const ElfSegmentHeader& header = elf->segments[i];
        if (header.fileSize == 0 || elf->range(header.offset, header.fileSize)) continue;
        fits = false;
        if (diagnostics) {
            const std::string name =
                header.type == kPtLoad ? "LOAD" + std::to_string(i) : fmt::format("type {:#x}", header.type);
            diagnostics->error("elf", outsideTheFile(fmt::format("Segment {} ({})", i, name), header.offset,
                                                     header.fileSize, fileSize));
        }
    }
    return fits;
}

// The empty image lets getEntryPoint dereference elf before parse has run; its hasHeader is false,
// which gives 0.
ElfParser::ElfParser(std::string p) : path(std::move(p)), elf(std::make_unique<ElfImage>()) {}
ElfParser::~ElfParser() = default;

void ElfParser::setDiagnostics(Diagnostics* d) { diagnostics = d; }

bool ElfParser::parse() {
    auto image = loadElfImage(path);
    if (!image) {
        if (diagnostics) diagnostics->error("elf", "Could not load ELF file: " + path);
        return false;
    }
    elf = std::move(image);
    if (!elf->hasHeader || elf->header.machine != kElfMachineMips) {
        if (diagnostics) diagnostics->error("elf", "Not a MIPS ELF file");
        return false;
    }
    if (!checkFileRanges()) return false;
    parseSections();
    parseSymbols();
    parseRelocations();
    discoverFunctions();
    return true;
}

void ElfParser::parseSections() {
    sections.clear();
    // Each header gives one section, even the null one at index 0, so positions in this list match
    // ELF section indexes.
    for (const ElfSectionHeader& header : elf->sectionHeaders) {
        Section section;
        section.name = sectionString(*elf, elf->header.sectionNameTable, header.name);
        section.address = low32(header.address);
        section.size = low32(header.size);
        section.fileOffset = low32(header.offset);
        section.isCode = isExecutableSection(section.name, header.flags);
        // Microcode sections carry the executable flag but fail the test above, so they end up
        // neither code nor data.
        section.isData = (header.flags & kShfAlloc) && !(header.flags & kShfExecinstr);
        section.isBss = header.type == kShtNobits;
        section.isReadOnly = !(header.flags & kShfWrite);
        // checkFileRanges has seen the bytes in the file; a size beyond 32 bits is kept to the
        // stored size, which is what readers walk.
        if (section.size != 0 && header.type != kShtNobits) section.data = elf->range(header.offset, section.size);
        sections.push_back(std::move(section));
    }
    if (sections.empty()) {
        buildSectionsFromSegments();
        if (!sections.empty() && diagnostics)
            diagnostics->info("elf", "ELF has no section headers; using loadable segments as sections (" +
                                         std::to_string(sections.size()) + " entries).");
    }
}

void ElfParser::buildSectionsFromSegments() {
    for (size_t i = 0; i < elf->segments.size(); ++i) {
        const ElfSegmentHeader& header = elf->segments[i];
        if (header.type != kPtLoad) continue;
        if (header.address > 0xFFFFFFFFull || header.fileSize > 0xFFFFFFFFull || header.memorySize > 0xFFFFFFFFull)
            continue;
        // The number is the program header's index, counting skipped entries too, so names can
        // have gaps.
        const std::string name = "LOAD" + std::to_string(i);
        if (header.fileSize != 0) {
            Section section;
            section.name = name;
            section.address = low32(header.address);
            section.size = low32(header.fileSize);
            section.fileOffset = low32(header.offset);
            // Unlike sections built from headers, a readable and executable segment is both code
            // and data.
            section.isCode = header.flags & kPfX;
            section.isData = header.flags & (kPfW | kPfR);
            section.isReadOnly = !(header.flags & kPfW);
            // Null when the segment runs past the end of the file; the section keeps its address
            // range, but readWord passes over it.
            section.data = elf->range(header.offset, header.fileSize);
            sections.push_back(std::move(section));
        }
        if (header.memorySize > header.fileSize) {
            Section tail;
            tail.name = name + ".bss";
            tail.address = low32(header.address + header.fileSize);
            tail.size = low32(header.memorySize - header.fileSize);
            tail.fileOffset = low32(header.offset + header.fileSize);
            tail.isData = true;
            tail.isBss = true;
            sections.push_back(std::move(tail));
        }
    }
    // Program headers need not come in address order; the stable sort keeps file order between
    // sections that share an address.
    std::stable_sort(sections.begin(), sections.end(),
                     [](const Section& a, const Section& b) { return a.address < b.address; });
}

// Static and dynamic tables are both read, so a symbol present in both is listed twice. A table's
// link field is the index of its string section.
void ElfParser::parseSymbols() {
    symbols.clear();
    const size_t count = elf->sectionHeaders.size();
    for (const ElfSectionHeader& header : elf->sectionHeaders) {
        if (!isSymbolTable(header)) continue;
        if (header.link >= count) {
            if (diagnostics)
                diagnostics->warning("elf", "Symbol section link out of bounds: " + std::to_string(header.link));
            continue;
        }
        const uint64_t entries = symbolCount(*elf, header);
        for (uint64_t i = 0; i < entries; ++i) {
            const ElfSymbolEntry raw = readSymbol(*elf, header, i);
            Symbol symbol;
            symbol.name = sectionString(*elf, header.link, raw.name);
            // Dropping unnamed entries shifts positions, so an ELF symbol index must not be used
            // on this list; parseRelocations goes back to the raw table for that reason.
            if (symbol.name.empty()) continue;
            symbol.address = low32(raw.value);
            symbol.size = low32(raw.size);
            // The low four bits hold the type and the high four the binding: 0x12 is a global
            // function. A defined weak or local symbol is neither imported nor exported.
            symbol.isFunction = (raw.info & 0xF) == kSttFunc;
            symbol.isImported = raw.sectionIndex == kShnUndef;
            symbol.isExported = raw.sectionIndex != kShnUndef && (raw.info >> 4) == kStbGlobal;
            symbols.push_back(std::move(symbol));
        }
    }
}

// Names are reached in two hops: the relocation section links to its symbol table, and that table
// links to its strings.
void ElfParser::parseRelocations() {
    relocations.clear();
    const size_t count = elf->sectionHeaders.size();
    for (const ElfSectionHeader& header : elf->sectionHeaders) {
        if (header.type != kShtRel && header.type != kShtRela) continue;
        if (header.link >= count) {
            if (diagnostics)
                diagnostics->warning("elf", "Relocation section link out of bounds: " + std::to_string(header.link));
            continue;
        }
        const ElfSectionHeader& symbolHeader = elf->sectionHeaders[header.link];
        if (symbolHeader.link >= count) {
            if (diagnostics)
                diagnostics->warning("elf", "Symbol section link out of bounds (in relocation): " +
                                                std::to_string(symbolHeader.link));
            continue;
        }
        // Names come from the linked table only when it really is a symbol table.
        const uint64_t names = isSymbolTable(symbolHeader) ? symbolCount(*elf, symbolHeader) : 0;
        const uint64_t entries = relocationCount(*elf, header);
        for (uint64_t i = 0; i < entries; ++i) {
            const ElfRelocationEntry raw = readRelocation(*elf, header, i);
            Relocation relocation;
            relocation.offset = low32(raw.offset);
            relocation.symbolIndex = raw.symbolIndex;
            relocation.type = raw.type;
            // Rebuilds the ELF32 packing for either class: symbol 5 with type 4 gives 0x504. Wider
            // ELF64 values are cut here but stay whole in the two separate fields.
            relocation.info = (relocation.type & 0xFF) | (relocation.symbolIndex << 8);
            // Going through the unsigned low half preserves the sign of small values: -8 becomes
            // 0xFFFFFFF8 and then -8 again. Entries without an addend field give 0.
            relocation.addend = static_cast<int32_t>(low32(static_cast<uint64_t>(raw.addend)));
            // An index outside the table leaves the name empty, yet the relocation is still
            // recorded.
            if (relocation.symbolIndex < names)
                relocation.symbolName =
                    sectionString(*elf, symbolHeader.link, readSymbol(*elf, symbolHeader, relocation.symbolIndex).name);
            relocations.push_back(std::move(relocation));
        }
    }
}

std::vector<Symbol> ElfParser::getSymbols() const { return symbols; }
// The list is copied, but each copy's data still points into this parser's image and is valid only
// as long as that image.
std::vector<Section> ElfParser::getSections() const { return sections; }
std::vector<Relocation> ElfParser::getRelocations() const { return relocations; }

uint32_t ElfParser::getEntryPoint() const { return elf->hasHeader ? low32(elf->header.entry) : 0; }

// Once any code section exists, only code sections can match, so a data address gives null; the
// second pass serves files with no code section. The result points into the parser's own list.
const Section* ElfParser::findSection(uint32_t address) const {
    bool anyCode = false;
    for (const Section& section : sections) {
        if (!section.isCode) continue;
        anyCode = true;
        if (contains(section, address)) return &section;
    }
    if (anyCode) return nullptr;
    for (const Section& section : sections)
        if (contains(section, address)) return &section;
    return nullptr;
}

bool ElfParser::isValidAddress(uint32_t address) const {
    return std::any_of(sections.begin(), sections.end(), [&](const Section& s) { return contains(s, address); });
}

uint32_t ElfParser::readWord(uint32_t address) const {
    for (const Section& section : sections) {
        // The size test also keeps the subtraction below from wrapping for sections shorter than a
        // word.
        if (!section.data || section.size < 4 || address < section.address) continue;
        const uint32_t offset = address - section.address;
        // With size 8 the last accepted offset is 4. A word that straddles two sections is not
        // joined; the search goes on and throws if no other section holds it whole.
        if (offset > section.size - 4) continue;
        const uint8_t* p = section.data + offset;
        return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
    }
    throw std::runtime_error("Invalid address for readWord: " + std::to_string(address));
}

} // namespace quomp
