/*
 * Turns lists of raw MIPS instruction words into native functions that a test can call in its own
 * process. The constructor translates each list to C++ text, writes the texts to a temporary
 * folder with the headers and a table of function pointers, builds them with g++ into a shared
 * library and loads it. After that, run calls a case by its index through the copied table.
 * Generated names, table order and indices all follow the order of the input cases. The library
 * stays loaded as long as the object lives, because the copied pointers lead into it.
 */
#include "instruction_runner.h"

#include "codegen/code_generator.h"
#include "codegen/generated_code_contract.h"
#include "frontend/r5900_decoder.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace bkw_test_runtime {

namespace {

// A sanitized test program loads generated code built with the same checks, so that a fault in
// a translated block is reported there too.
#if defined(__SANITIZE_ADDRESS__)
constexpr const char* kGeneratedCodeFlags = "-std=c++20 -msse4.1 -O1 -w -fPIC -fsanitize=address,undefined -fno-sanitize-recover=undefined";
#else
// The runtime header includes smmintrin.h, hence -msse4.1; -fPIC lets the objects go into a shared
// library.
constexpr const char* kGeneratedCodeFlags = "-std=c++20 -msse4.1 -O1 -w -fPIC";
#endif

// The header, the generated text and the table must all use this same name for a case, or the
// library would not build.
std::string caseName(size_t index) { return "bkw_instruction_case_" + std::to_string(index); }

std::string translate(const std::vector<uint32_t>& words, uint32_t address, const std::string& name, bool withPrologue) {
    // Static because the generator is given its address rather than a copy.
    static const std::vector<quomp::Section> noSections;
    quomp::R5900Decoder decoder;
    std::vector<quomp::Instruction> instructions;
    for (size_t i = 0; i < words.size(); ++i) {
        instructions.push_back(decoder.decodeInstruction(address + 4 * static_cast<uint32_t>(i), words[i], true));
    }
    quomp::Function function;
    function.name = name;
    function.start = address;
    // The end is exclusive: three words at 0x1000 give 0x100c.
    function.end = address + 4 * static_cast<uint32_t>(words.size());
    function.isRecompiled = true;
    quomp::CodeGenerator generator({}, &noSections);
    generator.setFunctionNames({{address, name}});
    return generator.generateFunction(function, instructions, withPrologue);
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out.good()) throw std::runtime_error("cannot write " + path);
}

// A file that cannot be opened reads as empty text, so a compile error is still reported when its
// log is missing.
std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

TranslatedInstructions::TranslatedInstructions(const std::vector<std::vector<uint32_t>>& cases, uint32_t address,
                                               OutputMode mode)
    : address(address) {
    // mkdtemp replaces the six X characters in place, so this must be a writable array.
    char pattern[] = "/tmp/bkw-instructions-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("cannot create a folder for translated instructions");
    folder = pattern;

    std::string header = "#ifndef PS2_RECOMPILED_FUNCTIONS_H\n#define PS2_RECOMPILED_FUNCTIONS_H\n\n";
    header += quomp::contract::kFunctionHeaderIncludes;
    header += quomp::contract::kFunctionHeaderForwardDeclarations;
    header += "\n";
    for (size_t i = 0; i < cases.size(); ++i) header += quomp::contract::functionSignature(caseName(i)) + ";\n";
    header += "\n#endif\n";
    writeFile(folder + "/ps2_recompiled_functions.h", header);
    writeFile(folder + "/ps2_recompiled_stubs.h", std::string(quomp::contract::kStubHeaderIncludes));

    std::vector<std::string> sources;
    std::string combined(quomp::contract::kCombinedFilePrologue);
    const bool perFunction = mode == OutputMode::PerFunction;
    for (size_t i = 0; i < cases.size(); ++i) {
        // In a combined file the prologue stands once at the top, so the single texts go without
        // it.
        texts.push_back(translate(cases[i], address, caseName(i), perFunction));
        if (perFunction) {
            sources.push_back(folder + "/" + caseName(i) + ".cpp");
            writeFile(sources.back(), texts.back());
        } else {
            combined += texts.back() + "\n\n";
        }
    }
    if (!perFunction) {
        sources.push_back(folder + "/ps2_recompiled_functions.cpp");
        writeFile(sources.back(), combined);
    }
    // C linkage keeps the table's name unmangled, so dlsym can find it.
    std::string tableSource = "#include \"ps2_runtime.h\"\n#include <ps2_recompiled_functions.h>\n\n"
                              "extern \"C\" PS2Runtime::RecompiledFunction bkw_instruction_cases[] = {";
    for (size_t i = 0; i < cases.size(); ++i) tableSource += (i ? ", " : "") + caseName(i);
    tableSource += "};\n";
    sources.push_back(folder + "/cases_table.cpp");
    writeFile(sources.back(), tableSource);

    // Each file compiles on its own, as the runtime's build would compile it; several at once.
    std::string list;
    for (const std::string& source : sources) list += source + "\n";
    writeFile(folder + "/sources.txt", list);
    const std::string so = folder + "/cases.so", log = folder + "/compile.log";
    // xargs runs one g++ per listed source, at most four at once, and fails if any of them fails,
    // so linking starts only after every compile succeeded. The link step appends to the log the
    // compile step began.
    const std::string command = "cd " + folder + " && xargs -P 4 -I{} g++ " + kGeneratedCodeFlags +
                                " -c -I. -I" BKW_RUNTIME_INCLUDE_DIR " -I" BKW_RUNTIME_GENERATED_DIR
                                " -o {}.o {} < sources.txt > " + log + " 2>&1 && g++ " + kGeneratedCodeFlags +
                                " -shared -o " + so + " *.o >> " + log + " 2>&1";
    if (std::system(command.c_str()) != 0) {
        std::string text;
        for (const std::string& source : sources) text += readFile(source);
        throw std::runtime_error("translated instructions do not compile:\n" + readFile(log) + "\n" + text);
    }
    // The runtime's functions are not linked in, so they must resolve from the running process;
    // RTLD_NOW makes a missing one fail here instead of in the middle of a test. RTLD_LOCAL keeps
    // the case names, which repeat in every instance, from clashing between libraries.
    library = dlopen(so.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) throw std::runtime_error(std::string("cannot load translated instructions: ") + dlerror());
    auto* table = static_cast<PS2Runtime::RecompiledFunction*>(dlsym(library, "bkw_instruction_cases"));
    if (!table) throw std::runtime_error("translated instructions lack their table");
    functions.assign(table, table + cases.size());
}

TranslatedInstructions::~TranslatedInstructions() {
    if (library) dlclose(library);
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
}

// Every case was translated for the same address, so pc starts there. An index out of range throws
// std::out_of_range.
void TranslatedInstructions::run(size_t index, uint8_t* rdram, R5900Context& ctx, PS2Runtime& runtime) const {
    ctx.pc = address;
    functions.at(index)(rdram, &ctx, &runtime);
}

} // namespace bkw_test_runtime
