// The kit against binutils: every selector of every table (with zero and with random fields)
// and a large set of random words go through both; validity, identity, register operands and
// immediates must agree.
#include "r5900/r5900.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The neutral form into which both decoders' texts are brought. Operands are compared as strings
// in order, so spelling and order must be settled before the comparison. An invalid reading keeps
// its identity and operands empty.
struct Reading {
    bool valid = false;
    std::string identity;
    std::vector<std::string> operands;
};

std::string lower(std::string s) {
    // The cast to unsigned char is needed because std::tolower is undefined for negative char
    // values other than EOF.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t");
    // A blank string has to leave here, since both positions would be npos; past this line the
    // last non-blank surely exists.
    if (b == std::string::npos) return {};
    const size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// Only commas separate, so "$a0, 0x10($a1)" gives "$a0" and "0x10($a1)", with the base still
// attached for appendOperand to split. An empty piece between two commas is kept, while an empty
// last piece is dropped, so empty text gives no operands.
std::vector<std::string> splitOperands(const std::string& text) {
    std::vector<std::string> parts;
    std::string current;
    for (char c : text) {
        if (c == ',') {
            parts.push_back(trim(current));
            current.clear();
        } else {
            current += c;
        }
    }
    if (!trim(current).empty()) parts.push_back(trim(current));
    return parts;
}

// Accepts a string only if all of it is a number, which is how canonicalOperand tells immediates
// from names. "-0x20" gives -32; "a0", "-" and a bare "0x" are refused. On refusal the caller's
// value is left untouched.
bool parseNumber(const std::string& s, int64_t& value) {
    if (s.empty()) return false;
    size_t i = 0;
    bool negative = false;
    if (s[0] == '-') {
        negative = true;
        i = 1;
    }
    int base = 10;
    if (s.compare(i, 2, "0x") == 0) {
        base = 16;
        i += 2;
    }
    if (i >= s.size()) return false;
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i])));
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else return false;
        v = v * base + digit;
    }
    value = negative ? -v : v;
    return true;
}

// Lets a register name and a register number meet in one form: "$sp" and "$29" both become "r29".
// The map is built on the first call and shared afterwards.
const std::map<std::string, int>& namedRegisters() {
    static const std::map<std::string, int> names = [] {
        std::map<std::string, int> m;
        const char* gpr[32] = {"zero", "at", "v0", "v1", "a0", "a1", "a2", "a3", "t0", "t1", "t2",
                               "t3",   "t4", "t5", "t6", "t7", "s0", "s1", "s2", "s3", "s4", "s5",
                               "s6",   "s7", "t8", "t9", "k0", "k1", "gp", "sp", "fp", "ra"};
        for (int i = 0; i < 32; ++i) m[gpr[i]] = i;
        return m;
    }();
    return names;
}

// COP0 register names of both texts, by number.
const std::map<std::string, int>& cop0Names() {
    static const std::map<std::string, int> names = {
        {"Index", 0}, {"Random", 1}, {"EntryLo0", 2}, {"EntryLo1", 3}, {"Context", 4},
        {"PageMask", 5}, {"Wired", 6}, {"BadVAddr", 8}, {"Count", 9}, {"EntryHi", 10},
        {"Compare", 11}, {"Status", 12}, {"Cause", 13}, {"EPC", 14}, {"PRId", 15}, {"Config", 16},
        {"BadPAddr", 23}, {"Debug", 24}, {"Perf", 25}, {"TagLo", 28}, {"TagHi", 29}, {"ErrorEPC", 30},
        {"c0_index", 0}, {"c0_random", 1}, {"c0_entrylo0", 2}, {"c0_entrylo1", 3},
        {"c0_context", 4}, {"c0_pagemask", 5}, {"c0_wired", 6}, {"c0_badvaddr", 8},
        {"c0_count", 9}, {"c0_entryhi", 10}, {"c0_compare", 11}, {"c0_sr", 12}, {"c0_cause", 13},
        {"c0_epc", 14}, {"c0_prid", 15}, {"c0_config", 16}, {"c0_badpaddr", 23},
        {"c0_taglo", 28}, {"c0_taghi", 29}, {"c0_errorepc", 30}, {"c1_fir", 0},
    };
    // Two spellings lead to one number, as Status and c0_sr both do to 12. A register with no
    // entry is printed by number and takes the numeric path of canonicalOperand instead.
    return names;
}

