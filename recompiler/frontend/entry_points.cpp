// The last step of recompile: every address where guest control may arrive without a call to a
// function start becomes either a resumable entry point of the function holding it or, outside
// every function, a standalone "entry_" function of its own.
#include "entry_points.h"

#include "codegen/code_generator.h"
#include "codegen/output_writer.h"
#include "codegen/owner_index.h"
#include "quompiler.h"
#include "runtime_names.h"
#include "side_by_side.h"

#include <fmt/format.h>

#include <algorithm>
#include <memory>

namespace quomp {

namespace {

bool isEligibleOwner(const Function& f) { return f.isRecompiled && !f.isStub && !f.isSkipped; }

} // namespace

void Quompiler::discoverAdditionalEntryPoints() {
    resumeEntryPoints.clear();
    if (!codeGenerator) return;

    std::unordered_set<uint32_t> candidates(configuredEntryAddresses.begin(), configuredEntryAddresses.end());
    for (uint32_t address : stubFunctionAddresses) {
        auto binding = stubHandlerBindings.find(address);
        if (binding == stubHandlerBindings.end() || runtimeCallKind(binding->second) == 0) candidates.insert(address);
    }

    assignEntriesToOwners(functions, decodedFunctions, candidates, resumeEntryPoints);

    std::unordered_set<uint32_t> known;
    for (const Function& f : functions) known.insert(f.start);
    for (const auto& [owner, list] : resumeEntryPoints) known.insert(list.begin(), list.end());
    std::unordered_set<uint32_t> seeds;
    for (uint32_t x : candidates)
        if (!known.count(x)) seeds.insert(x);

    if (!seeds.empty()) {
        const size_t n = synthesizeEntryFunctions(
            functions, sections, [this](Function& f) { return decodeFunction(f); }, seeds);
        if (n > 0) {
            diagnostics.addAdditionalEntryPoints(n);
            diagnostics.progress(fmt::format("synthesized {} standalone configured guest entry point(s)", n));
        }
    }

    // Standalone entry functions are analysed and own targets like every other function:
    // control that leaves one of them through a checkpoint or an unwound call, or that jumps
    // into one from elsewhere, arrives through the function table.
    // The function list no longer changes here, so one owner index serves every analysis. The
    // functions are analysed side by side, each reporting apart; the reports are then taken in
    // list order, as if the functions had been analysed one after another.
    const OwnerIndex owners(functions);
    struct Analysed {
        const Function* function = nullptr;
        const std::vector<Instruction>* instructions = nullptr;
        FunctionAnalysis analysis;
        Diagnostics report;
    };
    std::vector<std::unique_ptr<Analysed>> analysed;
    for (const Function& f : functions) {
        if (!isEligibleOwner(f)) continue;
        auto decoded = decodedFunctions.find(f.start);
        if (decoded == decodedFunctions.end()) continue;
        analysed.push_back(std::make_unique<Analysed>());
        analysed.back()->function = &f;
        analysed.back()->instructions = &decoded->second;
    }
    forEachSideBySide(analysed.size(), outputWorkerCount(config), [&] {
        return [&, generator = *codeGenerator](size_t i) mutable {
            Analysed& item = *analysed[i];
            generator.setDiagnostics(&item.report);
            item.analysis = generator.analyzeFunction(*item.function, *item.instructions, owners);
        };
    });
    for (const std::unique_ptr<Analysed>& item : analysed) {
        diagnostics.append(item->report);
        const Function& f = *item->function;
        const FunctionAnalysis& analysis = item->analysis;
        std::vector<uint32_t>& own = resumeEntryPoints[f.start];
        own.insert(own.end(), analysis.entryPoints.begin(), analysis.entryPoints.end());
        own.insert(own.end(), analysis.fallbackEntryPoints.begin(), analysis.fallbackEntryPoints.end());
        for (uint32_t target : analysis.externalEntryTargets) {
            const Function* owner = findEntryOwner(functions, decodedFunctions, target);
            if (owner && owner->start != target) resumeEntryPoints[owner->start].push_back(target);
        }
    }

    uint64_t total = 0;
    for (auto it = resumeEntryPoints.begin(); it != resumeEntryPoints.end();) {
        std::vector<uint32_t>& list = it->second;
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
        if (list.empty()) {
            it = resumeEntryPoints.erase(it);
            continue;
        }
        total += list.size();
        ++it;
    }

    codeGenerator->setResumeEntryPoints(resumeEntryPoints);
    if (total > 0) {
        diagnostics.addAdditionalEntryPoints(total);
        diagnostics.progress(fmt::format("collected {} resumable entry point(s) across {} owner function(s)", total,
                                         resumeEntryPoints.size()));
    }
}

} // namespace quomp
