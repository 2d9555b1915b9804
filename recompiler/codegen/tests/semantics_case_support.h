#pragma once

// Hand-worked cases for translated instructions: the guest words, the state before them and the
// checks on the state after, run one by one through the instruction runner. The machine is the
// test's own, holding at least `ram`, `ctx` and `runtime`; it may add helpers for its registers.

#include "instruction_runner.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace quomp::testing {

template <typename Machine>
struct SemanticsCase {
    const char* what;
    std::vector<uint32_t> words;
    std::function<void(Machine&)> setup;
    std::function<void(Machine&)> check;
};

// Translates every case's words in one build, laid out in the given output mode, then runs each
// on a fresh machine; a case whose checks fail also shows the translated text it ran.
template <typename Machine>
void runHandWorkedCases(const std::vector<SemanticsCase<Machine>>& cases,
                        bkw_test_runtime::OutputMode mode = bkw_test_runtime::OutputMode::Combined) {
    std::vector<std::vector<uint32_t>> words;
    for (const SemanticsCase<Machine>& c : cases) words.push_back(c.words);
    bkw_test_runtime::TranslatedInstructions translated(words, 0x00100000u, mode);
    ASSERT_EQ(translated.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const auto* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
        const int partsBefore = result->total_part_count();
        Machine m;
        cases[i].setup(m);
        translated.run(i, m.ram.data(), m.ctx, m.runtime);
        cases[i].check(m);
        if (result->total_part_count() != partsBefore) ADD_FAILURE() << translated.text(i);
    }
}

} // namespace quomp::testing
