// The guest ELF reader. The file is outside input: libelf parses the headers and the symbol and
// relocation tables, but every byte range handed out (section bytes, segment bytes, names) is
// checked against the file image first, so a damaged file yields fewer sections, symbols or
// relocations, never a read outside the image.
#include "elf_parser.h"

#include "diagnostics.h"
#include "elf_image.h"

#include <gelf.h>
#include <libelf.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace quomp {

namespace {

constexpr uint16_t kMachineMips = 8;

uint32_t low32(uint64_t value) { return static_cast<uint32_t>(value); }

bool contains(const Section& section, uint32_t address) {
    return section.address <= address && uint64_t{address} < uint64_t{section.address} + section.size;
}

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Vector-unit microcode and DVP overlays are executable but not EE code.
bool isExecutableSection(const std::string& name, uint64_t flags) {
    if (!(flags & SHF_EXECINSTR)) return false;
    return !(name == ".vutext" || startsWith(name, ".vutext.") || name == ".DVP.overlay" ||
             startsWith(name, ".DVP.overlay."));
}

std::unique_ptr<ElfImage> loadImage(const std::string& path) {
    // A folder opens like a file and reports a nonsense size; only regular files are read.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return nullptr;
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return nullptr;
    const std::streamoff size = in.tellg();
    if (size <= 0) return nullptr;
    auto image = std::make_unique<ElfImage>();
    image->bytes.resize(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(image->bytes.data(), size)) return nullptr;
    if (elf_version(EV_CURRENT) == EV_NONE) return nullptr;
    image->elf = elf_memory(image->bytes.data(), image->bytes.size());
    if (!image->elf || elf_kind(image->elf) != ELF_K_ELF) return nullptr;
    if (!gelf_getehdr(image->elf, &image->header)) return nullptr;
    image->hasHeader = true;
    size_t count = 0;
    if (elf_getshdrnum(image->elf, &count) != 0) return nullptr;
    // A header that promises section headers the file does not hold marks a damaged file, not
    // one without section headers: refuse it rather than fall back to the segments.
    if (image->header.e_shnum != 0 && count == 0) return nullptr;
    for (size_t i = 0; i < count; ++i) {
        GElf_Shdr header{};
        Elf_Scn* scn = elf_getscn(image->elf, i);
        if (!scn || !gelf_getshdr(scn, &header)) return nullptr;
        image->sectionHeaders.push_back(header);
    }
    return image;
}

// A name read within its string section; empty when the section or the offset is unusable.
std::string sectionString(const ElfImage& image, size_t stringSection, uint64_t offset) {
    if (stringSection >= image.sectionHeaders.size()) return {};
    const GElf_Shdr& table = image.sectionHeaders[stringSection];
    if (table.sh_type == SHT_NOBITS || offset >= table.sh_size) return {};
    const uint8_t* bytes = image.range(table.sh_offset, table.sh_size);
    if (!bytes) return {};
    const char* begin = reinterpret_cast<const char*>(bytes) + offset;
    const char* end = reinterpret_cast<const char*>(bytes) + table.sh_size;
    return std::string(begin, std::find(begin, end, '\0'));
}

// A symbol table whose entry count is bounded by the bytes the file really holds.
struct SymbolTable {
    Elf_Data* data = nullptr;
    uint64_t count = 0;
    size_t strings = 0;
};

SymbolTable symbolTable(const ElfImage& image, size_t index) {
    SymbolTable table;
    const GElf_Shdr& header = image.sectionHeaders[index];
    if (header.sh_entsize == 0 || !image.range(header.sh_offset, header.sh_size)) return table;
    Elf_Scn* scn = elf_getscn(image.elf, index);
    Elf_Data* data = scn ? elf_getdata(scn, nullptr) : nullptr;
    const size_t entrySize = gelf_fsize(image.elf, ELF_T_SYM, 1, EV_CURRENT);
    if (!data || entrySize == 0) return table;
    table.data = data;
    table.count = std::min<uint64_t>(header.sh_size / header.sh_entsize, data->d_size / entrySize);
    table.strings = header.sh_link;
    return table;
}

} // namespace

ElfParser::ElfParser(std::string p) : path(std::move(p)), elf(std::make_unique<ElfImage>()) {}
ElfParser::~ElfParser() = default;

