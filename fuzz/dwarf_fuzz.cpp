// The DWARF function reader on arbitrary debug sections inside a well-formed ELF file, through
// the ELF reader as quomp uses it.
#include "debug_bundle.h"
#include "diagnostics.h"
#include "elf_builder.h"
#include "elf_parser.h"
#include "function_checks.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> elf = fuzzing::buildElf(fuzzing::readDebugBundle(data, size), 0);
    fuzzing::InputFile file(elf.data(), elf.size());
    quomp::Diagnostics diagnostics;
    quomp::ElfParser parser(file.path());
    parser.setDiagnostics(&diagnostics);
    fuzzing::require(parser.parse(), "a well-formed file did not parse");
    fuzzing::checkFunctionList(parser, parser.getFunctions());
    return 0;
}
