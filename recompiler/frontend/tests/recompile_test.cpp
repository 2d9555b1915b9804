// The recompile pass on a guest with one function per decision: stubs by name and by binding,
// skips, initializers by name and by table, patches, MMIO marks, truncated and failed decodes.
#include "elf_test_support.h"

#include "quompiler.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <unistd.h>

using namespace quomp;
using namespace elftest;

namespace {

// Addresses in elf/recompile_guest.S (linked at 0x100000).
constexpr uint32_t kStart = 0x100000, kInitTarget = 0x100024, kBoundUnknown = 0x10002c, kPatched = 0x100034,
                   kOrphan = 0x10004c, kTextEnd = 0x100060, kBss = 0x110070, kNobitsFn = 0x1100b0,
                   kSinitNobits = 0x1100b8;

// Owns the Quompiler beside the results of its passes. function() and decoded() return references
// into that object, so they hold only while the Run lives, while events() hands out copies.
struct Run {
    std::unique_ptr<Quompiler> quompiler;
    bool initialized = false;
    // Stays false when the pass was not asked for or initialize() failed, so read it only after
    // checking initialized.
    bool recompiled = false;

    const Function& function(const std::string& name) const {
        const auto& all = quompiler->getFunctions();
        auto it = std::find_if(all.begin(), all.end(), [&](const Function& f) { return f.name == name; });
        // A missing name throws with the name in the text instead of dereferencing end().
        if (it == all.end()) throw std::runtime_error("no function " + name);
        return *it;
    }
    // The map is keyed by start address; at() throws for a function that was never decoded.
    const std::vector<Instruction>& decoded(uint32_t start) const { return quompiler->getDecodedFunctions().at(start); }
    // Keeps the order in which the events were recorded, which lets the tests compare by index.
    std::vector<DiagnosticEvent> events(const std::string& category) const {
        std::vector<DiagnosticEvent> out;
        for (const auto& e : quompiler->getDiagnostics().events())
            if (e.category == category) out.push_back(e);
        return out;
    }
};

// Writes a config for the shared guest, then runs the passes. `general` lands inside the [general]
// table, so it must come before `tail`, which opens tables of its own; a key placed after such a
// header would belong to that table. The Run comes back even when a pass fails, leaving the
// verdict to the caller.
std::unique_ptr<Run> start(const std::string& name, const std::string& general, const std::string& tail,
                           bool runRecompile = true) {
    const auto dir = scratchDir(name);
    const std::string config = (dir / "config.toml").string();
    writeText(config, "[general]\ninput = \"" + fixture("elf_recompile.elf") + "\"\noutput = \"" +
                          (dir / "out").string() + "\"\n" + general + "\n" + tail);
    auto run = std::make_unique<Run>();
    run->quompiler = std::make_unique<Quompiler>(config);
    run->initialized = run->quompiler->initialize();
    if (run->initialized && runRecompile) run->recompiled = run->quompiler->recompile();
    return run;
}

// Compares all three flags, so a function that carries a second decision fails as well as one that
// lacks the expected one.
bool flags(const Function& f, bool recompiled, bool stub, bool skipped) {
    return f.isRecompiled == recompiled && f.isStub == stub && f.isSkipped == skipped;
}

// Four patches on consecutive words from kPatched: one for a SYSCALL, one with letters after its
// number, one for a CACHE word and one with no number at all. The MMIO entry shares the last
// address, which shows that a rejected patch does not cost the word its mark.
const char* kPatches = R"(
[patches]
instructions = [
  { address = "0x100034", value = "0x0000000d" },
  { address = "0x100038", value = "0x00000000zz" },
  { address = "0x10003c", value = "0x00000000" },
  { address = "0x100040", value = "nonsense" },
]

[mmio]
"0x100040" = "0x10003000"
)";

} // namespace