void ElfParser::setDiagnostics(Diagnostics* d) { diagnostics = d; }

bool ElfParser::parse() {
    auto image = loadImage(path);
    if (!image) {
        if (diagnostics) diagnostics->error("elf", "Could not load ELF file: " + path);
        return false;
    }
    elf = std::move(image);
    if (!elf->hasHeader || elf->header.e_machine != kMachineMips) {
        if (diagnostics) diagnostics->error("elf", "Not a MIPS ELF file");
        return false;
    }
    parseSections();
    parseSymbols();
    parseRelocations();
    discoverFunctions();
    return true;
}

void ElfParser::parseSections() {
    sections.clear();
    size_t nameTable = 0;
    if (elf_getshdrstrndx(elf->elf, &nameTable) != 0) nameTable = 0;
    for (const GElf_Shdr& header : elf->sectionHeaders) {
        Section section;
        section.name = sectionString(*elf, nameTable, header.sh_name);
        section.address = low32(header.sh_addr);
        section.size = low32(header.sh_size);
        section.fileOffset = low32(header.sh_offset);
        section.isCode = isExecutableSection(section.name, header.sh_flags);
        section.isData = (header.sh_flags & SHF_ALLOC) && !(header.sh_flags & SHF_EXECINSTR);
        section.isBss = header.sh_type == SHT_NOBITS;
        section.isReadOnly = !(header.sh_flags & SHF_WRITE);
        // The stored size is what readers walk, so the bytes checked are exactly those.
        if (section.size != 0 && header.sh_type != SHT_NOBITS)
            section.data = elf->range(header.sh_offset, section.size);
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
    size_t count = 0;
    if (elf_getphdrnum(elf->elf, &count) != 0) return;
    for (size_t i = 0; i < count; ++i) {
        GElf_Phdr header{};
        if (!gelf_getphdr(elf->elf, static_cast<int>(i), &header)) continue;
        if (header.p_type != PT_LOAD) continue;
        if (header.p_vaddr > 0xFFFFFFFFull || header.p_filesz > 0xFFFFFFFFull || header.p_memsz > 0xFFFFFFFFull)
            continue;
        const std::string name = "LOAD" + std::to_string(i);
        if (header.p_filesz != 0) {
            Section section;
            section.name = name;
            section.address = low32(header.p_vaddr);
            section.size = low32(header.p_filesz);
            section.fileOffset = low32(header.p_offset);
            section.isCode = header.p_flags & PF_X;
            section.isData = header.p_flags & (PF_W | PF_R);
            section.isReadOnly = !(header.p_flags & PF_W);
            size_t fileSize = 0;
            const char* raw = elf_rawfile(elf->elf, &fileSize);
            if (raw && header.p_offset <= fileSize && header.p_filesz <= fileSize - header.p_offset)
                section.data = reinterpret_cast<const uint8_t*>(raw) + header.p_offset;
            sections.push_back(std::move(section));
        }
        if (header.p_memsz > header.p_filesz) {
            Section tail;
            tail.name = name + ".bss";
            tail.address = low32(header.p_vaddr + header.p_filesz);
            tail.size = low32(header.p_memsz - header.p_filesz);
            tail.fileOffset = low32(header.p_offset + header.p_filesz);
            tail.isData = true;
            tail.isBss = true;
            sections.push_back(std::move(tail));
        }
    }
    std::stable_sort(sections.begin(), sections.end(),
                     [](const Section& a, const Section& b) { return a.address < b.address; });
}

void ElfParser::parseSymbols() {
    symbols.clear();
    const size_t count = elf->sectionHeaders.size();
    for (size_t index = 0; index < count; ++index) {
        const GElf_Shdr& header = elf->sectionHeaders[index];
        if (header.sh_type != SHT_SYMTAB && header.sh_type != SHT_DYNSYM) continue;
        if (header.sh_link >= count) {
            if (diagnostics)
                diagnostics->warning("elf", "Symbol section link out of bounds: " + std::to_string(header.sh_link));
            continue;
        }
        SymbolTable table = symbolTable(*elf, index);
        for (uint64_t i = 0; i < table.count; ++i) {
            GElf_Sym raw{};
            if (!gelf_getsym(table.data, static_cast<int>(i), &raw)) break;
            Symbol symbol;
            symbol.name = sectionString(*elf, table.strings, raw.st_name);
            if (symbol.name.empty()) continue;
            symbol.address = low32(raw.st_value);
            symbol.size = low32(raw.st_size);
            symbol.isFunction = GELF_ST_TYPE(raw.st_info) == STT_FUNC;
            symbol.isImported = raw.st_shndx == SHN_UNDEF;
            symbol.isExported = raw.st_shndx != SHN_UNDEF && GELF_ST_BIND(raw.st_info) == STB_GLOBAL;
            symbols.push_back(std::move(symbol));
        }
    }
}

void ElfParser::parseRelocations() {
    relocations.clear();
    const size_t count = elf->sectionHeaders.size();
    for (size_t index = 0; index < count; ++index) {
        const GElf_Shdr& header = elf->sectionHeaders[index];
        if (header.sh_type != SHT_REL && header.sh_type != SHT_RELA) continue;
        if (header.sh_link >= count) {
            if (diagnostics)
                diagnostics->warning("elf", "Relocation section link out of bounds: " + std::to_string(header.sh_link));
            continue;
        }
        const GElf_Shdr& symbolHeader = elf->sectionHeaders[header.sh_link];
        if (symbolHeader.sh_link >= count) {
            if (diagnostics)
                diagnostics->warning("elf", "Symbol section link out of bounds (in relocation): " +
                                                std::to_string(symbolHeader.sh_link));
            continue;
        }
        const bool withAddend = header.sh_type == SHT_RELA;
        if (header.sh_entsize == 0 || !elf->range(header.sh_offset, header.sh_size)) continue;
        Elf_Scn* scn = elf_getscn(elf->elf, index);
        Elf_Data* data = scn ? elf_getdata(scn, nullptr) : nullptr;
        const size_t entrySize = gelf_fsize(elf->elf, withAddend ? ELF_T_RELA : ELF_T_REL, 1, EV_CURRENT);
        if (!data || entrySize == 0) continue;
        const uint64_t entries = std::min<uint64_t>(header.sh_size / header.sh_entsize, data->d_size / entrySize);
        // Names come from the linked table only when it really is a symbol table.
        SymbolTable table;
        if (symbolHeader.sh_type == SHT_SYMTAB || symbolHeader.sh_type == SHT_DYNSYM)
            table = symbolTable(*elf, header.sh_link);
        for (uint64_t i = 0; i < entries; ++i) {
            Relocation relocation;
            uint64_t info = 0;
            if (withAddend) {
                GElf_Rela raw{};
                if (!gelf_getrela(data, static_cast<int>(i), &raw)) break;
                relocation.offset = low32(raw.r_offset);
                info = raw.r_info;
                relocation.addend = static_cast<int32_t>(low32(static_cast<uint64_t>(raw.r_addend)));
            } else {
                GElf_Rel raw{};
                if (!gelf_getrel(data, static_cast<int>(i), &raw)) break;
                relocation.offset = low32(raw.r_offset);
                info = raw.r_info;
            }
            relocation.symbolIndex = low32(GELF_R_SYM(info));
            relocation.type = low32(GELF_R_TYPE(info));
            relocation.info = (relocation.type & 0xFF) | (relocation.symbolIndex << 8);
            if (relocation.symbolIndex < table.count) {
                GElf_Sym symbol{};
                if (gelf_getsym(table.data, static_cast<int>(relocation.symbolIndex), &symbol))
                    relocation.symbolName = sectionString(*elf, table.strings, symbol.st_name);
            }
            relocations.push_back(std::move(relocation));
        }
    }
}

std::vector<Symbol> ElfParser::getSymbols() const { return symbols; }
std::vector<Section> ElfParser::getSections() const { return sections; }
std::vector<Relocation> ElfParser::getRelocations() const { return relocations; }

uint32_t ElfParser::getEntryPoint() const { return elf->hasHeader ? low32(elf->header.e_entry) : 0; }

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
        if (!section.data || section.size < 4 || address < section.address) continue;
        const uint32_t offset = address - section.address;
        if (offset > section.size - 4) continue;
        const uint8_t* p = section.data + offset;
        return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
    }
    throw std::runtime_error("Invalid address for readWord: " + std::to_string(address));
}

} // namespace quomp