// One operand in a form both texts share: "r5", "f3", "vf2xyz", "vi1", "c12" (a control
// register), "#-32" (an immediate), "(vi2++)".
std::string canonicalOperand(const std::string& op, bool controlRegister) {
    int64_t value = 0;
    // Numbers are rewritten in decimal, so 0x8000 and 32768 compare equal.
    if (parseNumber(op, value)) return "#" + std::to_string(value);
    if (auto it = cop0Names().find(op); it != cop0Names().end()) return "c" + std::to_string(it->second);
    if (op.size() > 1 && op[0] == '$') {
        const std::string name = op.substr(1);
        if (auto it = namedRegisters().find(name); it != namedRegisters().end()) {
            return "r" + std::to_string(it->second);
        }
        // The text "$7" does not say whether a general or a control register is meant, so the
        // caller decides: "c7" with the flag, "r7" without it.
        if (parseNumber(name, value)) return (controlRegister ? "c" : "r") + std::to_string(value);
        // Lanes attached to the accumulator are kept for now: "$ACCxyz" becomes "accxyz", and
        // dropDestinationLanes takes them off later.
        if (name == "ACC" || name.rfind("ACC", 0) == 0) return "acc" + name.substr(3);
        if (name == "Q" || name == "I" || name == "R") return lower(name);
        return name;  // f3, vf2xyzw, vi4
    }
    if (op.size() > 2 && op.front() == '(') {
        std::string inner = op;
        for (const char* strip : {"$"}) {
            // Just the first dollar sign is removed, which is enough for a single register:
            // "($vi2++)" becomes "(vi2++)".
            const size_t at = inner.find(strip);
            if (at != std::string::npos) inner.erase(at, 1);
        }
        return inner;
    }
    return op;
}

// Splits "imm(base)" into its two operands.
void appendOperand(std::vector<std::string>& out, const std::string& op, bool controlRegister) {
    const size_t open = op.find('(');
    // The parenthesis must not come first, or "($vi2++)" would be torn apart, and the shift test
    // keeps a branch expression whole. "0x1C($sp)" passes and yields "#28" and "r29".
    if (open != std::string::npos && open > 0 && op.back() == ')' && op.find("<<") == std::string::npos) {
        out.push_back(canonicalOperand(op.substr(0, open), false));
        out.push_back(canonicalOperand(op.substr(open + 1, op.size() - open - 2), false));
        return;
    }
    out.push_back(canonicalOperand(op, controlRegister));
}

// These are the transfers whose second operand, when binutils prints it as a bare number, has to
// be read as a control register.
bool isControlTransfer(const std::string& m) {
    return m == "mfc0" || m == "mtc0" || m == "cfc1" || m == "ctc1";
}

// VU registers repeat the destination lanes in binutils' text; ours carry only selected lanes.
void dropDestinationLanes(Reading& r) {
    const size_t dot = r.identity.find('.');
    // An identity without a dot names no destination, so the lanes on its operands, as in vsqrt,
    // are real selectors and stay.
    if (r.identity.empty() || r.identity[0] != 'v' || dot == std::string::npos) return;
    const std::string dest = r.identity.substr(dot + 1);
    for (std::string& op : r.operands) {
        for (const char* prefix : {"vf", "acc"}) {
            if (op.rfind(prefix, 0) != 0) continue;
            size_t end = std::string(prefix).size();
            while (end < op.size() && std::isdigit(static_cast<unsigned char>(op[end]))) ++end;
            if (op.substr(end) == dest) op.erase(end);
        }
    }
}

