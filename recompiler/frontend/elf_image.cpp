// Decoding of the guest file's ELF headers and tables, in both classes and byte orders. The
// record layouts are the ELF format's own (elf.h); the entry sizes of the tables are this
// class's own, whatever the headers claim, and a table whose bytes are not all in the file or
// are no whole number of entries is read as empty.
#include "elf_image.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace quomp {

namespace {

// One record of the file, read at fixed offsets in the file's byte order.
struct Record {
    const uint8_t* at;
    bool bigEndian;

    uint64_t get(size_t offset, int width) const {
        uint64_t value = 0;
        for (int i = 0; i < width; ++i) {
            const uint8_t byte = at[offset + (bigEndian ? width - 1 - i : i)];
            value |= uint64_t{byte} << (8 * i);
        }
        return value;
    }
    uint8_t u8(size_t offset) const { return at[offset]; }
    uint16_t u16(size_t offset) const { return static_cast<uint16_t>(get(offset, 2)); }
    uint32_t u32(size_t offset) const { return static_cast<uint32_t>(get(offset, 4)); }
    uint64_t u64(size_t offset) const { return get(offset, 8); }
    // A field that is 4 bytes wide in ELF32 and 8 in ELF64.
    uint64_t word(size_t offset, bool is64) const { return is64 ? u64(offset) : u32(offset); }
};

constexpr size_t kIdentSize = 16;
constexpr uint16_t kExtendedIndex = 0xFFFF; // SHN_XINDEX, and PN_XNUM for the segment count

size_t headerSize(bool is64) { return is64 ? 64 : 52; }
size_t sectionHeaderSize(bool is64) { return is64 ? 64 : 40; }
size_t segmentHeaderSize(bool is64) { return is64 ? 56 : 32; }
size_t symbolSize(bool is64) { return is64 ? 24 : 16; }
size_t relocationSize(bool is64, bool withAddend) { return is64 ? (withAddend ? 24 : 16) : (withAddend ? 12 : 8); }

ElfSectionHeader decodeSectionHeader(const Record& r, bool is64) {
    ElfSectionHeader h;
    h.name = r.u32(0);
    h.type = r.u32(4);
    if (is64) {
        h.flags = r.u64(8);
        h.address = r.u64(16);
        h.offset = r.u64(24);
        h.size = r.u64(32);
        h.link = r.u32(40);
        h.info = r.u32(44);
        h.entrySize = r.u64(56);
    } else {
        h.flags = r.u32(8);
        h.address = r.u32(12);
        h.offset = r.u32(16);
        h.size = r.u32(20);
        h.link = r.u32(24);
        h.info = r.u32(28);
        h.entrySize = r.u32(36);
    }
    return h;
}

ElfSegmentHeader decodeSegmentHeader(const Record& r, bool is64) {
    ElfSegmentHeader h;
    h.type = r.u32(0);
    if (is64) {
        h.flags = r.u32(4);
        h.offset = r.u64(8);
        h.address = r.u64(16);
        h.fileSize = r.u64(32);
        h.memorySize = r.u64(40);
    } else {
        h.offset = r.u32(4);
        h.address = r.u32(8);
        h.fileSize = r.u32(16);
        h.memorySize = r.u32(20);
        h.flags = r.u32(24);
    }
    return h;
}

bool readWholeFile(const std::string& path, std::vector<uint8_t>& bytes) {
    // A folder opens like a file and reports a nonsense size; only regular files are read.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return false;
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return false;
    const std::streamoff size = in.tellg();
    if (size <= 0) return false;
    bytes.resize(static_cast<size_t>(size));
    in.seekg(0);
    return static_cast<bool>(in.read(reinterpret_cast<char*>(bytes.data()), size));
}

// The section header table. With more sections than the header's 16-bit count holds, the
// count (and the name table's index) live in section 0. A table that does not lie whole in the
// file marks a damaged file, not one without section headers.
bool decodeSectionHeaders(ElfImage& image, const Record& ehdr) {
    const bool is64 = image.header.is64;
    const uint64_t offset = ehdr.word(is64 ? 40 : 32, is64);
    const uint16_t count16 = ehdr.u16(is64 ? 60 : 48);
    const uint16_t nameIndex = ehdr.u16(is64 ? 62 : 50);
    const size_t entry = sectionHeaderSize(is64);
    image.header.sectionCount = count16;
    uint64_t count = count16;
    ElfSectionHeader first;
    if (offset != 0 && (count16 == 0 || nameIndex == kExtendedIndex)) {
        const uint8_t* at = image.range(offset, entry);
        if (!at) return false;
        first = decodeSectionHeader({at, image.header.bigEndian}, is64);
        if (count16 == 0) count = first.size;
    }
    image.header.sectionNameTable = nameIndex == kExtendedIndex ? first.link : nameIndex;
    if (count == 0) return true;
    if (count > image.bytes.size() / entry || !image.range(offset, count * entry)) return false;
    image.sectionHeaders.reserve(count);
    for (uint64_t i = 0; i < count; ++i)
        image.sectionHeaders.push_back(
            decodeSectionHeader({image.bytes.data() + offset + i * entry, image.header.bigEndian}, is64));
    return true;
}

// The program headers that lie in the file; a table cut by the end of the file keeps its
// whole entries.
void decodeSegments(ElfImage& image, const Record& ehdr) {
    const bool is64 = image.header.is64;
    const uint64_t offset = ehdr.word(is64 ? 32 : 28, is64);
    uint64_t count = ehdr.u16(is64 ? 56 : 44);
    if (count == kExtendedIndex && !image.sectionHeaders.empty()) count = image.sectionHeaders[0].info;
    const size_t entry = segmentHeaderSize(is64);
    if (count == 0 || offset >= image.bytes.size()) return;
    count = std::min<uint64_t>(count, (image.bytes.size() - offset) / entry);
    for (uint64_t i = 0; i < count; ++i)
        image.segments.push_back(
            decodeSegmentHeader({image.bytes.data() + offset + i * entry, image.header.bigEndian}, is64));
}

uint64_t entryCount(const ElfImage& image, const ElfSectionHeader& table, size_t size) {
    if (table.entrySize == 0 || !sectionBytes(image, table) || table.size % size != 0) return 0;
    return std::min<uint64_t>(table.size / table.entrySize, table.size / size);
}

} // namespace

