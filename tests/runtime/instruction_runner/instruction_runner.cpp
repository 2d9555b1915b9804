/*
 * Turns lists of instruction words into functions the host can call. The constructor decodes each
 * case, generates its C++ text, writes all cases into one source file in a temporary folder,
 * builds that with g++ and copies the function pointers out of an exported table. After that, run
 * only indexes the copied pointers. They point into the loaded library, so the library stays open
 * until the destructor closes it and removes the folder.
 */
#include "instruction_runner.h"

#include "codegen/code_generator.h"
#include "frontend/r5900_decoder.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace bkw_test_runtime {

namespace {

std::string caseName(size_t index) { return "bkw_instruction_case_" + std::to_string(index); }

// Word i is decoded as if it stood at address + 4 * i, and the end is exclusive: two words at
// 0x00100000 give an end of 0x00100008.
std::string translate(const std::vector<uint32_t>& words, uint32_t address, const std::string& name) {
    static const std::vector<quomp::Section> noSections;
    quomp::R5900Decoder decoder;
    std::vector<quomp::Instruction> instructions;
    for (size_t i = 0; i < words.size(); ++i) {
        instructions.push_back(decoder.decodeInstruction(address + 4 * static_cast<uint32_t>(i), words[i], true));
    }
    quomp::Function function;
    function.name = name;
    function.start = address;
    function.end = address + 4 * static_cast<uint32_t>(words.size());
    function.isRecompiled = true;
    quomp::CodeGenerator generator({}, &noSections);
    generator.setFunctionNames({{address, name}});
    return generator.generateFunction(function, instructions, false);
}

} // namespace

TranslatedInstructions::TranslatedInstructions(const std::vector<std::vector<uint32_t>>& cases, uint32_t address)
    : address(address) {
    std::ostringstream source;
    source << "#include <stdexcept>\n#include \"ps2_runtime_macros.h\"\n#include \"ps2_runtime.h\"\n"
              "#include \"ps2_syscalls.h\"\n#include \"ps2_stubs.h\"\n\n";
    for (size_t i = 0; i < cases.size(); ++i) {
        source << "void " << caseName(i) << "(uint8_t* rdram, R5900Context* ctx, PS2Runtime *runtime);\n";
    }
    for (size_t i = 0; i < cases.size(); ++i) {
        texts.push_back(translate(cases[i], address, caseName(i)));
        source << "\n" << texts.back();
    }
    // C linkage lets dlsym find the table by its plain name. The entries follow the order of the
    // cases, which is what makes an index into cases valid for run.
    source << "\nextern \"C\" PS2Runtime::RecompiledFunction bkw_instruction_cases[] = {";
    for (size_t i = 0; i < cases.size(); ++i) source << (i ? ", " : "") << caseName(i);
    source << "};\n";

    // mkdtemp overwrites the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/bkw-instructions-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("cannot create a folder for translated instructions");
    folder = pattern;
    const std::string cpp = folder + "/cases.cpp", so = folder + "/cases.so", log = folder + "/compile.log";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before g++ reads it.
    std::ofstream(cpp) << source.str();
    const std::string command = "g++ -std=c++20 -msse4.1 -O1 -w -shared -fPIC -I" BKW_RUNTIME_INCLUDE_DIR " -I" BKW_RUNTIME_GENERATED_DIR
                                " -o " + so + " " + cpp + " > " + log + " 2>&1";
    if (std::system(command.c_str()) != 0) {
        std::ifstream in(log);
        std::ostringstream text;
        text << in.rdbuf();
        throw std::runtime_error("translated instructions do not compile:\n" + text.str() + "\n" + source.str());
    }
    // RTLD_NOW makes an unresolved function fail here, with a message, instead of in the middle of
    // a case. RTLD_LOCAL keeps the case names, which repeat in every such library, out of the
    // symbol lookup of libraries loaded later.
    library = dlopen(so.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) throw std::runtime_error(std::string("cannot load translated instructions: ") + dlerror());
    auto* table = static_cast<PS2Runtime::RecompiledFunction*>(dlsym(library, "bkw_instruction_cases"));
    if (!table) throw std::runtime_error("translated instructions lack their table");
    functions.assign(table, table + cases.size());
}

TranslatedInstructions::~TranslatedInstructions() {
    if (library) dlclose(library);
    // The error_code overload reports a failed removal through its argument, so the destructor
    // does not throw for it.
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
}

void TranslatedInstructions::run(size_t index, uint8_t* rdram, R5900Context& ctx, PS2Runtime& runtime) const {
    ctx.pc = address;
    // An index past the last case throws std::out_of_range before any guest code runs.
    functions.at(index)(rdram, &ctx, &runtime);
}

} // namespace bkw_test_runtime