// Our text omits a zero code, so a trailing zero has to go from the other reading as well. Only
// the last operand is tested, and a nonzero code remains to be compared.
void dropZeroCode(Reading& r) {
    static const std::set<std::string> coded = {"syscall", "break", "tge", "tgeu", "tlt", "tltu", "teq", "tne"};
    if (coded.count(r.identity) && !r.operands.empty() && r.operands.back() == "#0") r.operands.pop_back();
}

// The operands are taken from the printed text and not from the decoded fields, so the comparison
// covers the renderer as well as the decoder.
Reading readOurs(const r5900::Decoded& d) {
    Reading r;
    r.valid = r5900::isValid(d);
    // Leaving early keeps the data form, with its comment and table name, away from the operand
    // parser.
    if (!r.valid) return r;
    const std::string text = r5900::disassemble(d);
    const size_t space = text.find(' ');
    const std::string textMnemonic = text.substr(0, space);
    const std::string operandText = space == std::string::npos ? "" : text.substr(space);
    std::vector<std::string> ops;
    for (const std::string& op : splitOperands(operandText)) {
        if (op.rfind(". + 4 + (", 0) == 0) {
            int64_t offset = 0;
            // The prefix is nine characters long, so what remains between it and the shift is the
            // signed word offset, such as "-0x2".
            const std::string inner = op.substr(9, op.find(" << 2)") - 9);
            EXPECT_TRUE(parseNumber(inner, offset)) << text;
            // binutils prints absolute targets, so the relative form is resolved here. At address
            // 0x100 an offset of -2 gives 0x104 - 8 = 0xFC, or "#252". The cast wraps a target
            // below zero to 32 bits, as the program counter would.
            ops.push_back("#" + std::to_string(static_cast<uint32_t>(d.address + 4 + offset * 4)));
        } else if (op.rfind("func_", 0) == 0) {
            int64_t target = 0;
            // The label carries bare hex digits, so the prefix is added to make parseNumber use
            // base 16: func_100000 becomes "#1048576".
            EXPECT_TRUE(parseNumber("0x" + op.substr(5), target)) << text;
            ops.push_back("#" + std::to_string(target));
        } else {
            // The flag can be set for all operands because our text names the general registers; a
            // bare number after the dollar sign is then a control register.
            appendOperand(ops, op, true);
        }
    }
    // Pseudo-instructions stand for their base instruction with implied $zero operands.
    const std::string zero = "r0";
    // The position of the implied zero matters, since operands are compared in order. move and not
    // carry it last, negu in the middle: "negu $v0, $a1" becomes r2, r0, r5, the operands of subu.
    if (textMnemonic == "nop") ops = {zero, zero, "#0"};
    else if (textMnemonic == "move" || textMnemonic == "not") ops = {ops[0], ops[1], zero};
    else if (textMnemonic == "negu") ops = {ops[0], zero, ops[1]};
    else if (textMnemonic == "b") ops = {zero, zero, ops[0]};
    else if (textMnemonic == "beqz" || textMnemonic == "bnez") ops = {ops[0], zero, ops[1]};
    else if (textMnemonic == "bal") ops = {zero, ops[0]};
    const std::string base = r5900::mnemonic(d.id);
    // Lanes after a dot do not make a pseudo-instruction, so vaddx.xyzw with the base vaddx keeps
    // its full text. A text such as move matches neither form and is replaced by the base name,
    // which is what binutils prints without aliases.
    const bool pseudo = textMnemonic != base && textMnemonic.rfind(base + ".", 0) != 0;
    r.identity = pseudo ? base : textMnemonic;
    r.operands = ops;
    // This has to follow the assignment of the identity, because the destination lanes are read
    // from it.
    dropDestinationLanes(r);
    dropZeroCode(r);
    return r;
}

// Our names where binutils uses another; the R5900 CVT.W.S truncates, so binutils calls it so.
const std::map<std::string, std::string> kBinutilsName = {{"cvt.w.s", "trunc.w.s"}};

