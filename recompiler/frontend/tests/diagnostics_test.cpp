#include "diagnostics.h"
#include "frontend_test_support.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace quomp {
namespace {

// Collects the report in a string so that spacing, blank lines and order are compared too.
std::string reportOf(Diagnostics& diagnostics) {
    std::ostringstream out;
    diagnostics.printReport(out);
    return out.str();
}

using frontendtest::CapturedStdout;

// Counter lines appear even at zero, whereas the "Events:" heading and the blank line before it
// are left out when nothing was recorded.
TEST(Diagnostics, EmptyRunPrintsTheReportWithoutEvents) {
    Diagnostics diagnostics;
    EXPECT_EQ(reportOf(diagnostics), "\n"
                                     "========== Quomp report ==========\n"
                                     "Functions discovered: 0\n"
                                     "Symbols: 0, sections: 0, relocations: 0\n"
                                     "Functions processed: 0, recompiled: 0, stubs: 0, skipped: 0, decode failures: 0\n"
                                     "Additional entrypoints: 0\n"
                                     "Generated functions: 0\n"
                                     "Indirect fallback promotions: 0 (0 fallback entries)\n"
                                     "Unhandled instructions: 0\n"
                                     "Correctness-critical guest fallbacks: 0, failures: 0\n"
                                     "Warnings: 0, errors: 0\n"
                                     "======================================\n");
}

// Warnings come to 4: three unresolved jumps and the patch warning. Errors come to 3: the elf and
// output errors and the unhandled instruction. The info event and the one with an unknown severity
// count as neither. Promotions count calls, so the call with no entries is included, while
// fallback entries add up the last arguments: 1 + 2 + 0 = 3.
TEST(Diagnostics, ReportListsEveryCounterAndEvent) {
    Diagnostics diagnostics;
    diagnostics.setInputCounts(12, 34, 5, 6);
    diagnostics.setInputCounts(7, 8, 9, 10); // sets, does not add
    for (int i = 0; i < 3; ++i) diagnostics.countProcessed();
    diagnostics.countRecompiled();
    diagnostics.countRecompiled();
    diagnostics.countStub();
    diagnostics.countSkipped();
    diagnostics.countSkipped();
    diagnostics.countSkipped();
    diagnostics.countDecodeFailure();
    diagnostics.addAdditionalEntryPoints(4);
    diagnostics.addAdditionalEntryPoints(1);
    diagnostics.addGeneratedFunctions(11);
    diagnostics.countCriticalGuestFallback();
    diagnostics.countCriticalGuestFallbackFailure();
    diagnostics.countCriticalGuestFallbackFailure();

    diagnostics.info("config", "Parsing toml file: a.toml");
    diagnostics.error("elf", "No functions found in ELF file.");
    // The first address in the list also becomes the address of the event, here 0x100.
    diagnostics.reportUnresolvedIndirectJump("sub_100", {0x100, 0x120}, 1);
    diagnostics.reportUnresolvedIndirectJump("sub_200", {0x200}, 2);
    // With an empty list there is no address to take, so the addr part is missing and the message
    // reads "at;".
    diagnostics.reportUnresolvedIndirectJump("sub_300", {}, 0);
    diagnostics.reportUnhandledInstruction("main", 0x80, 12, "pextlw $a0, $a1, $a2");
    // Whether an address is printed depends on hasAddress and not on its value: this zero appears
    // as addr=0x0, while the zero passed with false to addEvent() below does not.
    diagnostics.warning("patch", "main", 0, "address zero still prints");
    diagnostics.error("output", "", 0x44, "no function part");
    // 7 matches no named severity, so the report has to label it "unknown" and still print the
    // event.
    diagnostics.addEvent(static_cast<DiagnosticSeverity>(7), "odd", "neither", "f", 0, false);

    EXPECT_EQ(reportOf(diagnostics),
              "\n"
              "========== Quomp report ==========\n"
              "Functions discovered: 7\n"
              "Symbols: 8, sections: 9, relocations: 10\n"
              "Functions processed: 3, recompiled: 2, stubs: 1, skipped: 3, decode failures: 1\n"
              "Additional entrypoints: 5\n"
              "Generated functions: 11\n"
              "Indirect fallback promotions: 3 (3 fallback entries)\n"
              "Unhandled instructions: 1\n"
              "Correctness-critical guest fallbacks: 1, failures: 2\n"
              "Warnings: 4, errors: 3\n"
              "\n"
              "Events:\n"
              "  [info] config - Parsing toml file: a.toml\n"
              "  [error] elf - No functions found in ELF file.\n"
              "  [warning] control-flow function=sub_100 addr=0x100 - unresolved JR/JALR at 0x100 0x120; promoted 1 "
              "fallback entry\n"
              "  [warning] control-flow function=sub_200 addr=0x200 - unresolved JR/JALR at 0x200; promoted 2 "
              "fallback entries\n"
              "  [warning] control-flow function=sub_300 - unresolved JR/JALR at; promoted 0 fallback entries\n"
              "  [error] unhandled-instruction function=main addr=0x80 - pextlw $a0, $a1, $a2 raw=0xc\n"
              "  [warning] patch function=main addr=0x0 - address zero still prints\n"
              "  [error] output addr=0x44 - no function part\n"
              "  [unknown] odd function=f - neither\n"
              "======================================\n");

    Diagnostics::Counters counts = diagnostics.counters();
    EXPECT_EQ(counts.indirectFallbackPromotions, 3u);
    EXPECT_EQ(counts.fallbackEntries, 3u);
    std::vector<DiagnosticEvent> events = diagnostics.events();
    ASSERT_EQ(events.size(), 9u);
    // Index 4 is the sub_300 event, since events keep the order in which they were reported.
    // Printing the report has not cleared them.
    EXPECT_FALSE(events[4].hasAddress);
    EXPECT_EQ(events[4].address, 0u);
}

// Work reported apart and then taken in: every count adds up, and the events follow in order.
TEST(Diagnostics, AppendedReportsReadAsOne) {
    auto firstHalf = [](Diagnostics& d) {
        d.setInputCounts(7, 8, 9, 10);
        d.countProcessed();
        d.countRecompiled();
        d.info("config", "Parsing toml file: a.toml");
        d.reportUnresolvedIndirectJump("sub_100", {0x100}, 2);
    };
    auto secondHalf = [](Diagnostics& d) {
        d.countProcessed();
        d.countStub();
        d.countSkipped();
        d.countDecodeFailure();
        d.addAdditionalEntryPoints(4);
        d.addGeneratedFunctions(11);
        d.countCriticalGuestFallback();
        d.countCriticalGuestFallbackFailure();
        d.reportUnresolvedIndirectJump("sub_200", {0x200, 0x210}, 3);
        d.reportUnhandledInstruction("main", 0x80, 12, "pextlw $a0, $a1, $a2");
        d.warning("decode", "main", 0x84, "one more");
    };
    Diagnostics whole;
    firstHalf(whole);
    secondHalf(whole);
    Diagnostics first, second;
    firstHalf(first);
    secondHalf(second);
    first.append(second);
    EXPECT_EQ(reportOf(first), reportOf(whole));
    Diagnostics empty;
    empty.append(whole);
    EXPECT_EQ(reportOf(empty), reportOf(whole));
}

// Digits are lower case, and zero still prints one digit.
TEST(Diagnostics, HexTextHasNoLeadingZeros) {
    EXPECT_EQ(toHexString(0), "0x0");
    EXPECT_EQ(toHexString(0xAB), "0xab");
    EXPECT_EQ(toHexString(0x00100000), "0x100000");
    EXPECT_EQ(toHexString(0xFFFFFFFF), "0xffffffff");
    EXPECT_STREQ(severityName(static_cast<DiagnosticSeverity>(3)), "unknown");
}

TEST(Diagnostics, ProgressWritesOneLineAndStoresNothing) {
    Diagnostics diagnostics;
    CapturedStdout captured;
    diagnostics.progress("parsing config");
    EXPECT_EQ(captured.text(), "[recompiler] parsing config\n");
    EXPECT_TRUE(diagnostics.events().empty());
}

// Output workers report while the main thread writes progress lines: no counter update may be
// lost, no event torn and no progress line interleaved with another.
TEST(DiagnosticsThreads, ConcurrentReportsLoseNothing) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 1000;
    Diagnostics diagnostics;
    std::string output;
    {
        // Standard output is captured before the first thread starts, so no progress line can slip
        // past.
        CapturedStdout captured;
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            // The loop variable is captured by value because it changes while the threads run. The
            // shared Diagnostics is captured by reference and outlives them through the joins
            // below.
            threads.emplace_back([&diagnostics, t] {
                const std::string name = "worker" + std::to_string(t);
                for (int i = 0; i < kRounds; ++i) {
                    diagnostics.countRecompiled();
                    diagnostics.addGeneratedFunctions(2);
                    // The address equals the round number, so each message can later be checked
                    // against the address in its own event.
                    diagnostics.reportUnresolvedIndirectJump(name, {static_cast<uint32_t>(i)}, 1);
                    if (i % 10 == 0) diagnostics.reportUnhandledInstruction(name, i, i, "op");
                    // The long tail makes a line that was split or mixed with another easy to
                    // detect.
                    diagnostics.progress(name + " line " + std::to_string(i) + " " + std::string(40, 'x'));
                }
            });
        }
        // Output and counters are read after the joins, when no thread is still writing.
        for (std::thread& thread : threads) thread.join();
        output = captured.text();
    }

    Diagnostics::Counters counts = diagnostics.counters();
    // With 8 threads of 1000 rounds the totals are 8000 recompiled, 16000 generated and 800
    // unhandled, as every tenth round reports one. The braces accept the int products because they
    // are constants known to fit.
    EXPECT_EQ(counts.recompiled, uint64_t{kThreads * kRounds});
    EXPECT_EQ(counts.generatedFunctions, uint64_t{2 * kThreads * kRounds});
    EXPECT_EQ(counts.indirectFallbackPromotions, uint64_t{kThreads * kRounds});
    EXPECT_EQ(counts.fallbackEntries, uint64_t{kThreads * kRounds});
    EXPECT_EQ(counts.unhandledInstructions, uint64_t{kThreads * kRounds / 10});

    std::vector<DiagnosticEvent> events = diagnostics.events();
    ASSERT_EQ(events.size(), size_t{kThreads * kRounds + kThreads * kRounds / 10});
    for (const DiagnosticEvent& event : events) {
        if (event.category == "control-flow") {
            // Rebuilds the message from the event's own address; parts of two different reports
            // joined in one event would not match.
            ASSERT_EQ(event.message, "unresolved JR/JALR at " + toHexString(event.address) + "; promoted 1 fallback entry");
        } else {
            ASSERT_EQ(event.category, "unhandled-instruction");
            ASSERT_EQ(event.message, "op raw=" + toHexString(event.address));
        }
    }

    std::istringstream lines(output);
    std::string line;
    // Holds the round number expected next from each worker. Lines of different workers may
    // alternate freely.
    std::vector<int> next(kThreads, 0);
    size_t count = 0;
    while (std::getline(lines, line)) {
        int t = -1, i = -1;
        char tail[64] = {};
        // %63s leaves room for the terminator in tail, and a result of 3 means that both numbers
        // and the tail were read.
        ASSERT_EQ(std::sscanf(line.c_str(), "[recompiler] worker%d line %d %63s", &t, &i, tail), 3) << line;
        // Has to come before next[t] is used, since a garbled line could yield an index outside
        // the vector.
        ASSERT_TRUE(t >= 0 && t < kThreads) << line;
        ASSERT_EQ(i, next[t]) << "lines of one thread arrive whole and in order: " << line;
        ASSERT_EQ(std::string(tail), std::string(40, 'x')) << line;
        // sscanf ignores whatever follows the tail, so the full line is rebuilt to catch extra
        // characters.
        ASSERT_EQ(line, "[recompiler] worker" + std::to_string(t) + " line " + std::to_string(i) + " " + tail);
        ++next[t];
        ++count;
    }
    // Catches lines missing from the end of a worker's run, which the order check cannot notice.
    EXPECT_EQ(count, size_t{kThreads * kRounds});
}

} // namespace
} // namespace quomp
