// decodeInstruction: for a table of words, exactly the listed flags are set and the byte fields
// hold the listed values.
#include "r5900_decoder.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace quomp {
namespace {

// Turns the boolean members into a set of names, so one comparison catches missing and extra flags
// alike and a failure prints readable names. A flag added to Instruction goes unchecked until it
// is listed here.
std::set<std::string> setFlags(const Instruction& in) {
    std::set<std::string> names;
    const std::pair<const char*, bool> flags[] = {
        {"isMMI", in.isMMI}, {"isVU", in.isVU}, {"isBranch", in.isBranch}, {"isJump", in.isJump},
        {"isCall", in.isCall}, {"isReturn", in.isReturn}, {"hasDelaySlot", in.hasDelaySlot},
        {"is128Bit", in.is128Bit}, {"isStore", in.isStore}, {"isLoad", in.isLoad}, {"isMmio", in.isMmio},
        {"usesVectorUnit", in.usesVectorUnit}, {"writesQ", in.writesQ}, {"writesGpr", in.writesGpr},
        {"writesFpr", in.writesFpr}, {"writesVf", in.writesVf}, {"writesVi", in.writesVi},
        {"movesVfToVi", in.movesVfToVi}, {"writesMemory", in.writesMemory}, {"hasSideEffect", in.hasSideEffect},
    };
    for (const auto& [name, value] : flags) {
        if (value) names.insert(name);
    }
    return names;
}

// Splits on whitespace; order and repeats have no effect. Empty text yields an empty set, which is
// how a table row states that no flag is set.
std::set<std::string> words(const std::string& text) {
    std::set<std::string> out;
    std::istringstream stream(text);
    for (std::string word; stream >> word;) out.insert(word);
    return out;
}

// The flags text must spell names as setFlags() does, since a misspelt name can match nothing. The
// what text serves failure messages alone.
struct FlagCase {
    uint32_t raw;
    const char* what;
    const char* flags;
};

// Neighbouring rows often differ in one respect. A destination of $zero drops writesGpr, as in the
// two mult rows and the two lui rows. Register 31 makes jr a return; $t9 does not. Bits in the rd
// position count just where the instruction writes rd: syscall with 3 there and pmthi with 7 there
// set no writesGpr. The return eret has no delay slot, and sc is a store without writesMemory.
const FlagCase kFlagCases[] = {
    {0x00000000, "nop", ""},
    {0x03E00008, "jr $ra", "isJump isReturn hasDelaySlot hasSideEffect"},
    {0x03200008, "jr $t9", "isJump hasDelaySlot hasSideEffect"},
    {0x03200009, "jalr $zero, $t9", "isJump isCall hasDelaySlot hasSideEffect"},
    {0x0320F809, "jalr $ra, $t9", "isJump isCall hasDelaySlot hasSideEffect writesGpr"},
    {0x08040000, "j", "isJump hasDelaySlot hasSideEffect"},
    {0x0C040000, "jal", "isJump isCall hasDelaySlot hasSideEffect writesGpr"},
    {0x04B10005, "bgezal", "isBranch isCall hasDelaySlot hasSideEffect writesGpr"},
    {0x10A40002, "beq", "isBranch hasDelaySlot hasSideEffect"},
    {0x45010003, "bc1t", "isBranch hasDelaySlot hasSideEffect"},
    {0x42000018, "eret", "isReturn hasSideEffect"},
    {0x42000038, "ei", ""},
    {0x00A40018, "mult $zero, $a1, $a0", "hasSideEffect"},
    {0x00A41018, "mult $v0, $a1, $a0", "hasSideEffect writesGpr"},
    {0x00A4001A, "div", "hasSideEffect"},
    {0x00400011, "mthi", "hasSideEffect"},
    {0x00001010, "mfhi $v0", "writesGpr"},
    {0x0000180C, "syscall with code bits in rd", "hasSideEffect"},
    {0x00E001F4, "teq", "hasSideEffect"},
    {0x0000000F, "sync", "hasSideEffect"},
    {0x00400029, "mtsa", "hasSideEffect"},
    {0x00001028, "mfsa $v0", "writesGpr"},
    {0x000210C0, "sll $v0", "writesGpr"},
    {0x00001001, "SPECIAL code 1 keeps the rd rule", "writesGpr"},
    {0x3C048000, "lui $a0", "writesGpr"},
    {0x3C008000, "lui $zero", ""},
    {0x27BDFFE0, "addiu $sp", "writesGpr"},
    {0x8FBF001C, "lw $ra", "isLoad writesGpr"},
    {0xAFBF001C, "sw", "isStore writesMemory"},
    {0x78A40010, "lq", "isLoad writesGpr is128Bit"},
    {0x7CA40010, "sq", "isStore writesMemory is128Bit"},
    {0xBC5A0000, "cache", ""},
    {0xC0820000, "ll $v0", "isLoad writesGpr hasSideEffect"},
    {0xE0800000, "sc $zero", "isStore hasSideEffect"},
    {0xE0820000, "sc $v0", "isStore hasSideEffect writesGpr"},
    {0x40026000, "mfc0 $v0", "writesGpr"},
    {0x40826000, "mtc0", ""},
    {0x4002C802, "mfps $v0", "writesGpr"},
    {0x44021800, "mfc1 $v0", "writesGpr"},
    {0x44811000, "mtc1", "writesFpr"},
    {0xC4A20004, "lwc1", "isLoad writesFpr"},
    {0x46020840, "add.s", "writesFpr"},
    {0x46020832, "c.eq.s", ""},
    {0xD8A40010, "lqc2", "isVU is128Bit usesVectorUnit writesVf isLoad"},
    {0xF8A40010, "sqc2", "isVU is128Bit usesVectorUnit writesMemory isStore"},
    {0xC8A40010, "lwc2 (absent on the R5900)", "isVU is128Bit usesVectorUnit writesVf"},
    {0x48221800, "qmfc2 $v0", "isVU is128Bit usesVectorUnit writesGpr"},
    {0x48A21800, "qmtc2", "isVU is128Bit usesVectorUnit writesVf"},
    {0x48C2F800, "ctc2", "isVU is128Bit usesVectorUnit hasSideEffect"},
    {0x49000003, "bc2f", "isVU is128Bit usesVectorUnit isBranch hasDelaySlot hasSideEffect"},
    {0x4AA110C0, "vaddx", "isVU is128Bit usesVectorUnit writesVf hasSideEffect"},
    {0x4A0110F0, "viadd", "isVU is128Bit usesVectorUnit writesVi hasSideEffect"},
    {0x4BE113BC, "vdiv", "isVU is128Bit usesVectorUnit writesVf writesQ hasSideEffect"},
    {0x4BE1133C, "vmove", "isVU is128Bit usesVectorUnit writesVf"},
    {0x4BC111FF, "vclipw", "isVU is128Bit usesVectorUnit hasSideEffect"},
    {0x4A0002FF, "vnop", "isVU is128Bit usesVectorUnit"},
    {0x4A2113FC, "vmtir", "isVU is128Bit usesVectorUnit movesVfToVi hasSideEffect"},
    {0x4BE113FD, "vmfir", "isVU is128Bit usesVectorUnit writesVf hasSideEffect"},
    {0x4B0113FE, "vilwr", "isVU is128Bit usesVectorUnit writesVi isLoad hasSideEffect"},
    {0x4B0113FF, "viswr", "isVU is128Bit usesVectorUnit isStore writesMemory hasSideEffect"},
    {0x4A20143E, "vrinit", "isVU is128Bit usesVectorUnit hasSideEffect"},
    {0x70A63808, "paddw $a3", "isMMI is128Bit writesGpr"},
    {0x70A60009, "pmaddw $zero", "isMMI is128Bit hasSideEffect"},
    {0x70A03A29, "pmthi with rd set", "isMMI is128Bit hasSideEffect"},
    {0x70A63B29, "pmultuw $a3", "isMMI is128Bit writesGpr hasSideEffect"},
    {0x70A63800, "madd $a3", "isMMI is128Bit writesGpr hasSideEffect"},
    {0x70003810, "mfhi1 $a3", "isMMI is128Bit writesGpr"},
    {0x70A0001A, "div1", "isMMI is128Bit hasSideEffect"},
    {0x70003930, "pmfhl.sh $a3", "isMMI is128Bit writesGpr"},
    {0x700638F4, "psllh $a3", "isMMI is128Bit writesGpr"},
};

TEST(DecodeInstruction, SetsExactlyTheFlagsOfEachInstruction) {
    const R5900Decoder decoder;
    for (const FlagCase& c : kFlagCases) {
        // The last argument is false because the flags are under test here, not the stored text.
        const Instruction in = decoder.decodeInstruction(0x00100000, c.raw, false);
        EXPECT_EQ(setFlags(in), words(c.flags)) << c.what << " " << std::hex << c.raw;
    }
}

// Takes 0x27BDFFE0 apart. The top six bits 001001 give opcode 9, the next two groups 11101 give rs
// and rt 29, and the low 16 bits give 0xFFE0. Fields that addiu does not use are filled from the
// same bits as well, so callers have to pick those that suit the opcode.
TEST(DecodeInstruction, FillsTheBitFieldsAndTheDefaults) {
    const R5900Decoder decoder;
    const Instruction in = decoder.decodeInstruction(0x00200010, 0x27BDFFE0, true);
    EXPECT_EQ(in.address, 0x00200010u);
    EXPECT_EQ(in.raw, 0x27BDFFE0u);
    EXPECT_EQ(in.opcode, 9u);
    EXPECT_EQ(in.rs, 29u);
    EXPECT_EQ(in.rt, 29u);
    // rd, sa and function overlap the immediate: 0xFFE0 splits into 11111, 11111 and 100000.
    EXPECT_EQ(in.rd, 31u);
    EXPECT_EQ(in.sa, 31u);
    EXPECT_EQ(in.function, 0x20u);
    EXPECT_EQ(in.immediate, 0xFFE0u);
    // Sign extension of the 16-bit immediate: 0xFFE0 is 65504, and 65504 - 65536 = -32.
    EXPECT_EQ(in.simmediate, -32);
    // The low 26 bits, kept as a raw field and not shifted into an address.
    EXPECT_EQ(in.target, 0x03BDFFE0u);
    // For an instruction outside the vector unit the mask defaults to all four lanes, while the
    // other sub-fields default to zero.
    EXPECT_EQ(in.vuDestMask, 0xF);
    EXPECT_EQ(in.mmiType, 0);
    EXPECT_EQ(in.mmiFunction, 0);
    EXPECT_EQ(in.pmfhlVariant, 0);
    EXPECT_EQ(in.vuFsf, 0);
    EXPECT_EQ(in.vuFtf, 0);
    EXPECT_EQ(in.mmioAddress, 0u);
    // The mnemonic is padded to twelve columns and the negative immediate is printed as a signed
    // hex number.
    EXPECT_EQ(in.disassembly, "addiu       $sp, $sp, -0x20");
}

TEST(DecodeInstruction, MmiAndVectorUnitSubFields) {
    const R5900Decoder decoder;
    struct Case {
        uint32_t raw;
        uint8_t mmiType, mmiFunction, pmfhlVariant, destMask, fsf, ftf;
    };
    // For the MMI groups, mmiFunction is the sa field: 0x70A63DC8 has 10111 in bits 6 to 10, which
    // is 23. For pmfhl, sa goes to pmfhlVariant and mmiFunction stays 0; sa 5 gives 255. The
    // destination mask is bits 21 to 24, and vdiv reads fsf and ftf from those same bits: 1011
    // gives mask 0xB, fsf 3 from the low pair and ftf 2 from the high pair. The word for qmfc2 has
    // 0001 there, yet the mask keeps its default 0xF.
    const Case cases[] = {
        {0x70A63DC8, 0, 23, 0, 0xF, 0, 0},    // ppach: MMI0 sa 23
        {0x70A63EE8, 1, 27, 0, 0xF, 0, 0},    // qfsrv: MMI1 sa 27
        {0x70A63F09, 2, 28, 0, 0xF, 0, 0},    // pmulth: MMI2 sa 28
        {0x70063FA9, 3, 30, 0, 0xF, 0, 0},    // pexcw: MMI3 sa 30
        {0x700038F0, 0, 0, 3, 0xF, 0, 0},     // pmfhl.lh
        {0x70003970, 0, 0, 255, 0xF, 0, 0},   // pmfhl with sa 5
        {0x4AA110C0, 0, 0, 0, 0x5, 0, 0},     // vaddx with lanes x and z
        {0x4B6113BC, 0, 0, 0, 0xB, 3, 2},     // vdiv: fsf w, ftf z
        {0x4A2103BD, 0, 0, 0, 0x1, 0, 0},     // vsqrt: ftf x; fsf is not read
        {0x4AA113FC, 0, 0, 0, 0x5, 1, 0},     // vmtir: fsf y
        {0x4A6110E8, 0, 0, 0, 0x3, 0, 0},     // vadd.zw
        {0x48221800, 0, 0, 0, 0xF, 0, 0},     // qmfc2: no macro operation
    };
    for (const Case& c : cases) {
        const Instruction in = decoder.decodeInstruction(0, c.raw, false);
        EXPECT_EQ(in.mmiType, c.mmiType) << std::hex << c.raw;
        EXPECT_EQ(in.mmiFunction, c.mmiFunction) << std::hex << c.raw;
        EXPECT_EQ(in.pmfhlVariant, c.pmfhlVariant) << std::hex << c.raw;
        EXPECT_EQ(in.vuDestMask, c.destMask) << std::hex << c.raw;
        EXPECT_EQ(in.vuFsf, c.fsf) << std::hex << c.raw;
        EXPECT_EQ(in.vuFtf, c.ftf) << std::hex << c.raw;
    }
}

// An unlisted function code prints one line to standard error, in hex without a prefix, and
// decoding continues. The rd rule still applies: rd 2 in the first word sets writesGpr, rd 0 in
// the second does not.
TEST(DecodeInstruction, UnknownMmiFunctionIsReportedAndStillDecoded) {
    const R5900Decoder decoder;
    // GoogleTest allows one stderr capture at a time, so it has to be read, which also ends it,
    // before the next one starts.
    testing::internal::CaptureStderr();
    const Instruction in = decoder.decodeInstruction(0, 0x70001005, true);  // function 5, rd 2
    const Instruction in3f = decoder.decodeInstruction(0, 0x7000003A, true);  // function 0x3a
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unknown MMI function: 5\nUnknown MMI function: 3a\n");
    EXPECT_EQ(setFlags(in), words("isMMI is128Bit writesGpr"));
    EXPECT_EQ(setFlags(in3f), words("isMMI is128Bit"));
    // The text falls back to a raw data word when there is no mnemonic.
    EXPECT_EQ(in.disassembly.rfind(".word", 0), 0u);

    // The opposite check: listed codes must stay silent.
    testing::internal::CaptureStderr();
    decoder.decodeInstruction(0, 0x70A63808, true);
    decoder.decodeInstruction(0, 0x70000002, true);  // unassigned, but listed with MADD's rule
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// instructionText() must give the same result whether the text was stored at decode time or has to
// be built from the instruction later. The last check shows why the address must be kept: the
// target field 4 of 0x08000004 becomes offset 0x10, and the top four bits come from address
// 0x10000000, giving func_10000010.
TEST(DecodeInstruction, TextIsTheSameWithAndWithoutStoredDisassembly) {
    const R5900Decoder decoder;
    // The words mix ordinary instructions with ones that have irregular encodings, since both
    // routes must also agree on the latter.
    for (uint32_t raw : {0x00000000u, 0x0C040000u, 0x4BE110C0u, 0x0000000Eu, 0x03E01008u, 0x70003970u}) {
        const Instruction full = decoder.decodeInstruction(0x00100000, raw, true);
        const Instruction bare = decoder.decodeInstruction(0x00100000, raw, false);
        EXPECT_TRUE(bare.disassembly.empty());
        EXPECT_FALSE(full.disassembly.empty());
        // The bare instruction holds no text, so this call has to produce it; the next line covers
        // the instruction that already has it.
        EXPECT_EQ(instructionText(bare), full.disassembly) << std::hex << raw;
        EXPECT_EQ(instructionText(full), full.disassembly);
        // A copied instruction has to carry the stored text along.
        const Instruction copy = full;
        EXPECT_EQ(copy.disassembly, full.disassembly);
    }
    // Fixes one absolute result, because the loop above merely compares the two routes with each
    // other.
    EXPECT_EQ(instructionText(decoder.decodeInstruction(0, 0, true)), "nop");
    // The text of a jump depends on the address it was decoded at.
    EXPECT_EQ(instructionText(decoder.decodeInstruction(0x10000000, 0x08000004, false)), "j           func_10000010");
}

}  // namespace
}  // namespace quomp