Reading readBinutils(const std::string& mnemonicText, const std::string& operandText) {
    Reading r;
    // objdump prints .word for an encoding it does not recognise.
    r.valid = mnemonicText != ".word";
    if (!r.valid) return r;
    std::string m = mnemonicText;
    // Without this, "vmulq." would not match our text, which has no dot when no lane is selected.
    if (!m.empty() && m.back() == '.') m.pop_back();  // VU operation with no destination lane
    std::vector<std::string> ops;
    const std::vector<std::string> parts = splitOperands(operandText);
    // Only the second operand may be a control register: "mfc0 $2,$7" becomes r2 and c7. The index
    // counts the printed parts, not the entries of ops, which can grow faster.
    for (size_t i = 0; i < parts.size(); ++i) appendOperand(ops, parts[i], isControlTransfer(m) && i == 1);
    // Alias forms binutils prints even with no-aliases.
    static const std::map<std::string, std::string> negations = {
        {"neg", "sub"}, {"negu", "subu"}, {"dneg", "dsub"}, {"dnegu", "dsubu"}};
    // With rd zero, binutils prints these products with two operands, while our text keeps three.
    static const std::set<std::string> twoOperandProducts = {"mult", "multu", "madd", "maddu",
                                                             "mult1", "multu1", "madd1", "maddu1"};
    // Here the difference runs the other way: binutils prints a leading $0, and our text has just
    // the two sources.
    static const std::set<std::string> divides = {"div", "divu", "div1", "divu1"};
    // The operand count guards each rewrite, so a form already written in full passes unchanged.
    // "negu $2,$5" becomes subu with r2, r0, r5.
    if (auto it = negations.find(m); it != negations.end() && ops.size() == 2) {
        m = it->second;
        ops = {ops[0], "r0", ops[1]};
    } else if (m == "dli" && ops.size() == 2) {
        m = "ori";
        ops = {ops[0], "r0", ops[1]};
    } else if (twoOperandProducts.count(m) && ops.size() == 2) {
        ops.insert(ops.begin(), "r0");
    } else if (divides.count(m) && ops.size() == 3 && ops[0] == "r0") {
        ops.erase(ops.begin());
    } else if (m == "break" && !ops.empty()) {
        int64_t high = 0, low = 0;
        parseNumber(ops[0].substr(1), high);
        if (ops.size() == 2) parseNumber(ops[1].substr(1), low);
        // binutils splits the break code into two ten-bit halves and our text prints one number.
        // For 0x0007000D the halves are 7 and 0, giving 7 << 10 = 7168, which is our 0x1C00. A
        // missing second half counts as zero.
        ops = {"#" + std::to_string((high << 10) | low)};
    } else if ((m.rfind("vadda.", 0) == 0 || m.rfind("vmsuba.", 0) == 0 || m == "vadda" || m == "vmsuba") &&
               ops.size() == 3) {
        // binutils lists ft before fs for these two (the sum and product commute).
        std::swap(ops[1], ops[2]);
    }
    r.identity = m;
    r.operands = ops;
    dropDestinationLanes(r);
    dropZeroCode(r);
    return r;
}

// Encodings binutils accepts for mips:5900 that the R5900 does not have, or reads otherwise.
bool allowedDifference(const Reading& ours, const Reading& theirs) {
    const std::string& m = theirs.identity;
    // These exceptions apply only where binutils accepts a word that we reject. The opposite case,
    // or two valid readings that differ, can be excused solely by the square root rule below.
    if (theirs.valid && !ours.valid) {
        // Generic coprocessor operations, MIPS32 additions, and the COP0 control transfers.
        static const std::set<std::string> absent = {"jalx", "c0", "c1", "c2", "cfc0", "ctc0", "wait",
                                                     "cvt.l.s"};
        if (absent.count(m)) return true;
        // FPU formats and conversions the single-precision EE FPU lacks.
        for (const char* prefix : {"round.", "ceil.", "floor.", "trunc.l."}) {
            if (m.rfind(prefix, 0) == 0) return true;
        }
        // The length test comes first because size() - 2 would wrap around for a shorter name.
        if (m.size() > 2 && (m.compare(m.size() - 2, 2, ".d") == 0 || m.compare(m.size() - 2, 2, ".l") == 0)) {
            return true;
        }
    }
    // binutils reads SQRT.S from fs as on other MIPS; the R5900 takes its operand from ft.
    // binutils insists on one value of the unused fsf bits of VSQRT; the R5900 ignores them.
    for (const auto& [name, generic] : {std::pair<std::string, std::string>{"sqrt.s", "c1"}, {"vsqrt", "c2"}}) {
        // At least one side must name the square root. The other side may name it too or be
        // invalid, and for binutils it may also be the generic c1 or c2. If either side reads a
        // different instruction, the word remains a mismatch.
        const bool oursIsIt = ours.valid && ours.identity == name;
        const bool theirsIsIt = theirs.valid && theirs.identity == name;
        const bool oursFits = oursIsIt || !ours.valid;
        const bool theirsFits = theirsIsIt || !theirs.valid || theirs.identity == generic;
        if ((oursIsIt || theirsIsIt) && oursFits && theirsFits) return true;
    }
    return false;
}

