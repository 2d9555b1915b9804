// Instruction rows and the per-table lookup arrays, all built at compile time.
#include "r5900/r5900_table.h"

#include <array>

namespace r5900 {
namespace detail {
namespace {

// Operand fields.
constexpr uint32_t RS = 0x03E00000, RT = 0x001F0000, RD = 0x0000F800, SA = 0x000007C0;
// CODE20 covers bits 6..25 and CODE10 bits 6..15, the same ranges that the text code shifts out.
constexpr uint32_t IMM = 0x0000FFFF, TGT = 0x03FFFFFF, CODE20 = 0x03FFFFC0, CODE10 = 0x0000FFC0;
constexpr uint32_t PERF = 0x0000003E;
constexpr uint32_t FT = RT, FS = RD, FD = SA;
// FSF (bits 21..22) and FTF (bits 23..24) together cover the same four bits as DEST.
constexpr uint32_t DEST = 0x01E00000, FSF = 0x00600000, FTF = 0x01800000, IMM15 = 0x001FFFC0;

// Flags.
constexpr uint32_t BR = kIsBranch, JP = kIsJump, TR = kIsTrap, MRT = kModifiesRt, MRD = kModifiesRd;
constexpr uint32_t MHI = kModifiesHi, MLO = kModifiesLo, MFS = kModifiesFs, MFT = kModifiesFt;
constexpr uint32_t MFD = kModifiesFd, LNK = kDoesLink, LD = kDoesLoad, ST = kDoesStore;
constexpr uint32_t DST = kDestSuffix, LANE1 = kSingleLaneDest;

using enum Table;
using enum OperandKind;

// The parentheses of O(...) keep the commas of an operand list from splitting the macro's
// arguments; it expands to the braces Row needs.
#define O(...) {__VA_ARGS__}
#define R5900_INSTRUCTION(id, table, mnemonic, encoding, fields, operands, flags) \
    Row{table, mnemonic, encoding, fields, operands, flags},
// The position of a row is its Id: the enum and this array expand the same list in the same order.
// The extra first row answers for Id::Invalid, with no flags.
constexpr Row kRows[] = {
    Row{Normal, "INVALID", 0, 0, {}, 0},
#include "r5900/r5900_instructions.def"
};
#undef R5900_INSTRUCTION
#undef O

static_assert(sizeof(kRows) / sizeof(kRows[0]) == static_cast<size_t>(Id::Count));

// The highest regular slot is 127 (0x7C | 0x3 in Cop2Special2). SYNC.P takes 64, just past the
// 6-bit function codes.
constexpr size_t kSlots = 128;
using Lookup = std::array<std::array<uint16_t, kSlots>, static_cast<size_t>(Table::Count)>;

// Slots without a row keep 0, which is Id::Invalid, so the loop starts at row 1.
constexpr Lookup buildLookup() {
    Lookup lookup{};
    for (size_t i = 1; i < static_cast<size_t>(Id::Count); ++i) {
        const Row& r = kRows[i];
        lookup[static_cast<size_t>(r.table)][tableSlot(r.table, r.encoding)] = static_cast<uint16_t>(i);
    }
    return lookup;
}

// Every row must own its slot and decode back to itself from its own encoding.
constexpr bool rowsAreConsistent() {
    Lookup lookup{};
    for (size_t i = 1; i < static_cast<size_t>(Id::Count); ++i) {
        const Row& r = kRows[i];
        uint16_t& slot = lookup[static_cast<size_t>(r.table)][tableSlot(r.table, r.encoding)];
        // A filled slot means a duplicate selector. An encoding bit inside a field would be
        // cleared before the comparison in bitsOutsideFields and always show as stray.
        if (slot != 0 || (r.encoding & r.fields) != 0 || tableOf(r.encoding) != r.table) return false;
        slot = static_cast<uint16_t>(i);
    }
    return true;
}
static_assert(rowsAreConsistent(), "two rows share a selector, or a row's encoding overlaps its fields");

constexpr Lookup kLookup = buildLookup();

}  // namespace

const Row& row(Id id) { return kRows[static_cast<size_t>(id)]; }

}  // namespace detail

Decoded decode(uint32_t word, uint32_t address) {
    Decoded d;
    d.word = word;
    d.address = address;
    d.table = detail::tableOf(word);
    // Only the selector bits pick the id; the other fixed bits are left to bitsOutsideFields.
    d.id = static_cast<Id>(detail::kLookup[static_cast<size_t>(d.table)][detail::tableSlot(d.table, word)]);
    // The mask drops the text options in bits 16 and 17, which are no public flags.
    d.descriptor = detail::row(d.id).flags & detail::kDescriptorFlags;
    return d;
}

uint32_t bitsOutsideFields(const Decoded& d) {
    if (d.id == Id::Invalid) return d.word;
    const detail::Row& r = detail::row(d.id);
    // The XOR reports fixed bits that are wrongly set and ones that are wrongly clear. With
    // encoding 0x21 and fields RS, RT and RD, the word 0x00851061 leaves 0x61 ^ 0x21 = 0x40.
    uint32_t outside = (d.word & ~r.fields) ^ r.encoding;
    if (r.flags & detail::kSingleLaneDest) {
        // The field mask accepts any lane bits, so no lane or several must be caught here; the
        // whole field is then reported.
        const uint32_t dest = (d.word >> 21) & 0xF;
        if (dest != 1 && dest != 2 && dest != 4 && dest != 8) outside |= 0x01E00000;
    }
    return outside;
}


const char* mnemonic(Id id) { return detail::row(id).mnemonic; }

const char* tableName(Table table) {
    static constexpr const char* kNames[] = {
        "R5900_NORMAL", "R5900_SPECIAL", "R5900_REGIMM", "R5900_COP0", "R5900_COP0_BC0",
        "R5900_COP0_TLB", "R5900_COP0_DEBUG", "R5900_COP0_PERF", "R5900_COP1", "R5900_COP1_BC1",
        "R5900_COP1_FPU_S", "R5900_COP1_FPU_W", "R5900_COP2", "R5900_COP2_BC2",
        "R5900_COP2_SPECIAL1", "R5900_COP2_SPECIAL2", "R5900_MMI", "R5900_MMI_0", "R5900_MMI_1",
        "R5900_MMI_2", "R5900_MMI_3", "R5900_MMI_PMFHL",
    };
    static_assert(sizeof(kNames) / sizeof(kNames[0]) == static_cast<size_t>(Table::Count));
    return kNames[static_cast<size_t>(table)];
}

}  // namespace r5900