TEST(Recompile, EveryFunctionGetsOneDecision) {
    // Stub entries bind a handler name to an address: 0x10004c is the table target without a
    // function, 0x100024 and 0x10002c get names with no runtime handler, and 0x1100b8 is the
    // initializer without bytes. The skip list mixes names with an address.
    auto run = start("decisions",
                     "patch_syscalls = false\npatch_cache = false\n"
                     "stubs = [\"memset@0x10004c\", \"also_unknown@0x100024\", \"not_a_handler@0x10002c\", "
                     "\"memset@0x1100b8\"]\n"
                     "skip = [\"skip_me\", \"_GLOBAL__sub_I_setup\", \"0x10002c\"]",
                     kPatches);
    ASSERT_TRUE(run->initialized);
    EXPECT_TRUE(run->recompiled);

    EXPECT_TRUE(flags(run->function("_start"), true, false, false));
    EXPECT_TRUE(flags(run->function("memcpy"), false, true, false)); // named like a runtime stub
    EXPECT_TRUE(flags(run->function("skip_me"), false, false, true));
    EXPECT_TRUE(flags(run->function("_GLOBAL__sub_I_setup"), true, false, false)); // skip ignored
    EXPECT_TRUE(flags(run->function("init_target"), true, false, false));  // unknown handler: decoded
    EXPECT_TRUE(flags(run->function("bound_unknown"), false, false, true)); // unknown handler, then skipped
    EXPECT_TRUE(flags(run->function("patched"), true, false, false));
    EXPECT_TRUE(flags(run->function("nobits_fn"), false, false, true));     // no bytes to decode
    EXPECT_TRUE(flags(run->function("__sinit_nobits"), false, true, false)); // bound to a runtime handler
    // The initializer table points at kOrphan, where no function was discovered, so the pass makes
    // an entry named after the bound handler and one word long: 0x10004c to 0x100050.
    const Function& manual = run->function("manual_initializer_memset");
    EXPECT_EQ(manual.start, kOrphan);
    EXPECT_EQ(manual.end, kOrphan + 4);
    EXPECT_TRUE(flags(manual, false, true, false));
    // Also covers functions not named above: the three flags must add up to exactly one.
    for (const Function& f : run->quompiler->getFunctions())
        EXPECT_EQ(int(f.isRecompiled) + int(f.isStub) + int(f.isSkipped), 1) << f.name;

    const auto c = run->quompiler->getDiagnostics().counters();
    // The sum of the next three counters, 4 + 3 + 3, with the synthesized entry included.
    EXPECT_EQ(c.functionsProcessed, 10u);
    EXPECT_EQ(c.recompiled, 4u);
    EXPECT_EQ(c.stubs, 3u);
    EXPECT_EQ(c.skipped, 3u);
    // Only nobits_fn counts. __sinit_nobits has no bytes either, but its handler makes it a stub,
    // so it needs no decoding.
    EXPECT_EQ(c.decodeFailures, 1u);
    EXPECT_EQ(c.criticalGuestFallbacks, 2u); // the ignored skip and the handler-less initializer stub
    EXPECT_EQ(c.criticalGuestFallbackFailures, 0u);

    auto critical = run->events("correctness-critical");
    // Not the same pair as the counter above: the synthesized entry is reported here as Info,
    // while the fallback of init_target is reported under "stub".
    ASSERT_EQ(critical.size(), 2u);
    EXPECT_EQ(critical[0].message, "Synthesized initializer entry for resolved handler 'memset'");
    EXPECT_EQ(critical[0].severity, DiagnosticSeverity::Info);
    EXPECT_EQ(critical[1].message, "Initializer skip ignored; recompiling the original guest function");
    EXPECT_EQ(critical[1].functionName, "_GLOBAL__sub_I_setup");
    EXPECT_EQ(critical[1].severity, DiagnosticSeverity::Warning);

    // bound_unknown is listed although it ends up skipped: the missing handler is reported whether
    // or not a skip follows.
    auto stub = run->events("stub");
    ASSERT_EQ(stub.size(), 2u);
    EXPECT_EQ(stub[0].functionName, "init_target");
    EXPECT_EQ(stub[0].address, kInitTarget);
    EXPECT_TRUE(stub[0].hasAddress);
    EXPECT_EQ(stub[0].message, "Configured stub has no runtime handler; recompiling the original guest function");
    EXPECT_EQ(stub[1].functionName, "bound_unknown");
    EXPECT_EQ(stub[1].address, kBoundUnknown);

    // The last line starts with a colon because the closing summary belongs to no function.
    // readWord prints its address in decimal, 1114288 for 0x1100b0, hence to_string beside the
    // hexadecimal texts.
    std::vector<std::string> decode;
    for (const auto& e : run->events("decode")) decode.push_back(e.functionName + ": " + e.message);
    EXPECT_EQ(decode, (std::vector<std::string>{
                          "nobits_fn: Error decoding instruction: Invalid address for readWord: " +
                              std::to_string(kNobitsFn) + " (truncating decode)",
                          "nobits_fn: No decodable instructions found at 0x1100b0",
                          "nobits_fn: Skipping function due decode failure",
                          ": Recompile completed with 1 function(s) skipped due decode issues.",
                      }));
}

