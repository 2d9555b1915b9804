#pragma once
// What every function list from the ELF reader promises, whatever the file held.

#include "elf_parser.h"
#include "fuzz_input.h"

#include <vector>

namespace fuzzing {

inline void checkFunctionList(const quomp::ElfParser& parser, const std::vector<quomp::Function>& functions) {
    for (size_t i = 0; i < functions.size(); ++i) {
        require(i == 0 || functions[i - 1].start < functions[i].start, "function starts are not unique and ascending");
        require(parser.findSection(functions[i].start) != nullptr, "a function starts outside every usable section");
    }
}

} // namespace fuzzing
