#include "build_output.h"

#include "readable_file.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace bkw {

namespace {

constexpr std::string_view kStepPrefix = "STEP ";
constexpr std::string_view kProgressPrefix = "PROGRESS ";
constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";

std::string_view trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(kWhiteSpace);
    if (first == std::string_view::npos) {
        return {};
    }
    const size_t last = text.find_last_not_of(kWhiteSpace);
    return text.substr(first, last - first + 1);
}

// Leading white space and a sign allowed, anything after the digits ignored, 0 without digits.
float progressFraction(std::string_view number) {
    const std::string text(number);
    const long value = std::strtol(text.c_str(), nullptr, 10);
    return static_cast<float>(std::clamp(value, 0L, 100L)) / 100.0f;
}

// Applies one line; a plain line goes to `plainLine` when it is not empty after trimming.
void applyLine(BuildState& build, std::string_view line, std::string& plainLine) {
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    if (line.starts_with(kStepPrefix)) {
        build.step = std::string(line.substr(kStepPrefix.size()));
    } else if (line.starts_with(kProgressPrefix)) {
        build.progress = progressFraction(line.substr(kProgressPrefix.size()));
    } else if (std::string_view plain = trimmed(line); !plain.empty()) {
        plainLine = std::string(plain);
    }
}

// Adds bytes to the line being gathered; what lies past the longest line kept is dropped.
void gather(std::string& line, std::string_view bytes) {
    if (line.size() < kBuildLineLimit) {
        line.append(bytes.substr(0, kBuildLineLimit - line.size()));
    }
}

// Takes the complete lines added to the file since the last read, a block at a time, so that
// neither the file nor a line without end is ever held whole. A file that cannot be read leaves
// everything as it was.
void takeAddedLines(BuildState& build) {
    ReadableFile file;
    if (openReadableFile(build.outputPath, file) != FileReadStatus::Read) {
        return;
    }
    if (file.size() < build.readOffset) {
        // The file was made anew under us: read it from its start.
        build.readOffset = 0;
        build.unfinishedLine.clear();
        build.lastPlainLine.clear();
    }
    // Up to the size it had when opened: a script that writes without pause cannot keep the
    // frame waiting for the end.
    char block[65536];
    for (std::ptrdiff_t got; build.readOffset < file.size() &&
                             (got = file.readAt(build.readOffset, block,
                                                std::min<std::uint64_t>(sizeof block, file.size() - build.readOffset))) > 0;) {
        build.readOffset += static_cast<std::uint64_t>(got);
        std::string_view added(block, static_cast<size_t>(got));
        for (size_t end; (end = added.find('\n')) != std::string_view::npos; added.remove_prefix(end + 1)) {
            gather(build.unfinishedLine, added.substr(0, end));
            applyLine(build, build.unfinishedLine, build.lastPlainLine);
            build.unfinishedLine.clear();
        }
        gather(build.unfinishedLine, added);
    }
}

} // namespace

void readBuildOutput(BuildState& build, std::string* lastLine) {
    takeAddedLines(build);
    // The unfinished line counts as it stands now without being taken for good: once complete it
    // may read differently (a plain "PROG" becoming a progress line).
    std::string plainLine = build.lastPlainLine;
    if (!build.unfinishedLine.empty()) {
        applyLine(build, build.unfinishedLine, plainLine);
    }
    if (lastLine && !plainLine.empty()) {
        *lastLine = plainLine;
    }
}

BuildOutcome buildOutcome(bool exitCodeRead, std::uint32_t exitCode, const std::string& lastLine) {
    struct KnownCode {
        std::uint32_t code;
        const char* status;
        bool isError;
    };
    static constexpr KnownCode kKnownCodes[] = {
        {0, "The game is built. Press Play.", false},
        {10, "Microsoft's C++ tools are missing. Run Brackwen Setup again: it offers to install them.", true},
        {11, "The game files are not set up yet: use Change game disc first.", true},
    };
    if (exitCodeRead) {
        for (const KnownCode& known : kKnownCodes) {
            if (known.code == exitCode) {
                return {known.status, known.isError};
            }
        }
    }
    return {"Building failed: " + (lastLine.empty() ? std::string("see build_log.txt") : lastLine), true};
}

} // namespace bkw