// Bits outside selectors are free for random operands; each base already holds one value of the
// selector bits.
struct Sweep {
    uint32_t selectors;  // the bits that pick the instruction
    std::vector<uint32_t> bases;
};

// The position of a word in the result also sets its address, four bytes per word, so both
// decoders must receive the same list in the same order.
std::vector<uint32_t> oracleWords() {
    // With a fixed seed each run checks the same words.
    std::mt19937 random(0x5900);
    std::vector<Sweep> sweeps;
    // Counts through one selector field. The base must be zero in that field, since the index is
    // joined by OR.
    auto range = [](uint32_t base, uint32_t count, uint32_t shift) {
        std::vector<uint32_t> v;
        for (uint32_t i = 0; i < count; ++i) v.push_back(base | (i << shift));
        return v;
    };
    sweeps.push_back({0xFC000000, range(0, 64, 26)});
    sweeps.push_back({0xFC0007FF, range(0, 64, 0)});
    // The sync forms differ in bits 6 to 10, which the sweep above leaves at zero. A value of 16
    // gives 0x40F, which is sync.p.
    for (uint32_t stype = 0; stype < 32; ++stype) sweeps.push_back({0xFC0007FF, {0x0F | (stype << 6)}});
    sweeps.push_back({0xFC1F0000, range(0x04000000, 32, 16)});
    for (uint32_t cop : {0x40000000u, 0x44000000u, 0x48000000u}) {
        // Bit 0 is held fixed and swept separately, because for the VU0 transfers it marks the
        // interlocked form: 0x48221801 is qmfc2.i.
        sweeps.push_back({0xFFE00001, range(cop, 32, 21)});
        sweeps.push_back({0xFFE00001, range(cop | 1, 32, 21)});
        // The added bit puts 8 into the rs field, the coprocessor branches, where the rt field
        // picks the condition.
        sweeps.push_back({0xFFFF0000, range(cop | 0x01000000, 32, 16)});
    }
    // For these two COP0 registers the low six bits also select the instruction: with rd 25,
    // function 2 is mfps; with rd 24, function 0 is mfbpc.
    for (uint32_t rd : {24u, 25u}) {
        sweeps.push_back({0xFFE0F83F, range(0x40000000 | (rd << 11), 64, 0)});
        sweeps.push_back({0xFFE0F83F, range(0x40800000 | (rd << 11), 64, 0)});
    }
    sweeps.push_back({0xFFE0003F, range(0x42000000, 64, 0)});
    for (uint32_t fmt = 16; fmt < 24; ++fmt) sweeps.push_back({0xFFE0003F, range(0x44000000 | (fmt << 21), 64, 0)});
    // VU0 macro operations, also with the destination masks that some of them require.
    for (uint32_t dest : {0x0u, 0x1u, 0x2u, 0x4u, 0x8u, 0xEu, 0xFu}) {
        // The count stops at 0x3C because the last four function values lead to the second table,
        // which the inner loop covers.
        sweeps.push_back({0xFFE0003F, range(0x4A000000 | (dest << 21), 0x3C, 0)});
        for (uint32_t i = 0; i < 128; ++i) {
            // The seven-bit index is split in the encoding: its upper five bits go to bits 6 to 10
            // and its lower two to bits 0 and 1. Index 47 gives 11 and 3, so with no destination
            // the word is 0x4A0002FF, vnop.
            sweeps.push_back({0xFFE007FF, {0x4A00003C | (dest << 21) | ((i >> 2) << 6) | (i & 3)}});
        }
    }
    sweeps.push_back({0xFC00003F, range(0x70000000, 64, 0)});
    // These function values lead to a further selector in bits 6 to 10, so each gets all 32 values
    // of it.
    for (uint32_t f : {8u, 40u, 9u, 41u, 48u, 49u}) sweeps.push_back({0xFC0007FF, range(0x70000000 | f, 32, 6)});

    std::vector<uint32_t> words;
    // The last mask overlaps the first: it covers the four destination bits of VU0 operations
    // without the bit above them.
    const uint32_t fieldMasks[] = {0x03E00000, 0x001F0000, 0x0000F800, 0x000007C0, 0x0000003F, 0x01E00000};
    for (const Sweep& sweep : sweeps) {
        for (uint32_t base : sweep.bases) {
            words.push_back(base);
            words.push_back(base | (random() & ~sweep.selectors));
            for (int variant = 0; variant < 8; ++variant) {
                uint32_t w = base;
                for (uint32_t mask : fieldMasks) {
                    // One draw decides whether the field is filled and a second supplies its bits.
                    // About half the fields stay zero, which brings up words with a single stray
                    // field or a zero register, the cases where aliases and validity rules differ.
                    // Selector bits are masked out, so the base keeps its instruction.
                    if (random() & 1) w |= random() & mask & ~sweep.selectors;
                }
                words.push_back(w);
            }
        }
    }
    for (int i = 0; i < 120000; ++i) words.push_back(random());
    return words;
}