TEST(Recompile, PatchesApplyOnlyWhereAllowedAndMmioMarksStay) {
    auto run = start("patches", "patch_syscalls = false\npatch_cache = false", kPatches);
    ASSERT_TRUE(run->initialized);
    const auto& words = run->decoded(kPatched);
    // The function runs from 0x100034 up to kOrphan at 0x10004c: 24 bytes, six words.
    ASSERT_EQ(words.size(), 6u);
    EXPECT_EQ(words[0].raw, 0x0000000Cu); // SYSCALL: patch_syscalls is off
    EXPECT_EQ(words[1].raw, 0x00000000u); // COP0: patched, the letters after the number ignored
    EXPECT_EQ(words[2].raw, 0xBC980000u); // CACHE: patch_cache is off
    EXPECT_EQ(words[3].raw, 0x00851021u); // no number in the patch: the original word
    for (size_t i = 0; i < words.size(); ++i) {
        EXPECT_EQ(words[i].address, kPatched + 4 * i);
        EXPECT_FALSE(words[i].disassembly.empty());
        // The mark sits at 0x100040, and (0x100040 - 0x100034) / 4 = 3. That word is an ADDU, so
        // the mark follows the address and not the kind of instruction.
        EXPECT_EQ(words[i].isMmio, i == 3);
    }
    EXPECT_EQ(words[3].mmioAddress, 0x10003000u);
    auto patch = run->events("patch");
    // One event for the applied patch and one for the invalid value; the patches held back by the
    // switches leave no event here.
    ASSERT_EQ(patch.size(), 2u);
    EXPECT_EQ(patch[0].severity, DiagnosticSeverity::Info);
    EXPECT_EQ(patch[0].message, "Applied patch at 0x100038");
    EXPECT_EQ(patch[1].severity, DiagnosticSeverity::Warning);
    EXPECT_EQ(patch[1].address, 0x100040u);
    EXPECT_EQ(patch[1].functionName, "patched");
    // Only the two ends of the message are compared, so the reason between them may vary.
    EXPECT_TRUE(patch[1].message.starts_with("Invalid patch value at 0x100040 (nonsense): ")) << patch[1].message;
    EXPECT_TRUE(patch[1].message.ends_with(". Using original instruction.")) << patch[1].message;

    // With the switches on, SYSCALL and CACHE words take their patches; low-memory mode drops the text.
    auto on = start("patches_on", "patch_syscalls = true\nlow_memory_mode = true", kPatches);
    ASSERT_TRUE(on->initialized);
    const auto& patched = on->decoded(kPatched);
    ASSERT_EQ(patched.size(), 6u);
    EXPECT_EQ(patched[0].raw, 0x0000000Du);
    // This config does not mention patch_cache, so the CACHE patch also shows that the switch is
    // on by default.
    EXPECT_EQ(patched[2].raw, 0x00000000u);
    for (const auto& w : patched) EXPECT_TRUE(w.disassembly.empty());
    // One event per patch entry: three applied and the one without a number.
    EXPECT_EQ(on->events("patch").size(), 4u);
}

TEST(Recompile, InitializerProblemsFailThePass) {
    // The orphan table target is bound to a name neither runtime table holds, and the
    // initializer in code without bytes cannot be decoded.
    auto run = start("initializer_fail", "stubs = [\"not_runtime@0x10004c\"]", "");
    // A binding to an unknown handler does not stop initialize(); the problem surfaces in
    // recompile().
    ASSERT_TRUE(run->initialized);
    EXPECT_FALSE(run->recompiled);
    auto critical = run->events("correctness-critical");
    // Both problems are reported, so the pass carries on after the first error.
    ASSERT_EQ(critical.size(), 2u);
    EXPECT_EQ(critical[0].severity, DiagnosticSeverity::Error);
    // The target has no function to name, so the event names the tables instead.
    EXPECT_EQ(critical[0].functionName, ".ctors/.init_array");
    EXPECT_EQ(critical[0].address, kOrphan);
    EXPECT_EQ(critical[0].message, "Initializer table target has no discovered guest function or manual handler");
    EXPECT_EQ(critical[1].severity, DiagnosticSeverity::Error);
    EXPECT_EQ(critical[1].functionName, "__sinit_nobits");
    EXPECT_EQ(critical[1].address, kSinitNobits);
    EXPECT_EQ(critical[1].message, "Initializer could not be recompiled and has no resolved manual handler");
    const auto c = run->quompiler->getDiagnostics().counters();
    EXPECT_EQ(c.criticalGuestFallbackFailures, 2u);
    // nobits_fn and __sinit_nobits, which has no handler to save it from decoding here.
    EXPECT_EQ(c.decodeFailures, 2u);
    EXPECT_TRUE(flags(run->function("__sinit_nobits"), false, false, true));
    EXPECT_EQ(c.functionsProcessed, 9u); // no initializer entry was synthesized
}

