#pragma once

#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace quomp {

enum class DiagnosticSeverity : uint32_t { Info = 0, Warning = 1, Error = 2 };

struct DiagnosticEvent {
    DiagnosticSeverity severity = DiagnosticSeverity::Info;
    std::string category;
    std::string message;
    std::string functionName;
    uint32_t address = 0;
    // Tells a real address 0 from no address at all; without it the address field means nothing.
    bool hasAddress = false;
};

// "0x" and lower-case hexadecimal without leading zeros.
std::string toHexString(uint32_t value);

// Returns a string constant, which the caller must not free.
const char* severityName(DiagnosticSeverity severity);

// Everything a run has to say. Output workers report concurrently, so every operation holds the
// one mutex for its whole effect; message texts are built before the lock is taken.
class Diagnostics {
public:
    // The other message methods end up here. Use it directly for an info event that needs a
    // function name or address.
    void addEvent(DiagnosticSeverity severity, std::string category, std::string message,
                  std::string functionName, uint32_t address, bool hasAddress);
    void info(std::string category, std::string message);
    void warning(std::string category, std::string message);
    void warning(std::string category, std::string functionName, uint32_t address, std::string message);
    void error(std::string category, std::string message);
    void error(std::string category, std::string functionName, uint32_t address, std::string message);

    // Shown at once and left out of the event list, so it never appears in the printed report.
    void progress(const std::string& message);

    void setInputCounts(uint64_t functions, uint64_t symbols, uint64_t sections, uint64_t relocations);
    void countProcessed();
    void countRecompiled();
    void countStub();
    void countSkipped();
    void countDecodeFailure();
    void countCriticalGuestFallback();
    void countCriticalGuestFallbackFailure();
    void addAdditionalEntryPoints(uint64_t n);
    void addGeneratedFunctions(uint64_t n);

    // n is the number of fallback entries promoted, not the number of addresses.
    void reportUnresolvedIndirectJump(const std::string& functionName, const std::vector<uint32_t>& addresses,
                                      uint64_t n);
    void reportUnhandledInstruction(const std::string& functionName, uint32_t address, uint32_t raw,
                                    const std::string& text);

    void printReport(std::ostream& stream);

    // Takes what another Diagnostics gathered: its events after this one's, its counts added.
    // Work done apart and side by side is so reported in the order its caller chooses.
    void append(const Diagnostics& other);

    // Snapshots for tests and callers that decide on what was reported.
    struct Counters {
        // Plain numbers without a lock: the live set is guarded by the enclosing class, and a
        // returned copy belongs to its caller.
        uint64_t functionsDiscovered = 0, symbols = 0, sections = 0, relocations = 0;
        uint64_t functionsProcessed = 0, recompiled = 0, stubs = 0, skipped = 0, decodeFailures = 0;
        uint64_t additionalEntryPoints = 0, generatedFunctions = 0, unhandledInstructions = 0;
        uint64_t indirectFallbackPromotions = 0, fallbackEntries = 0;
        uint64_t criticalGuestFallbacks = 0, criticalGuestFallbackFailures = 0;

        Counters& operator+=(const Counters& o) {
            for (uint64_t Counters::*c :
                 {&Counters::functionsDiscovered, &Counters::symbols, &Counters::sections, &Counters::relocations,
                  &Counters::functionsProcessed, &Counters::recompiled, &Counters::stubs, &Counters::skipped,
                  &Counters::decodeFailures, &Counters::additionalEntryPoints, &Counters::generatedFunctions,
                  &Counters::unhandledInstructions, &Counters::indirectFallbackPromotions,
                  &Counters::fallbackEntries, &Counters::criticalGuestFallbacks,
                  &Counters::criticalGuestFallbackFailures})
                this->*c += o.*c;
            return *this;
        }
    };
    Counters counters() const;
    // Copies the whole list, so the cost grows with the number of events.
    std::vector<DiagnosticEvent> events() const;

private:
    void bump(uint64_t Counters::*counter, uint64_t n);

    // Mutable so that the const snapshot methods can lock it. Holding a mutex also makes the class
    // impossible to copy, so share it by pointer or reference.
    mutable std::mutex mutex;
    Counters counts;
    std::vector<DiagnosticEvent> eventList;
};

} // namespace quomp
