/*
 * Turns the field values a test chooses into the bytes of an ELF file, and lets tests read files
 * back and compare them with what command-line tools print. A test fills the public lists of an
 * ElfWriter, adds relocations through addRelocations and calls write, which stores the result of
 * build. Set is64 before adding relocations, because their bytes are encoded at once while the
 * other tables wait for build. build changes nothing in the writer, so the same one can be written
 * again. The functions are inline so that several test sources of one program can include them.
 */
#pragma once
// Helpers shared by the ELF reader, function-list and recompile tests: fixture paths, running
// the binutils oracles, and a small writer for hand-made little-endian ELF files whose every
// header field a test chooses.

#include "function.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace elftest {

// A function list as (name, start, end) rows, for comparing with the expected list in one check.
using Entry = std::tuple<std::string, uint32_t, uint32_t>;

inline std::vector<Entry> entries(const std::vector<quomp::Function>& functions) {
    std::vector<Entry> out;
    for (const auto& f : functions) out.emplace_back(f.name, f.start, f.end);
    return out;
}

inline std::string fixture(const std::string& name) { return std::string(BKW_TEST_BINARY_DIR) + "/" + name; }

// A fresh folder for files one test writes.
inline std::filesystem::path scratchDir(const std::string& name) {
    // Removing the folder first keeps files of an earlier run from being mistaken for new ones. It
    // also means that a second call with the same name deletes what the first caller wrote there.
    std::filesystem::path dir = std::filesystem::path(BKW_TEST_BINARY_DIR) / ("scratch_" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// Returns the command's standard output. A non-zero exit status throws, so a failed tool is not
// taken for one that printed nothing.
inline std::string run(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot run " + command);
    std::string out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    // pclose waits for the command and returns its status. It comes after reading to the end,
    // since closing sooner could cut off a command that is still writing.
    if (pclose(pipe) != 0) throw std::runtime_error("command failed: " + command);
    return out;
}

// Blank lines inside the text are kept, but a final newline adds no empty entry: "a\n\nb\n" gives
// three lines.
inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Splits at runs of whitespace, so column padding yields no empty tokens.
inline std::vector<std::string> tokens(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string t; in >> t;) out.push_back(t);
    return out;
}

inline std::vector<uint8_t> readBytes(const std::string& path) {
    // Opening at the end makes tellg return the file size. A file that cannot be opened gives an
    // empty vector, not an error.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::vector<uint8_t> bytes(in ? static_cast<size_t>(in.tellg()) : 0);
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// Writes at most `length` bytes, which lets a test cut a file short; a length beyond the data
// writes all of it.
inline void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes, size_t length = SIZE_MAX) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(std::min(length, bytes.size())));
}

inline void writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// The four bytes od shows at a file offset, as a little-endian word.
inline uint32_t odWord(const std::string& path, uint64_t offset) {
    auto t = tokens(run("od -A n -t x1 -j " + std::to_string(offset) + " -N 4 " + path));
    if (t.size() != 4) throw std::runtime_error("od gave no word");
    uint32_t word = 0;
    // Starts from the last byte, the most significant one: 44 33 22 11 becomes 0x11223344.
    for (int i = 3; i >= 0; --i) word = word << 8 | std::stoul(t[i], nullptr, 16);
    return word;
}

// ---- hand-made ELF files ----

struct SectionSpec {
    std::string name;
    uint32_t type = 1; // SHT_PROGBITS
    uint64_t flags = 0;
    uint64_t address = 0;
    std::vector<uint8_t> bytes; // file contents; for SHT_NOBITS only `size` counts
    uint64_t size = 0;          // 0: the size of `bytes`
    // A section index that counts the null section, so sections[0] is 1. UINT32_MAX asks build()
    // for the index of .symtab.
    uint32_t link = 0;
    uint64_t entrySize = 0;
    uint64_t offsetOverride = 0; // non-zero: the header claims this file offset
};

struct SymbolSpec {
    std::string name;
    uint64_t value = 0;
    uint64_t size = 0;
    uint8_t type = 2; // STT_FUNC
    uint8_t bind = 1; // STB_GLOBAL
    // Counts the null section, so 1 is the first hand-made section; 0 makes the symbol undefined.
    uint16_t sectionIndex = 1;
};

struct SegmentSpec {
    uint32_t type = 1; // PT_LOAD
    // Permission bits: 1 execute, 2 write, 4 read. So 5 is R+X and 6 is R+W.
    uint32_t flags = 5;
    uint64_t address = 0;
    std::vector<uint8_t> bytes;
    // 0 means the size of `bytes`; a larger value describes a zero-filled tail.
    uint64_t memorySize = 0;
};

struct RelocationSpec {
    uint64_t offset = 0;
    // Counts the null symbol, so 1 refers to symbols[0].
    uint32_t symbolIndex = 0;
    uint32_t type = 0;
    int64_t addend = 0;
};

