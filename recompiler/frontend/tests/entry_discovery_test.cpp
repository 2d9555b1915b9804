// Entry-point discovery at the end of a real recompile over a guest with a known layout.
#include "frontend/quompiler.h"

#include <gtest/gtest.h>

#include <fstream>
#include <tuple>

using namespace quomp;

namespace {

const std::string kDir = BKW_TEST_BINARY_DIR;

std::string writeConfig(const std::string& name, const std::string& lists) {
    const std::string path = kDir + "/" + name + ".toml";
    std::ofstream(path) << "[general]\ninput = \"" << kDir << "/entry_points_guest.elf\"\noutput = \"" << kDir
                        << "/" << name << "_out\"\n"
                        << lists;
    return path;
}

using FunctionRow = std::tuple<std::string, uint32_t, uint32_t, bool>; // name, start, end, recompiled

std::vector<FunctionRow> rows(const std::vector<Function>& functions) {
    std::vector<FunctionRow> out;
    for (const Function& f : functions) out.emplace_back(f.name, f.start, f.end, f.isRecompiled);
    return out;
}

TEST(EntryDiscovery, ConfiguredAndStubAddressesBecomeResumableOrStandalone) {
    // 0x10001c lies inside worker, 0x100018 is its start, 0x100030 lies in the unnamed gap,
    // 0x110050 is data; the gap also holds a stub address without a handler (0x100038) and one
    // that the runtime serves (0x10003c).
    Quompiler q(writeConfig("entry_discovery",
                            "entry_points = [\"0x10001c\", \"0x100018\", \"0x100030\", \"0x110050\"]\n"
                            "stubs = [\"mystery_handler@0x100038\", \"memcpy@0x10003c\"]\n"));
    ASSERT_TRUE(q.initialize());
    testing::internal::CaptureStdout();
    const bool recompiled = q.recompile();
    const std::string progress = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(recompiled);

    const std::vector<FunctionRow> expectedFunctions = {
        {"_start", 0x100000, 0x100018, true},      {"worker", 0x100018, 0x10002c, true},
        {"entry_100030", 0x100030, 0x100038, true}, {"entry_100038", 0x100038, 0x100044, true},
        {"leaf", 0x100044, 0x10004c, true},
    };
    EXPECT_EQ(rows(q.getFunctions()), expectedFunctions);
    EXPECT_EQ(q.getDecodedFunctions().at(0x100030).size(), 2u);
    EXPECT_EQ(q.getDecodedFunctions().at(0x100038).size(), 3u);

    const std::unordered_map<uint32_t, std::vector<uint32_t>> expectedResume = {
        {0x100000, {0x100008, 0x100010}}, // after each call, and the backward branch target
        {0x100018, {0x10001c}},           // the configured address inside worker
        {0x100038, {0x100040}},           // a standalone function resumes after its own call
    };
    EXPECT_EQ(q.getResumeEntryPoints(), expectedResume);

    EXPECT_NE(progress.find("[recompiler] synthesized 2 standalone configured guest entry point(s)\n"),
              std::string::npos)
        << progress;
    EXPECT_NE(progress.find("[recompiler] collected 4 resumable entry point(s) across 3 owner function(s)\n"),
              std::string::npos)
        << progress;
    const Diagnostics::Counters counters = q.getDiagnostics().counters();
    EXPECT_EQ(counters.additionalEntryPoints, 6u);
    EXPECT_EQ(counters.recompiled, 3u); // standalone functions are not counted as recompiled
}

TEST(EntryDiscovery, NothingToAddLeavesTheFunctionListAlone) {
    Quompiler q(writeConfig("entry_discovery_plain", "entry_points = [\"0x100018\", \"0x110050\"]\n"));
    ASSERT_TRUE(q.initialize());
    testing::internal::CaptureStdout();
    ASSERT_TRUE(q.recompile());
    const std::string progress = testing::internal::GetCapturedStdout();
    EXPECT_EQ(q.getFunctions().size(), 3u);
    EXPECT_EQ(progress.find("synthesized"), std::string::npos);
    EXPECT_EQ(q.getResumeEntryPoints().size(), 1u); // only _start's return addresses
    EXPECT_EQ(q.getDiagnostics().counters().additionalEntryPoints, 2u);
}

} // namespace