std::unique_ptr<ElfImage> loadElfImage(const std::string& path) {
    auto image = std::make_unique<ElfImage>();
    if (!readWholeFile(path, image->bytes)) return nullptr;
    const std::vector<uint8_t>& b = image->bytes;
    if (b.size() < kIdentSize || b[0] != 0x7F || b[1] != 'E' || b[2] != 'L' || b[3] != 'F') return nullptr;
    const uint8_t elfClass = b[4], encoding = b[5], version = b[6];
    if ((elfClass != 1 && elfClass != 2) || (encoding != 1 && encoding != 2) || version != 1) return nullptr;
    ElfHeader& h = image->header;
    h.is64 = elfClass == 2;
    h.bigEndian = encoding == 2;
    if (b.size() < headerSize(h.is64)) return nullptr;
    const Record ehdr{b.data(), h.bigEndian};
    h.machine = ehdr.u16(18);
    h.entry = ehdr.word(24, h.is64);
    if (!decodeSectionHeaders(*image, ehdr)) return nullptr;
    decodeSegments(*image, ehdr);
    image->hasHeader = true;
    return image;
}

const uint8_t* sectionBytes(const ElfImage& image, const ElfSectionHeader& section) {
    if (section.type == kShtNobits) return nullptr;
    return image.range(section.offset, section.size);
}

std::string sectionString(const ElfImage& image, size_t stringSection, uint64_t offset) {
    if (stringSection >= image.sectionHeaders.size()) return {};
    const ElfSectionHeader& table = image.sectionHeaders[stringSection];
    const uint8_t* bytes = sectionBytes(image, table);
    if (!bytes || offset >= table.size) return {};
    const char* begin = reinterpret_cast<const char*>(bytes) + offset;
    const char* end = reinterpret_cast<const char*>(bytes) + table.size;
    return std::string(begin, std::find(begin, end, '\0'));
}

uint64_t symbolCount(const ElfImage& image, const ElfSectionHeader& table) {
    return entryCount(image, table, symbolSize(image.header.is64));
}

uint64_t relocationCount(const ElfImage& image, const ElfSectionHeader& table) {
    return entryCount(image, table, relocationSize(image.header.is64, table.type == kShtRela));
}

ElfSymbolEntry readSymbol(const ElfImage& image, const ElfSectionHeader& table, uint64_t index) {
    const bool is64 = image.header.is64;
    const Record r{sectionBytes(image, table) + index * symbolSize(is64), image.header.bigEndian};
    ElfSymbolEntry s;
    s.name = r.u32(0);
    if (is64) {
        s.info = r.u8(4);
        s.sectionIndex = r.u16(6);
        s.value = r.u64(8);
        s.size = r.u64(16);
    } else {
        s.value = r.u32(4);
        s.size = r.u32(8);
        s.info = r.u8(12);
        s.sectionIndex = r.u16(14);
    }
    return s;
}

ElfRelocationEntry readRelocation(const ElfImage& image, const ElfSectionHeader& table, uint64_t index) {
    const bool is64 = image.header.is64, withAddend = table.type == kShtRela;
    const Record r{sectionBytes(image, table) + index * relocationSize(is64, withAddend), image.header.bigEndian};
    ElfRelocationEntry e;
    e.offset = r.word(0, is64);
    const uint64_t info = r.word(is64 ? 8 : 4, is64);
    // r_info packs the symbol index over the type: 24 and 8 bits in ELF32, 32 and 32 in ELF64.
    e.symbolIndex = static_cast<uint32_t>(is64 ? info >> 32 : info >> 8);
    e.type = static_cast<uint32_t>(is64 ? info & 0xFFFFFFFFu : info & 0xFFu);
    if (withAddend) {
        const uint64_t addend = r.word(is64 ? 16 : 8, is64);
        e.addend = is64 ? static_cast<int64_t>(addend) : int64_t{static_cast<int32_t>(static_cast<uint32_t>(addend))};
    }
    return e;
}

} // namespace quomp