constexpr uint32_t kProgbits = 1, kSymtab = 2, kStrtab = 3, kRela = 4, kNobits = 8, kRel = 9;
constexpr uint64_t kWrite = 1, kAlloc = 2, kExec = 4;

// Lays a file out as ELF header, program headers, segment bytes, section bytes and section
// headers. Values are not checked against each other, so a test can describe an inconsistent file.
class ElfWriter {
public:
    bool is64 = false;
    // 8 is EM_MIPS.
    uint16_t machine = 8;
    uint64_t entry = 0;
    // When false, the header's section offset, count and name-table index are zero, though the
    // section bytes are still written.
    bool withSectionHeaders = true;
    std::vector<SectionSpec> sections;  // after the null section; the symbol and string tables follow
    std::vector<SymbolSpec> symbols;    // after the null symbol; written as .symtab when not empty
    std::vector<SegmentSpec> segments;

    // A REL or RELA section, linked to the written .symtab unless `link` says otherwise.
    void addRelocations(const std::string& name, bool rela, const std::vector<RelocationSpec>& entries,
                        uint32_t link = UINT32_MAX) {
        SectionSpec s;
        s.name = name;
        s.type = rela ? kRela : kRel;
        s.link = link; // UINT32_MAX: resolved to .symtab by build()
        s.entrySize = rela ? (is64 ? 24 : 12) : (is64 ? 16 : 8);
        for (const auto& e : entries) {
            if (is64) {
                put(s.bytes, e.offset, 8);
                put(s.bytes, (uint64_t{e.symbolIndex} << 32) | e.type, 8);
                if (rela) put(s.bytes, static_cast<uint64_t>(e.addend), 8);
            } else {
                put(s.bytes, e.offset, 4);
                // ELF32 keeps the type in the low eight bits and the symbol above it: symbol 1
                // with type 5 is 0x105. The ELF64 branch splits at bit 32 instead.
                put(s.bytes, (uint64_t{e.symbolIndex} << 8) | (e.type & 0xFF), 4);
                // put keeps the low four bytes, so -8 is stored as F8 FF FF FF.
                if (rela) put(s.bytes, static_cast<uint64_t>(e.addend), 4);
            }
        }
        sections.push_back(std::move(s));
    }

