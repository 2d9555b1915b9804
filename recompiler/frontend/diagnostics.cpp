#include "diagnostics.h"

#include <iostream>

namespace quomp {

std::string toHexString(uint32_t value) {
    static constexpr char digits[] = "0123456789abcdef";
    char buffer[8];
    int n = 0;
    // Digits come out lowest first and are read back in reverse: 0x1A0 is stored as 0, a, 1 and
    // printed as "0x1a0". Testing at the end gives zero its one digit, "0x0". Eight places suffice
    // because 32 bits make at most eight hexadecimal digits.
    do {
        buffer[n++] = digits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    std::string text = "0x";
    while (n > 0) text += buffer[--n];
    return text;
}

const char* severityName(DiagnosticSeverity severity) {
    switch (severity) {
    case DiagnosticSeverity::Info: return "info";
    case DiagnosticSeverity::Warning: return "warning";
    case DiagnosticSeverity::Error: return "error";
    }
    // Reached only by a value outside the enumeration, such as one made by a cast.
    return "unknown";
}

void Diagnostics::addEvent(DiagnosticSeverity severity, std::string category, std::string message,
                           std::string functionName, uint32_t address, bool hasAddress) {
    DiagnosticEvent event{severity, std::move(category), std::move(message), std::move(functionName), address,
                          hasAddress};
    // Events are listed in the order in which threads obtain this lock, so output from parallel
    // workers can interleave differently from run to run.
    std::lock_guard<std::mutex> lock(mutex);
    eventList.push_back(std::move(event));
}

void Diagnostics::info(std::string category, std::string message) {
    addEvent(DiagnosticSeverity::Info, std::move(category), std::move(message), {}, 0, false);
}

void Diagnostics::warning(std::string category, std::string message) {
    addEvent(DiagnosticSeverity::Warning, std::move(category), std::move(message), {}, 0, false);
}

// The message comes last here but third in addEvent. Both are strings, so a swapped pair would
// compile unnoticed. The final true marks the address as given, even when it is 0.
void Diagnostics::warning(std::string category, std::string functionName, uint32_t address, std::string message) {
    addEvent(DiagnosticSeverity::Warning, std::move(category), std::move(message), std::move(functionName), address,
             true);
}

void Diagnostics::error(std::string category, std::string message) {
    addEvent(DiagnosticSeverity::Error, std::move(category), std::move(message), {}, 0, false);
}

void Diagnostics::error(std::string category, std::string functionName, uint32_t address, std::string message) {
    addEvent(DiagnosticSeverity::Error, std::move(category), std::move(message), std::move(functionName), address,
             true);
}

void Diagnostics::progress(const std::string& message) {
    // The line is put together first and written under the lock, so progress from several threads
    // does not mix within a line.
    std::string line = "[recompiler] " + message + "\n";
    std::lock_guard<std::mutex> lock(mutex);
    std::cout << line << std::flush;
}

// The pointer to member picks which counter to raise, so one locked addition serves them all. The
// mutex is not recursive: never call this while already holding it.
void Diagnostics::bump(uint64_t Counters::*counter, uint64_t n) {
    std::lock_guard<std::mutex> lock(mutex);
    counts.*counter += n;
}

void Diagnostics::setInputCounts(uint64_t functions, uint64_t symbols, uint64_t sections, uint64_t relocations) {
    // One lock covers all four, so a snapshot sees them change together. They are assigned, not
    // added, so a second call replaces the first.
    std::lock_guard<std::mutex> lock(mutex);
    counts.functionsDiscovered = functions;
    counts.symbols = symbols;
    counts.sections = sections;
    counts.relocations = relocations;
}

void Diagnostics::countProcessed() { bump(&Counters::functionsProcessed, 1); }
void Diagnostics::countRecompiled() { bump(&Counters::recompiled, 1); }
void Diagnostics::countStub() { bump(&Counters::stubs, 1); }
void Diagnostics::countSkipped() { bump(&Counters::skipped, 1); }
void Diagnostics::countDecodeFailure() { bump(&Counters::decodeFailures, 1); }
void Diagnostics::countCriticalGuestFallback() { bump(&Counters::criticalGuestFallbacks, 1); }
void Diagnostics::countCriticalGuestFallbackFailure() { bump(&Counters::criticalGuestFallbackFailures, 1); }
void Diagnostics::addAdditionalEntryPoints(uint64_t n) { bump(&Counters::additionalEntryPoints, n); }
void Diagnostics::addGeneratedFunctions(uint64_t n) { bump(&Counters::generatedFunctions, n); }

void Diagnostics::reportUnresolvedIndirectJump(const std::string& functionName,
                                               const std::vector<uint32_t>& addresses, uint64_t n) {
    std::string message = "unresolved JR/JALR at";
    for (uint32_t address : addresses) {
        message += ' ';
        message += toHexString(address);
    }
    message += "; promoted " + std::to_string(n) + " fallback entr" + (n == 1 ? "y" : "ies");
    DiagnosticEvent event{DiagnosticSeverity::Warning, "control-flow", std::move(message), functionName,
                          addresses.empty() ? 0u : addresses.front(), !addresses.empty()};
    std::lock_guard<std::mutex> lock(mutex);
    counts.indirectFallbackPromotions += 1;
    counts.fallbackEntries += n;
    eventList.push_back(std::move(event));
}

void Diagnostics::append(const Diagnostics& other) {
    const Counters theirs = other.counters();
    std::vector<DiagnosticEvent> events = other.events();
    std::lock_guard<std::mutex> lock(mutex);
    counts += theirs;
    eventList.insert(eventList.end(), std::make_move_iterator(events.begin()), std::make_move_iterator(events.end()));
}

void Diagnostics::reportUnhandledInstruction(const std::string& functionName, uint32_t address, uint32_t raw,
                                             const std::string& text) {
    std::string rawHex = toHexString(raw);
    DiagnosticEvent event{DiagnosticSeverity::Error, "unhandled-instruction", text + " raw=" + rawHex, functionName,
                          address, true};
    std::lock_guard<std::mutex> lock(mutex);
    counts.unhandledInstructions += 1;
    eventList.push_back(std::move(event));
}

void Diagnostics::printReport(std::ostream& out) {
    // Held until the last line is written, so reporting threads wait meanwhile. The stream must
    // not call back into this object, or it would deadlock.
    std::lock_guard<std::mutex> lock(mutex);
    const Counters& c = counts;
    uint64_t warnings = 0, errors = 0;
    // Warnings and errors have no counters of their own; counting the list keeps the totals in
    // step with the events printed below.
    for (const DiagnosticEvent& event : eventList) {
        if (event.severity == DiagnosticSeverity::Warning) ++warnings;
        if (event.severity == DiagnosticSeverity::Error) ++errors;
    }
    out << "\n" << std::flush;
    out << "========== Quomp report ==========" << "\n" << std::flush;
    out << "Functions discovered: " << c.functionsDiscovered << "\n" << std::flush;
    out << "Symbols: " << c.symbols << ", sections: " << c.sections << ", relocations: " << c.relocations << "\n"
        << std::flush;
    out << "Functions processed: " << c.functionsProcessed << ", recompiled: " << c.recompiled
        << ", stubs: " << c.stubs << ", skipped: " << c.skipped << ", decode failures: " << c.decodeFailures << "\n"
        << std::flush;
    out << "Additional entrypoints: " << c.additionalEntryPoints << "\n" << std::flush;
    out << "Generated functions: " << c.generatedFunctions << "\n" << std::flush;
    out << "Indirect fallback promotions: " << c.indirectFallbackPromotions << " (" << c.fallbackEntries
        << " fallback entries)" << "\n" << std::flush;
    out << "Unhandled instructions: " << c.unhandledInstructions << "\n" << std::flush;
    out << "Correctness-critical guest fallbacks: " << c.criticalGuestFallbacks
        << ", failures: " << c.criticalGuestFallbackFailures << "\n" << std::flush;
    out << "Warnings: " << warnings << ", errors: " << errors << "\n" << std::flush;
    if (!eventList.empty()) {
        out << "\n" << std::flush;
        out << "Events:" << "\n" << std::flush;
        for (const DiagnosticEvent& event : eventList) {
            out << "  [" << severityName(event.severity) << "] " << event.category;
            // Function and address appear only when given, as in "  [error] unhandled-instruction
            // function=f addr=0x100 - text raw=0x0".
            if (!event.functionName.empty()) out << " function=" << event.functionName;
            if (event.hasAddress) out << " addr=" << toHexString(event.address);
            out << " - " << event.message << "\n" << std::flush;
        }
    }
    out << std::string(38, '=') << "\n" << std::flush;
}

Diagnostics::Counters Diagnostics::counters() const {
    std::lock_guard<std::mutex> lock(mutex);
    // The copy is made before the lock is released, so the caller gets a consistent set.
    return counts;
}

std::vector<DiagnosticEvent> Diagnostics::events() const {
    std::lock_guard<std::mutex> lock(mutex);
    return eventList;
}

} // namespace quomp