TEST(Recompile, DecodingStopsWhereTheBytesEnd) {
    // The pass is left out, so the decoded map and the "decode" events hold only what the direct
    // calls below produce.
    auto run = start("decode_truncate", "", "", false);
    ASSERT_TRUE(run->initialized);
    Quompiler& q = *run->quompiler;

    // Asks for six words where two remain, at 0x100058 and 0x10005c. A partial decode still
    // succeeds, and end is pulled back to the last byte available.
    Function pastEnd{"past_end", kTextEnd - 8, kTextEnd + 16};
    ASSERT_TRUE(q.decodeFunction(pastEnd));
    EXPECT_EQ(pastEnd.end, kTextEnd);
    EXPECT_EQ(q.getDecodedFunctions().at(kTextEnd - 8).size(), 2u);

    Function whole{"whole", kStart, kStart + 12};
    ASSERT_TRUE(q.decodeFunction(whole));
    EXPECT_EQ(whole.end, kStart + 12);
    const auto& words = q.getDecodedFunctions().at(kStart);
    // Decoding goes by the range and not by control flow: the word after jr $ra is kept too.
    ASSERT_EQ(words.size(), 3u);
    EXPECT_EQ(words[1].raw, 0x03E00008u); // jr $ra
    EXPECT_TRUE(words[1].isReturn);

    // With nothing decoded the call fails and leaves end as it was, unlike the truncated case.
    Function outside{"outside", 0x200000, 0x200010};
    EXPECT_FALSE(q.decodeFunction(outside));
    EXPECT_EQ(outside.end, 0x200010u);
    // The address lies in the guest but has no bytes behind it, so the read itself fails, with a
    // different message from an address outside.
    Function inBss{"in_bss", kBss, kBss + 16};
    EXPECT_FALSE(q.decodeFunction(inBss));
    // Two steps of 4 from 0xFFFFFFF8 wrap to 0, which is still below end; the decode has to stop
    // at the first invalid address instead of relying on that comparison.
    Function top{"top", 0xFFFFFFF8, 0xFFFFFFFF};
    EXPECT_FALSE(q.decodeFunction(top));
    // A failed decode leaves no entry, not even an empty one.
    EXPECT_EQ(q.getDecodedFunctions().count(0x200000), 0u);
    EXPECT_EQ(q.getDecodedFunctions().count(kBss), 0u);

    std::vector<std::string> decode;
    for (const auto& e : run->events("decode"))
        decode.push_back(e.functionName + "@" + toHexString(e.address) + ": " + e.message);
    // The truncated function gives one event, each failed one gives two, and `whole` gives none.
    EXPECT_EQ(decode, (std::vector<std::string>{
                          "past_end@0x100060: Invalid address 0x100060 (truncating decode)",
                          "outside@0x200000: Invalid address 0x200000 (truncating decode)",
                          "outside@0x200000: No decodable instructions found at 0x200000",
                          "in_bss@0x110070: Error decoding instruction: Invalid address for readWord: " +
                              std::to_string(kBss) + " (truncating decode)",
                          "in_bss@0x110070: No decodable instructions found at 0x110070",
                          "top@0xfffffff8: Invalid address 0xfffffff8 (truncating decode)",
                          "top@0xfffffff8: No decodable instructions found at 0xfffffff8",
                      }));
    EXPECT_EQ(q.getDiagnostics().counters().decodeFailures, 0u); // decodeFunction counts nothing
}

// Functions are decoded side by side; what each reports still comes in the order of the
// function list, as with one worker.
TEST(Recompile, TheReportReadsTheSameWhateverTheWorkerCount) {
    // Mixes stubs, skips and patches so that many functions have something to report. The closing
    // newline keeps the worker setting, appended below, a separate key of [general].
    const std::string general = "patch_syscalls = true\n"
                                "stubs = [\"memset@0x10004c\", \"also_unknown@0x100024\", \"not_a_handler@0x10002c\"]\n"
                                "skip = [\"skip_me\", \"_GLOBAL__sub_I_setup\"]\n";
    // Index 0 holds the run with one worker, index 1 the run with eight.
    std::vector<std::string> reports[2];
    for (int workers : {1, 8}) {
        // One folder for both runs, so that the reports name the same file; one per process, as
        // the sanitizer's run of this case may go at the same time.
        auto run = start("workers_" + std::to_string(::getpid()),
                         general + "output_worker_threads = " + std::to_string(workers), kPatches);
        ASSERT_TRUE(run->initialized);
        for (const auto& e : run->quompiler->getDiagnostics().events())
            reports[workers > 1].push_back(std::string(severityName(e.severity)) + " " + e.category + " " +
                                           e.functionName + "@" + toHexString(e.address) + ": " + e.message);
    }
    // Keeps the comparison meaningful: two empty or nearly empty reports would match as well.
    EXPECT_GT(reports[0].size(), 8u);
    EXPECT_EQ(reports[1], reports[0]);
}
