// The object-access methods libdwarf calls, over the reader's image. Sizes are what the file
// says: lengths and pointers of 4 bytes in ELF32 and 8 in ELF64, and, as ELF readers do for
// every 64-bit machine but MIPS, lengths of 4 bytes in other 64-bit files. Compressed sections
// are checked with the same plausibility limits as libdwarf's own inflation, so that a damaged
// header cannot make it allocate without bound.
#include "dwarf_object_access.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>

namespace quomp {

namespace {

constexpr uint32_t kCompressZlib = 1;     // ELFCOMPRESS_ZLIB
constexpr uint64_t kMostInflation = 16;   // how far a compressed section may plausibly grow
constexpr int kErrorMangled = 10;         // DW_DLE_MDE

uint64_t readField(const uint8_t* at, int width, bool bigEndian) {
    uint64_t value = 0;
    for (int i = 0; i < width; ++i) value |= uint64_t{at[bigEndian ? width - 1 - i : i]} << (8 * i);
    return value;
}

// Inflates `stream` into a buffer of `expected` bytes; false on damage or an implausible size.
bool inflateSection(const uint8_t* stream, uint64_t length, uint64_t expected, std::vector<uint8_t>& out) {
    if (length > 50 && expected < length / 2) return false;
    if (expected > length * kMostInflation || length * kMostInflation < length) return false;
    if (expected > std::numeric_limits<uLongf>::max() || length > std::numeric_limits<uLong>::max()) return false;
    out.resize(expected);
    uLongf produced = static_cast<uLongf>(expected);
    if (uncompress(out.data(), &produced, stream, static_cast<uLong>(length)) != Z_OK) return false;
    out.resize(produced);
    return true;
}

// Replaces a compressed section's bytes by its inflated ones. The two forms: a section header
// flag with an ELF compression header in front of the stream, or a ".zdebug_" name with the
// letters "ZLIB" and the big-endian inflated size in front.
void inflateIfCompressed(const ElfImage& image, const ElfSectionHeader& header, DwarfObjectAccess::SectionView& view) {
    const std::string_view name(view.name);
    const bool zdebug = name.starts_with(".zdebug_");
    if (!view.bytes || !(zdebug || (name.starts_with(".debug_") && (header.flags & kShfCompressed)))) return;
    if (zdebug) view.name = ".debug_" + view.name.substr(8);
    const uint8_t* at = view.bytes;
    const uint64_t size = view.size;
    view.bytes = nullptr;
    if (size < 12) return;
    uint64_t expected = 0, prefix = 0;
    if (std::memcmp(at, "ZLIB", 4) == 0) {
        expected = readField(at + 4, 8, true);
        prefix = 12;
    } else if (header.flags & kShfCompressed) {
        const bool is64 = image.header.is64, big = image.header.bigEndian;
        prefix = is64 ? 24 : 12;
        if (size < prefix || readField(at, 4, big) != kCompressZlib) return;
        expected = readField(at + (is64 ? 8 : 4), is64 ? 8 : 4, big);
    } else {
        return;
    }
    if (!inflateSection(at + prefix, size - prefix, expected, view.inflated)) return;
    view.bytes = view.inflated.data();
    view.size = view.inflated.size();
}

DwarfObjectAccess& self(void* object) { return *static_cast<DwarfObjectAccess*>(object); }

int sectionInfo(void* object, Dwarf_Half index, Dwarf_Obj_Access_Section* out, int* error) {
    DwarfObjectAccess& access = self(object);
    if (index >= access.views.size()) {
        *error = kErrorMangled;
        return DW_DLV_ERROR;
    }
    const ElfSectionHeader& header = access.image.sectionHeaders[index];
    const DwarfObjectAccess::SectionView& view = access.views[index];
    if (!view.nameRead) {
        *error = kErrorMangled;
        return DW_DLV_ERROR;
    }
    out->addr = header.address;
    out->type = header.type;
    out->size = view.bytes ? view.size : header.size;
    out->name = view.name.c_str();
    out->link = header.link;
    out->info = header.info;
    out->entrysize = header.entrySize;
    return DW_DLV_OK;
}

Dwarf_Endianness byteOrder(void* object) {
    return self(object).image.header.bigEndian ? DW_OBJECT_MSB : DW_OBJECT_LSB;
}

Dwarf_Small lengthSize(void* object) {
    const ElfHeader& h = self(object).image.header;
    return h.is64 && h.machine == kElfMachineMips ? 8 : 4;
}

Dwarf_Small pointerSize(void* object) { return self(object).image.header.is64 ? 8 : 4; }

Dwarf_Unsigned sectionCount(void* object) { return self(object).views.size(); }

int loadSection(void* object, Dwarf_Half index, Dwarf_Small** data, int* error) {
    DwarfObjectAccess& access = self(object);
    if (index == 0) return DW_DLV_NO_ENTRY;
    if (index >= access.views.size() || !access.views[index].bytes) {
        *error = kErrorMangled;
        return DW_DLV_ERROR;
    }
    // libdwarf takes a writable pointer but only reads through it.
    *data = const_cast<Dwarf_Small*>(access.views[index].bytes);
    return DW_DLV_OK;
}

const Dwarf_Obj_Access_Methods kMethods = {
    sectionInfo, byteOrder, lengthSize, pointerSize, sectionCount, loadSection,
    nullptr, // relocations are not applied: a linked program's debug sections need none
};

// A section name as strictly as ELF readers take it: from a string table, terminated within it.
bool strictName(const ElfImage& image, uint64_t offset, std::string& name) {
    const uint32_t table = image.header.sectionNameTable;
    if (table >= image.sectionHeaders.size()) return false;
    const ElfSectionHeader& strings = image.sectionHeaders[table];
    const uint8_t* bytes = sectionBytes(image, strings);
    if (strings.type != kShtStrtab || !bytes || offset >= strings.size) return false;
    const uint8_t* end = bytes + strings.size;
    const uint8_t* terminator = std::find(bytes + offset, end, uint8_t{0});
    if (terminator == end) return false;
    name.assign(reinterpret_cast<const char*>(bytes + offset), reinterpret_cast<const char*>(terminator));
    return true;
}

} // namespace

DwarfObjectAccess::DwarfObjectAccess(const ElfImage& elf) : image(elf) {
    // The count the header gives: a file that keeps it in section 0 shows libdwarf no sections.
    const size_t count = image.header.sectionCount == 0 ? 0 : image.sectionHeaders.size();
    views.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const ElfSectionHeader& header = image.sectionHeaders[i];
        SectionView& view = views[i];
        view.nameRead = strictName(image, header.name, view.name);
        view.bytes = sectionBytes(image, header);
        view.size = header.size;
        if (view.nameRead) inflateIfCompressed(image, header, view);
        // libdwarf reads the DWARF 5 range lists whenever it loads .debug_info, and frees its
        // tables twice when they are damaged. The reader follows only DWARF 2 to 4 range lists
        // (.debug_ranges), so libdwarf is not shown the section.
        if (view.name == ".debug_rnglists") view.name = ".unread_rnglists";
    }
    interface_.object = this;
    interface_.methods = &kMethods;
}

} // namespace quomp
