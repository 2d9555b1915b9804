#include "build_output.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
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

// Takes the complete lines added to the file since the last read. A file that cannot be read
// leaves everything as it was.
void takeAddedLines(BuildState& build) {
    std::error_code error;
    const std::uint64_t size = std::filesystem::file_size(build.outputPath, error);
    std::ifstream in(build.outputPath, std::ios::binary);
    if (error || !in) {
        return;
    }
    if (size < build.readOffset) {
        // The file was made anew under us: read it from its start.
        build.readOffset = 0;
        build.unfinishedLine.clear();
        build.lastPlainLine.clear();
    }
    in.seekg(static_cast<std::streamoff>(build.readOffset));
    std::string added;
    char block[65536];
    while (in.read(block, sizeof block) || in.gcount() > 0) {
        added.append(block, static_cast<size_t>(in.gcount()));
    }
    build.readOffset += added.size();

    std::string pending = std::move(build.unfinishedLine);
    pending += added;
    size_t lineStart = 0;
    for (size_t end; (end = pending.find('\n', lineStart)) != std::string::npos; lineStart = end + 1) {
        applyLine(build, std::string_view(pending).substr(lineStart, end - lineStart), build.lastPlainLine);
    }
    build.unfinishedLine = pending.substr(lineStart);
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