    std::vector<uint8_t> build() const {
        std::vector<SectionSpec> all;
        all.push_back(SectionSpec{}); // null section
        all.front().type = 0;
        for (const auto& s : sections) {
            all.push_back(s);
            // The null section shifts indices by one: five sections take 1 to 5, and .symtab gets
            // 6.
            if (all.back().link == UINT32_MAX) all.back().link = static_cast<uint32_t>(sections.size() + 1);
        }
        if (!symbols.empty()) {
            SectionSpec symtab = named(".symtab", kSymtab);
            SectionSpec strtab = named(".strtab", kStrtab);
            strtab.bytes.push_back(0);
            symtab.entrySize = is64 ? 24 : 16;
            // The current size of `all` is the index .symtab is about to get, so one more is
            // .strtab. The two must be appended in that order.
            symtab.link = static_cast<uint32_t>(all.size() + 1);
            // The first entry is the all-zero null symbol that the format requires, so symbols[i]
            // ends up at index i + 1.
            symtab.bytes.resize(symtab.entrySize, 0);
            for (const auto& sym : symbols) {
                uint32_t name = static_cast<uint32_t>(strtab.bytes.size());
                strtab.bytes.insert(strtab.bytes.end(), sym.name.begin(), sym.name.end());
                strtab.bytes.push_back(0);
                uint8_t info = static_cast<uint8_t>(sym.bind << 4 | (sym.type & 0xF));
                // The classes order the fields differently: ELF64 puts info and section index
                // before the value, ELF32 puts them last.
                if (is64) {
                    put(symtab.bytes, name, 4);
                    symtab.bytes.push_back(info);
                    symtab.bytes.push_back(0);
                    put(symtab.bytes, sym.sectionIndex, 2);
                    put(symtab.bytes, sym.value, 8);
                    put(symtab.bytes, sym.size, 8);
                } else {
                    put(symtab.bytes, name, 4);
                    put(symtab.bytes, sym.value, 4);
                    put(symtab.bytes, sym.size, 4);
                    symtab.bytes.push_back(info);
                    symtab.bytes.push_back(0);
                    put(symtab.bytes, sym.sectionIndex, 2);
                }
            }
            all.push_back(symtab);
            all.push_back(strtab);
        }
        SectionSpec shstrtab = named(".shstrtab", kStrtab);
        shstrtab.bytes.push_back(0);
        // Has to be last: the loop below collects names in all.back(), and the ELF header gives
        // all.size() - 1 as the index of this table.
        all.push_back(shstrtab);
        std::vector<uint32_t> nameOffsets;
        for (const auto& s : all) {
            if (s.name.empty()) {
                nameOffsets.push_back(0);
                continue;
            }
            // The offset is taken before the name is appended. Only the last element's bytes grow
            // here, not `all`, so the loop's references stay valid.
            nameOffsets.push_back(static_cast<uint32_t>(all.back().bytes.size()));
            all.back().bytes.insert(all.back().bytes.end(), s.name.begin(), s.name.end());
            all.back().bytes.push_back(0);
        }

        const size_t ehdrSize = is64 ? 64 : 52, phdrSize = is64 ? 56 : 32, shdrSize = is64 ? 64 : 40;
        // Reserves zeroed room for the ELF and program headers, which are filled in once the
        // offsets are known.
        std::vector<uint8_t> out(ehdrSize + phdrSize * segments.size(), 0);
        std::vector<uint64_t> segmentOffsets;
        for (const auto& seg : segments) {
            align(out);
            segmentOffsets.push_back(out.size());
            out.insert(out.end(), seg.bytes.begin(), seg.bytes.end());
        }
        std::vector<uint64_t> offsets;
        for (const auto& s : all) {
            align(out);
            // An override changes only what the header claims; the bytes still go to the aligned
            // position.
            offsets.push_back(s.offsetOverride ? s.offsetOverride : out.size());
            if (s.type != kNobits) out.insert(out.end(), s.bytes.begin(), s.bytes.end());
        }
        align(out);
        const uint64_t shoff = out.size();
        if (withSectionHeaders) {
            for (size_t i = 0; i < all.size(); ++i) {
                const auto& s = all[i];
                // An explicit size wins over the byte count, so a header can claim more than the
                // file stores.
                const uint64_t size = s.size ? s.size : s.bytes.size();
                const uint64_t offset = i == 0 ? 0 : offsets[i];
                put(out, nameOffsets[i], 4);
                put(out, s.type, 4);
                put(out, s.flags, is64 ? 8 : 4);
                put(out, s.address, is64 ? 8 : 4);
                put(out, offset, is64 ? 8 : 4);
                put(out, size, is64 ? 8 : 4);
                put(out, s.link, 4);
                put(out, 0, 4);
                put(out, i == 0 ? 0 : 4, is64 ? 8 : 4);
                put(out, s.entrySize, is64 ? 8 : 4);
            }
        }

        // The ELF header.
        const uint8_t ident[16] = {0x7F, 'E', 'L', 'F', static_cast<uint8_t>(is64 ? 2 : 1), 1, 1};
        std::copy(ident, ident + 16, out.begin());
        size_t at = 16;
        // Overwrites the reserved room, whereas put appends. Each call moves `at` on, so the calls
        // must follow the field order of the format. After the last ELF header field `at` equals
        // ehdrSize, where the program headers begin.
        auto field = [&](uint64_t value, size_t width) {
            for (size_t i = 0; i < width; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
            at += width;
        };
        field(2, 2); // ET_EXEC
        field(machine, 2);
        field(1, 4);
        field(entry, is64 ? 8 : 4);
        field(segments.empty() ? 0 : ehdrSize, is64 ? 8 : 4);
        field(withSectionHeaders ? shoff : 0, is64 ? 8 : 4);
        field(0, 4);
        field(ehdrSize, 2);
        field(phdrSize, 2);
        field(segments.size(), 2);
        field(shdrSize, 2);
        field(withSectionHeaders ? all.size() : 0, 2);
        field(withSectionHeaders ? all.size() - 1 : 0, 2);
        // Program headers.
        for (size_t i = 0; i < segments.size(); ++i) {
            const auto& seg = segments[i];
            field(seg.type, 4);
            // ELF64 has the flags second, ELF32 just before the alignment.
            if (is64) field(seg.flags, 4);
            field(segmentOffsets[i], is64 ? 8 : 4);
            field(seg.address, is64 ? 8 : 4);
            field(seg.address, is64 ? 8 : 4);
            field(seg.bytes.size(), is64 ? 8 : 4);
            field(seg.memorySize ? seg.memorySize : seg.bytes.size(), is64 ? 8 : 4);
            if (!is64) field(seg.flags, 4);
            field(4, is64 ? 8 : 4);
        }
        return out;
    }

    void write(const std::string& path) const { writeBytes(path, build()); }

private:
    static SectionSpec named(const std::string& name, uint32_t type) {
        SectionSpec s;
        s.name = name;
        s.type = type;
        return s;
    }
    static void put(std::vector<uint8_t>& out, uint64_t value, size_t width) {
        for (size_t i = 0; i < width; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
    // Pads to a multiple of 8: an ELF32 header and one program header take 84 bytes, so the
    // contents start at 88.
    static void align(std::vector<uint8_t>& out) {
        while (out.size() % 8) out.push_back(0);
    }
};

// Words as little-endian bytes.
inline std::vector<uint8_t> wordBytes(std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> out;
    for (uint32_t w : words)
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(w >> (8 * i)));
    return out;
}

} // namespace elftest
