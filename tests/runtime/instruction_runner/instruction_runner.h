// Runs guest instructions as quomp translates them: each case (one instruction, or a branch with
// its delay slot, or a short sequence) becomes one generated function, all cases are compiled
// into a shared object against the test runtime, and a test runs a case against a register and
// memory state it chose and reads the state back.
//
// The cases are laid out as quomp lays out its output: all in one combined file, or one file per
// function with the per-function include block, beside a function header naming them all.
//
// Link a test with bkw_instruction_runner; the generated code resolves the runtime's symbols
// from the test program itself.
#pragma once

#include "test_runtime.h"

#include <cstdint>
#include <string>
#include <vector>

namespace bkw_test_runtime {

enum class OutputMode { Combined, PerFunction };

class TranslatedInstructions {
public:
    // Every case's words are placed at `address` upwards. Throws std::runtime_error when the
    // generated text does not compile or load.
    explicit TranslatedInstructions(const std::vector<std::vector<uint32_t>>& cases, uint32_t address = 0x00100000u,
                                    OutputMode mode = OutputMode::Combined);
    ~TranslatedInstructions();
    TranslatedInstructions(const TranslatedInstructions&) = delete;
    TranslatedInstructions& operator=(const TranslatedInstructions&) = delete;

    // Runs case `index` once from its first instruction; ctx.pc is set to that address first.
    void run(size_t index, uint8_t* rdram, R5900Context& ctx, PS2Runtime& runtime) const;
    // The case's generated function, for failure messages.
    const std::string& text(size_t index) const { return texts.at(index); }
    size_t size() const { return functions.size(); }

private:
    uint32_t address;
    std::vector<std::string> texts;
    std::vector<PS2Runtime::RecompiledFunction> functions;
    void* library = nullptr;
    std::string folder;
};

} // namespace bkw_test_runtime
