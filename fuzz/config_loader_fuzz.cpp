// The TOML configuration loader on arbitrary files: it either returns a whole record or reports
// one "config" error and throws; nothing else may happen.
#include "config_loader.h"
#include "diagnostics.h"
#include "fuzz_input.h"

#include <algorithm>
#include <exception>
#include <thread>

// An exception not derived from std::exception is not caught here and ends the run as a finding.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using fuzzing::require;
    fuzzing::InputFile file(data, size);
    // Declared outside the try block so that the handler can still read the events.
    quomp::Diagnostics diagnostics;
    quomp::ConfigLoader loader(file.path());
    loader.setDiagnostics(&diagnostics);
    try {
        const quomp::RecompilerConfig config = loader.loadConfig();
        // hardware_concurrency may return 0, and then only a count of 0 passes.
        require(config.outputWorkerThreads <= 2 * std::thread::hardware_concurrency(), "worker count not clamped");
        // Looks for a neighbouring pair that does not ascend, which covers wrong order and
        // duplicates alike: 3, 5, 5 is caught at the second 5.
        require(std::adjacent_find(config.entryPoints.begin(), config.entryPoints.end(),
                                   [](const auto& a, const auto& b) { return !(a < b); }) == config.entryPoints.end(),
                "entry points not sorted and unique");
        for (const quomp::JumpTable& table : config.jumpTables)
            require(table.address != 0 && !table.entries.empty(), "an empty or unplaced jump table was kept");
    } catch (const std::exception&) {
        const auto events = diagnostics.events();
        // One matching event is enough; others may stand beside it.
        require(std::any_of(events.begin(), events.end(),
                            [](const quomp::DiagnosticEvent& e) {
                                return e.severity == quomp::DiagnosticSeverity::Error && e.category == "config";
                            }),
                "a failed load reported no config error");
    }
    return 0;
}
