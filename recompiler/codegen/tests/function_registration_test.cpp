/*
 * Feeds small hand-built function lists to CodeGenerator::generateFunctionRegistration and checks
 * the C++ text of the function table it returns. Each test fills a Registration, whose text()
 * passes the collected inputs to a fresh generator. Simple tables are compared whole against
 * fileWith(), so a change of spacing or order also fails; the other tests search for the lines
 * that matter. The table holds one slot per 4 bytes of guest address, from the lowest registered
 * start to the highest, and the failure cases check the thrown message together with the recorded
 * diagnostics.
 */
#include "codegen/code_generator.h"
#include "frontend/diagnostics.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace quomp {
namespace {

// At least one of the three flags set by these helpers is needed for a function to be registered;
// one with none of them is left out of the table.
Function recompiled(std::string name, uint32_t start, uint32_t end) {
    Function f{std::move(name), start, end};
    f.isRecompiled = true;
    return f;
}
Function stub(std::string name, uint32_t start) {
    Function f{std::move(name), start, start + 8};
    f.isStub = true;
    return f;
}
Function skipped(std::string name, uint32_t start) {
    Function f{std::move(name), start, start + 8};
    f.isSkipped = true;
    return f;
}

// Inputs of one registration run. The generator gets pointers to sections and diagnostics, so both
// must outlive it, which holds because it is local to text(). The diagnostics object is shared by
// repeated text() calls and keeps the events of earlier ones.
struct Registration {
    std::vector<Symbol> symbols;
    std::vector<Section> sections;
    std::vector<Function> functions;
    std::unordered_map<uint32_t, std::string> names;
    std::unordered_map<uint32_t, std::vector<uint32_t>> resume;
    RuntimeInfo runtime;
    Diagnostics diagnostics;

