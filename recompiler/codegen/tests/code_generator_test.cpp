// The generator's own state: names by address, setters and what a copy shares.

#include "codegen/code_generator.h"
#include "frontend/diagnostics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quomp {
namespace {

Symbol symbol(std::string name, uint32_t address, bool isFunction) {
    Symbol s;
    s.name = std::move(name);
    s.address = address;
    s.isFunction = isFunction;
    return s;
}

TEST(CodeGenerator, FunctionNameLookupOrder) {
    const std::vector<Symbol> symbols = {symbol("_start", 0x1000, true), symbol("shadowed", 0x1000, true),
                                         symbol("data_word", 0x2000, false), symbol("main", 0x3000, true),
                                         symbol("named_too", 0x4000, true)};
    CodeGenerator generator(symbols, nullptr);
    // Symbols: the first at an address wins, and only function symbols count, sanitised the
    // generator's way.
    EXPECT_EQ(generator.getFunctionName(0x1000), "ps2_start");
    EXPECT_EQ(generator.getFunctionName(0x2000), "");
    EXPECT_EQ(generator.getFunctionName(0x3000), "ps2_main");
    EXPECT_EQ(generator.getFunctionName(0x5000), "");
    // Emitted names win over symbols, even an empty one.
    generator.setFunctionNames({{0x1000, "emitted_start"}, {0x4000, ""}});
    EXPECT_EQ(generator.getFunctionName(0x1000), "emitted_start");
    EXPECT_EQ(generator.getFunctionName(0x4000), "");
    EXPECT_EQ(generator.getFunctionName(0x3000), "ps2_main");
}

TEST(CodeGenerator, SettersNormaliseTheirLists) {
    CodeGenerator generator({}, nullptr);
    JumpTable a;
    a.address = 0x8000;
    a.entries = {{0, 0x30}, {1, 0x10}, {2, 0x30}};
    JumpTable b;
    b.address = 0x8000;
    b.entries = {{0, 0x20}};
    generator.setJumpTables({a, b});
    EXPECT_EQ(generator.getJumpTables().at(0x8000), (std::vector<uint32_t>{0x10, 0x20, 0x30}));
    generator.setResumeEntryPoints({{0x100, {0x10C, 0x104, 0x10C}}});
    EXPECT_EQ(generator.getResumeEntryPoints().at(0x100), (std::vector<uint32_t>{0x104, 0x10C}));
    RuntimeInfo info;
    info.valid = true;
    info.entryPoint = 0x100;
    info.gp = 0x7000;
    info.entryFunctionName = "entry";
    generator.setRuntimeInfo(info);
    EXPECT_EQ(generator.getRuntimeInfo().entryFunctionName, "entry");
    EXPECT_EQ(generator.getRuntimeInfo().gp, 0x7000u);
}

TEST(CodeGenerator, CopiesShareOnlySectionsAndDiagnostics) {
    std::vector<Section> sections(2);
    Diagnostics diagnostics;
    CodeGenerator original({}, &sections);
    original.setDiagnostics(&diagnostics);
    original.setFunctionNames({{0x100, "before"}});

    CodeGenerator copy(original);
    copy.setFunctionNames({{0x100, "after"}});
    EXPECT_EQ(original.getFunctionName(0x100), "before");
    EXPECT_EQ(copy.getFunctionName(0x100), "after");
    EXPECT_EQ(copy.getSections(), &sections);
    EXPECT_EQ(copy.getDiagnostics(), &diagnostics);
}

// Each output worker copies the generator: the copy must see the same tables without copying
// them, and a setter on either side must leave the other one as it was.
TEST(CodeGenerator, CopiesShareTablesUntilASetterReplacesThem) {
    CodeGenerator original({symbol("main", 0x3000, true)}, nullptr);
    original.setResumeEntryPoints({{0x100, {0x104}}});
    JumpTable table;
    table.address = 0x8000;
    table.entries = {{0, 0x10}};
    original.setJumpTables({table});

    CodeGenerator copy(original);
    EXPECT_EQ(&copy.getResumeEntryPoints(), &original.getResumeEntryPoints());
    EXPECT_EQ(&copy.getJumpTables(), &original.getJumpTables());
    EXPECT_EQ(copy.getFunctionName(0x3000), "ps2_main");

    original.setResumeEntryPoints({{0x200, {0x208}}});
    EXPECT_EQ(copy.getResumeEntryPoints(), (std::unordered_map<uint32_t, std::vector<uint32_t>>{{0x100, {0x104}}}));
    copy.setJumpTables({});
    EXPECT_TRUE(copy.getJumpTables().empty());
    EXPECT_EQ(original.getJumpTables().at(0x8000), (std::vector<uint32_t>{0x10}));
    EXPECT_EQ(original.getResumeEntryPoints().count(0x200), 1u);
}

} // namespace
} // namespace quomp