// Returns mnemonic and operand text keyed by byte offset. If the command cannot be started the map
// is empty, which the caller detects by its size.
std::map<uint32_t, std::pair<std::string, std::string>> runObjdump(const std::vector<uint32_t>& words) {
    const std::string path = std::string(BKW_TEST_BINARY_DIR) + "/oracle_words.bin";
    {
        // The enclosing block closes the stream, so the file is complete on disk before objdump
        // opens it.
        std::ofstream out(path, std::ios::binary);
        for (uint32_t w : words) {
            // Writing the bytes out low first makes the file little-endian on any host, as the -EL
            // option expects.
            const unsigned char bytes[4] = {static_cast<unsigned char>(w), static_cast<unsigned char>(w >> 8),
                                            static_cast<unsigned char>(w >> 16), static_cast<unsigned char>(w >> 24)};
            out.write(reinterpret_cast<const char*>(bytes), 4);
        }
    }
    // The -z option matters: without it objdump replaces runs of zero words by dots, and their
    // offsets would be missing. Numeric register names and no-aliases keep the text close to the
    // form canonicalOperand expects.
    const std::string command = "mipsel-linux-gnu-objdump -D -z -EL -b binary -m mips:5900 "
                                "-M no-aliases,gpr-names=numeric '" + path + "'";
    std::map<uint32_t, std::pair<std::string, std::string>> lines;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return lines;
    char buffer[512];
    while (std::fgets(buffer, sizeof(buffer), pipe)) {
        std::string line(buffer);
        if (!line.empty() && line.back() == '\n') line.pop_back();
        std::vector<std::string> fields;
        std::stringstream stream(line);
        std::string field;
        while (std::getline(stream, field, '\t')) fields.push_back(field);
        // Instruction lines hold the offset with a colon, the raw word, the mnemonic and perhaps
        // operands, separated by tabs. Headings and blank lines fail this test and are skipped.
        if (fields.size() < 3 || fields[0].empty() || fields[0].back() != ':') continue;
        const uint32_t offset = static_cast<uint32_t>(std::stoul(trim(fields[0].substr(0, fields[0].size() - 1)), nullptr, 16));
        // An instruction without operands, such as eret, has no fourth field and gets an empty
        // text.
        lines[offset] = {trim(fields[2]), fields.size() > 3 ? trim(fields[3]) : ""};
    }
    pclose(pipe);
    return lines;
}

