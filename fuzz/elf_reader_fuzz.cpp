// The guest ELF reader on arbitrary files: every list it hands out, every byte a section points
// at and every function of the merged list must be usable.
#include "diagnostics.h"
#include "elf_parser.h"
#include "function_checks.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::InputFile file(data, size);
    quomp::Diagnostics diagnostics;
    quomp::ElfParser parser(file.path());
    parser.setDiagnostics(&diagnostics);
    if (!parser.parse()) return 0;
    volatile uint8_t sink = 0;
    for (const quomp::Section& section : parser.getSections()) {
        if (!section.data) continue;
        // Touching every byte lets the address sanitizer see a pointer that leaves the image.
        for (uint32_t i = 0; i < section.size; ++i) sink = sink ^ section.data[i];
        // The last word of a section that does not wrap around the address space is readable.
        if (section.size >= 4 && uint64_t{section.address} + section.size <= 0x100000000ull)
            parser.readWord(section.address + section.size - 4);
    }
    parser.getSymbols();
    parser.getRelocations();
    fuzzing::checkFunctionList(parser, parser.getFunctions());
    return 0;
}
