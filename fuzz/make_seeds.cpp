// Turns one of our guest files into a starting input for a structured fuzz target, read through
// the ELF reader itself:
//   make_seeds debug  <guest.elf> <output>   the code extent and the debug sections
//   make_seeds scan   <guest.elf> <output>   the entry point and every section
//   make_seeds ghidra <guest.elf> <output>   a Ghidra function map of the functions found
#include "debug_bundle.h"
#include "elf_parser.h"
#include "scan_bundle.h"

#include <fmt/format.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::vector<uint8_t> debugSeed(const quomp::ElfParser& parser) {
    std::vector<uint8_t> out;
    for (const quomp::Section& s : parser.getSections()) {
        if (s.isCode) {
            fuzzing::appendDebugRecord(out, 0, s.address, s.size, nullptr);
            continue;
        }
        for (size_t kind = 1; kind < fuzzing::kDebugBundleNames.size(); ++kind)
            if (s.data && s.name == fuzzing::kDebugBundleNames[kind])
                fuzzing::appendDebugRecord(out, kind, s.address, s.size, s.data);
    }
    return out;
}

std::vector<uint8_t> scanSeed(const quomp::ElfParser& parser) {
    std::vector<uint8_t> out;
    fuzzing::appendU32(out, parser.getEntryPoint());
    for (const quomp::Section& s : parser.getSections())
        if (s.isCode || s.isData) fuzzing::appendScanRecord(out, s);
    return out;
}

// The forms a map can take: decimal and hexadecimal numbers, an end of 0, a line ending in CR.
std::vector<uint8_t> ghidraSeed(const quomp::ElfParser& parser) {
    std::string text = "Name,Location,End,Type\n";
    size_t i = 0;
    for (const quomp::Function& f : parser.getFunctions()) {
        switch (i++ % 4) {
        case 0: text += fmt::format("{},0x{:x},0x{:x},Function\n", f.name, f.start, f.end); break;
        case 1: text += fmt::format("{},{},{},Function\r\n", f.name, f.start, f.end); break;
        case 2: text += fmt::format("FUN_{:08x},0x{:x},0,Function\n", f.start, f.start); break;
        default: text += fmt::format("{},0{:o},0x{:X},Function,extra\n", f.name, f.start, f.end); break;
        }
    }
    return std::vector<uint8_t>(text.begin(), text.end());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_seeds debug|scan|ghidra <guest.elf> <output>\n");
        return 2;
    }
    quomp::ElfParser parser(argv[2]);
    if (!parser.parse()) {
        std::fprintf(stderr, "make_seeds: %s is no guest file\n", argv[2]);
        return 1;
    }
    const std::string_view kind = argv[1];
    const std::vector<uint8_t> seed = kind == "debug" ? debugSeed(parser)
                                      : kind == "scan" ? scanSeed(parser)
                                      : kind == "ghidra" ? ghidraSeed(parser)
                                                         : std::vector<uint8_t>();
    if (seed.empty()) {
        std::fprintf(stderr, "make_seeds: nothing to write for %s %s\n", argv[1], argv[2]);
        return 1;
    }
    std::ofstream out(argv[3], std::ios::binary);
    out.write(reinterpret_cast<const char*>(seed.data()), static_cast<std::streamsize>(seed.size()));
    return out.flush() ? 0 : 1;
}