std::string describe(const Reading& r) {
    if (!r.valid) return "invalid";
    std::string s = r.identity;
    for (const std::string& op : r.operands) s += " " + op;
    return s;
}

TEST(DecoderOracle, AgreesWithBinutilsOnEverySelectorAndOnRandomWords) {
    const std::vector<uint32_t> words = oracleWords();
    ASSERT_GE(words.size(), 100000u);
    const auto theirs = runObjdump(words);
    // The run has to stop here on a shortfall, because the lookup by address below throws for a
    // missing offset.
    ASSERT_EQ(theirs.size(), words.size()) << "objdump output incomplete (is binutils-mipsel-linux-gnu installed?)";

    size_t mismatches = 0, allowed = 0, validAgreed = 0;
    std::set<r5900::Id> agreedIds;
    std::map<std::string, size_t> allowedBy;
    std::ostringstream report;
    for (size_t i = 0; i < words.size(); ++i) {
        // objdump counts from offset zero, so the same byte offset is given to our decoder;
        // otherwise branch and jump targets would not match.
        const uint32_t address = static_cast<uint32_t>(i * 4);
        const r5900::Decoded d = r5900::decode(words[i], address);
        const Reading ours = readOurs(d);
        const auto& line = theirs.at(address);
        Reading binutils = readBinutils(line.first, line.second);
        // The rename is applied to a copy, so that reports still show our own name.
        Reading oursAsBinutils = ours;
        if (auto it = kBinutilsName.find(ours.identity); it != kBinutilsName.end()) {
            oursAsBinutils.identity = it->second;
        }
        // Two invalid readings agree without further comparison; two valid ones must match in
        // identity and in each operand.
        const bool same = ours.valid == binutils.valid &&
                          (!ours.valid || (oursAsBinutils.identity == binutils.identity &&
                                           ours.operands == binutils.operands));
        if (same) {
            if (ours.valid) {
                ++validAgreed;
                // Only full agreement counts as coverage. An instruction met solely through
                // allowed differences is reported as missing at the end.
                agreedIds.insert(d.id);
            }
            continue;
        }
        if (allowedDifference(oursAsBinutils, binutils)) {
            ++allowed;
            ++allowedBy[(binutils.valid ? binutils.identity : "invalid") + " / ours " +
                        (ours.valid ? ours.identity : "invalid")];
            continue;
        }
        // Every mismatch is counted, but just the first 40 are written out, which keeps the report
        // readable when one error affects thousands of words.
        if (++mismatches <= 40) {
            char hex[16];
            std::snprintf(hex, sizeof(hex), "%08X", words[i]);
            report << hex << ": ours [" << describe(ours) << "] \"" << r5900::disassemble(d)
                   << "\" binutils [" << describe(binutils) << "] \"" << line.first << " " << line.second << "\"\n";
        }
    }
    std::printf("oracle: %zu words, %zu valid and agreed, %zu allowed differences, %zu mismatches\n",
                words.size(), validAgreed, allowed, mismatches);
    // The tally by pair of names shows which exceptions were used and how often, so an exception
    // that swallows too much stands out.
    for (const auto& [name, count] : allowedBy) std::printf("  allowed: %-32s %zu\n", name.c_str(), count);
    EXPECT_EQ(mismatches, 0u) << report.str();

    // Every identity of the kit was met, well-formed, and agreed with binutils at least once.
    std::vector<std::string> missing;
    // Guards against a sweep that misses an instruction: without this check, a word never
    // generated would go unnoticed because nothing disagreed.
    for (uint16_t id = 1; id < static_cast<uint16_t>(r5900::Id::Count); ++id) {
        if (!agreedIds.count(static_cast<r5900::Id>(id))) missing.push_back(r5900::mnemonic(static_cast<r5900::Id>(id)));
    }
    std::string missingText;
    for (const std::string& m : missing) missingText += m + " ";
    EXPECT_TRUE(missing.empty()) << missingText;
}

}  // namespace