    // Every emitted function is named "<guest name>_<hex start>" the way the output writer would.
    void add(const Function& f) {
        functions.push_back(f);
        // std::to_string writes the start in decimal, so "f" at 0x100 becomes f_256, while the
        // generated trailing comment shows 0x100.
        names[f.start] = f.name + "_" + std::to_string(f.start);
    }
    std::string text() {
        CodeGenerator generator(symbols, &sections);
        generator.setDiagnostics(&diagnostics);
        generator.setFunctionNames(names);
        generator.setRuntimeInfo(runtime);
        generator.setResumeEntryPoints(resume);
        return generator.generateFunctionRegistration(functions);
    }
};

const char* const kIncludes = "#include \"ps2_runtime.h\"\n"
                              "#include <ps2_recompiled_functions.h>\n"
                              "#include \"ps2_stubs.h\"\n"
                              "#include <ps2_recompiled_stubs.h>\n"
                              "#include \"ps2_syscalls.h\"\n\n";

// Constants must bring their own trailing blank line and assignments their eight-space indent, as
// nothing is added between the parts. In the generated text the assignments sit in the constructor
// of a static object, so the table is filled during static initialisation.
std::string fileWith(const std::string& constants, const std::string& assignments) {
    return std::string(kIncludes) + constants +
           "namespace {\n"
           "struct GeneratedFunctionTableInitializer {\n"
           "    GeneratedFunctionTableInitializer() {\n" +
           assignments +
           "    }\n"
           "};\n"
           "static const GeneratedFunctionTableInitializer g_generatedFunctionTableInitializer;\n"
           "}\n";
}

// With nothing to register, base, end and count are all 0, but the array still gets one element
// because standard C++ has no zero-length arrays.
TEST(FunctionRegistration, EmptyTableStillDeclaresOneSlot) {
    Registration r;
    r.functions.push_back(Function{"never_emitted", 0x100, 0x110}); // no flag: not emitted
    EXPECT_EQ(r.text(), fileWith("extern const uint32_t g_quompiledFunctionTableBase = 0x0u;\n"
                                 "extern const uint32_t g_quompiledFunctionTableEnd = 0x0u;\n"
                                 "extern const uint32_t g_quompiledFunctionTableSlotCount = 0u;\n"
                                 "PS2Runtime::RecompiledFunction g_quompiledFunctionTable[1u] = {};\n\n",
                                 ""));
}

// The function's own end plays no part: f runs to 0x120, yet the table ends at 0x104, one slot
// past its start.
TEST(FunctionRegistration, OneFunctionFillsOneSlot) {
    Registration r;
    r.add(recompiled("f", 0x100, 0x120));
    EXPECT_EQ(r.text(), fileWith("extern const uint32_t g_quompiledFunctionTableBase = 0x100u;\n"
                                 "extern const uint32_t g_quompiledFunctionTableEnd = 0x104u;\n"
                                 "extern const uint32_t g_quompiledFunctionTableSlotCount = 1u;\n"
                                 "PS2Runtime::RecompiledFunction g_quompiledFunctionTable[1u] = {};\n\n",
                                 "        g_quompiledFunctionTable[0] = f_256; // 0x100\n"));
}

// A slot index is (start - base) / 4: 0x1abd8 - 0x1abc0 = 0x18 gives slot 6, hence 7 slots and an
// end of 0x1abdc. Slots 1, 3, 4 and 5 get no assignment and stay null from the "= {}".
TEST(FunctionRegistration, SlotsCoverTheRangeSortedWithGapsAndLowerCaseHex) {
    Registration r;
    r.add(skipped("s", 0x1abc8));
    r.add(recompiled("a", 0x1abc0, 0x1abc8));
    r.add(stub("printf", 0x1abd8));
    EXPECT_EQ(r.text(), fileWith("extern const uint32_t g_quompiledFunctionTableBase = 0x1abc0u;\n"
                                 "extern const uint32_t g_quompiledFunctionTableEnd = 0x1abdcu;\n"
                                 "extern const uint32_t g_quompiledFunctionTableSlotCount = 7u;\n"
                                 "PS2Runtime::RecompiledFunction g_quompiledFunctionTable[7u] = {};\n\n",
                                 "        g_quompiledFunctionTable[0] = a_109504; // 0x1abc0\n"
                                 "        g_quompiledFunctionTable[2] = s_109512; // 0x1abc8\n"
                                 "        g_quompiledFunctionTable[6] = printf_109528; // 0x1abd8\n"));
}

// The first entry collected for an address keeps the slot: the entry function before the
// recompiled functions, those before resumable addresses, and those before stubs.
TEST(FunctionRegistration, CollectionOrderDecidesWhoKeepsASlot) {
    Registration r;
    r.add(recompiled("start", 0x100, 0x140));
    r.add(recompiled("inner", 0x120, 0x140));
    r.add(stub("FlushCache", 0x130));
    r.add(skipped("late", 0x134));
    // Deliberately unsorted, and overlapping inner at 0x120 and the stub at 0x130. The owner 0x100
    // lends its name to the addresses it wins: 0x110, 0x130 and 0x138.
    r.resume[0x100] = {0x138, 0x120, 0x130, 0x110};
    r.runtime.valid = true;
    r.runtime.entryPoint = 0x100;
    r.runtime.entryFunctionName = "entry_function";
    std::string text = r.text();
    // One contiguous match up to the closing brace proves the sorted order and that no address is
    // assigned twice. Slot 0 carries entry_function although start_256 is registered for the same
    // address.
    EXPECT_NE(text.find("        g_quompiledFunctionTable[0] = entry_function; // 0x100\n"
                        "        g_quompiledFunctionTable[4] = start_256; // 0x110\n"
                        "        g_quompiledFunctionTable[8] = inner_288; // 0x120\n"
                        "        g_quompiledFunctionTable[12] = start_256; // 0x130\n"
                        "        g_quompiledFunctionTable[13] = late_308; // 0x134\n"
                        "        g_quompiledFunctionTable[14] = start_256; // 0x138\n"
                        "    }\n"),
              std::string::npos)
        << text;
    // The last slot comes from a resumable address, so those widen the range too: 0x138 + 4 =
    // 0x13c, and 0x3c / 4 = 15 slots.
    EXPECT_NE(text.find("g_quompiledFunctionTableEnd = 0x13cu;\n"), std::string::npos);
    EXPECT_NE(text.find("g_quompiledFunctionTableSlotCount = 15u;\n"), std::string::npos);
}

TEST(FunctionRegistration, EntryNameFallsBackToTheFunctionNameThenFails) {
    Registration r;
    r.add(recompiled("start", 0x100, 0x140));
    r.runtime.valid = true;
    r.runtime.entryPoint = 0x100;
    EXPECT_NE(r.text().find("g_quompiledFunctionTable[0] = start_256; // 0x100\n"), std::string::npos);

    r.runtime.entryPoint = 0x200; // no emitted function and no function symbol there
    try {
        r.text();
        // Reached only if text() returns normally; a missing exception must fail the test rather
        // than pass unnoticed.
        FAIL() << "expected an exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "No entry function name available for registration.");
    }
    // The missing name is reported by the exception alone, unlike the unaligned entry, which also
    // records an event.
    EXPECT_TRUE(r.diagnostics.events().empty());
}

TEST(FunctionRegistration, UnalignedEntryStopsWithAFunctionTableError) {
    Registration r;
    r.add(recompiled("start", 0x100, 0x140));
    r.runtime.valid = true;
    // 0x102 is not a multiple of 4, so it has no slot of its own.
    r.runtime.entryPoint = 0x102;
    r.runtime.entryFunctionName = "boot";
    try {
        r.text();
        FAIL() << "expected an exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Unaligned function table entry for boot at 0x102");
    }
    auto events = r.diagnostics.events();
    // ASSERT stops the test here, since the checks below index events[0].
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].severity, DiagnosticSeverity::Error);
    EXPECT_EQ(events[0].category, "function-table");
    EXPECT_EQ(events[0].functionName, "boot");
    EXPECT_EQ(events[0].address, 0x102u);
    EXPECT_TRUE(events[0].hasAddress);
    EXPECT_EQ(events[0].message, "Unaligned function table entry for boot at 0x102");
}

// An entry without a name is dropped before the alignment test: a resumable address of an
// owner that has no name never reaches the table, aligned or not.
TEST(FunctionRegistration, NamelessOwnerAddsNothing) {
    Registration r;
    r.add(recompiled("f", 0x100, 0x140));
    // No name is registered for 0x400. The unaligned 0x402 would make text() throw if alignment
    // were tested first, so a normal return proves the order of the two checks.
    r.resume[0x400] = {0x402, 0x404};
    std::string text = r.text();
    EXPECT_EQ(text.find("0x404"), std::string::npos);
    // The count stays 1, so the dropped addresses do not stretch the range either.
    EXPECT_NE(text.find("g_quompiledFunctionTableSlotCount = 1u;\n"), std::string::npos);
}

TEST(FunctionRegistration, FunctionSymbolNamesAnUnnamedStart) {
    Registration r;
    r.symbols.push_back(Symbol{"_start", 0x200, 8, true, false, true});
    // Pushed directly instead of through add(), which would have put a name into the map for
    // 0x200.
    Function f = recompiled("_start", 0x200, 0x208);
    r.functions.push_back(f); // no emitted name: the generator's own sanitising names it
    EXPECT_NE(r.text().find("g_quompiledFunctionTable[0] = ps2_start; // 0x200\n"), std::string::npos);
}

} // namespace
} // namespace quomp
