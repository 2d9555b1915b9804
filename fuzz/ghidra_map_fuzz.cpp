// The Ghidra function map on arbitrary text, loaded into a reader of one of our guest files and
// merged into its function list.
#include "diagnostics.h"
#include "elf_parser.h"
#include "function_checks.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::InputFile map(data, size);
    quomp::Diagnostics diagnostics;
    quomp::ElfParser parser(BKW_FUZZ_GUEST_ELF);
    parser.setDiagnostics(&diagnostics);
    fuzzing::require(parser.parse(), "the guest file did not parse");
    parser.loadGhidraFunctionMap(map.path());
    fuzzing::checkFunctionList(parser, parser.getFunctions());
    return 0;
}
