/*
 * Locates the game executable, derives the folder the game runs in, and compares file times to
 * tell whether the runner is out of date. The search climbs from a starting folder and tests names
 * only; isElfFile is a separate check of the content. The functions ending in "In" or "From" take
 * their folder as a parameter, and the ones without it pass launcherFolder(). Failures of the file
 * system come back as an empty path or false, not as exceptions.
 */
#include "game_files.h"

#include "launcher_utilities.h"
#include "path_text.h"
#include "readable_file.h"

#include <cctype>
#include <regex>
#include <system_error>

namespace bkw {

namespace fs = std::filesystem;

bool isDiscExecutableName(const std::string& name) {
    // A function-local static is initialised once even when first used from two threads.
    static const std::regex pattern(R"(^S[CL][A-Z]{2}_\d{3}\.\d{2}$)",
                                    std::regex::ECMAScript | std::regex::icase);
    // regex_match needs the whole name to fit, so SLES_912.07 passes and SLES_912.07.bak does not.
    return std::regex_match(name, pattern);
}

bool isElfFile(const fs::path& path) {
    std::string magic;
    // The literal is in two pieces because a hex escape takes every hex digit that follows:
    // written as one, the E would become part of it.
    return readFileStart(path, magic, 4) == FileReadStatus::Read && magic == "\x7f" "ELF";
}

fs::path findGameExecutableIn(const fs::path& folder) {
    std::error_code error;
    if (!fs::is_directory(folder, error)) {
        return {};
    }
    fs::directory_iterator entries(folder, error);
    if (error) {
        return {};
    }
    // A listing that fails part-way counts as ending there.
    for (fs::directory_iterator end; entries != end; entries.increment(error)) {
        if (error) {
            return {};
        }
        std::error_code statusError;
        // A failed status query yields a type that is not a regular file, so a broken link is
        // skipped and the search goes on.
        if (!fs::is_regular_file(entries->status(statusError))) {
            continue;
        }
        const fs::path name = entries->path().filename();
        if (isDiscExecutableName(pathToUtf8(name))) {
            return folder / name;
        }
    }
    return {};
}

fs::path findGameExecutableFrom(const fs::path& start) {
    constexpr int kLevels = 7;
    fs::path folder = start;
    // An empty folder ends the climb for a relative start, whose last parent is empty.
    for (int level = 0; level < kLevels && !folder.empty(); ++level) {
        if (fs::path found = findGameExecutableIn(folder); !found.empty()) {
            return found;
        }
        if (fs::path found = findGameExecutableIn(folder / "extracted"); !found.empty()) {
            return found;
        }
        fs::path parent = folder.parent_path();
        // The root is its own parent; without this test it would be searched again until the
        // levels ran out.
        if (parent == folder) {
            break;
        }
        folder = parent;
    }
    return {};
}

fs::path gameFolderFor(const fs::path& executable) {
    fs::path folder = executable.parent_path();
    std::string last = pathToUtf8(folder.filename());
    for (char& c : last) {
        // std::tolower is undefined for negative values, which a plain char holding a UTF-8 byte
        // may have, hence the cast.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return last == "extracted" ? folder.parent_path() : folder;
}

bool isRebuildNeededIn(const fs::path& launcherFolder) {
    std::error_code error;
    const fs::file_time_type runnerTime = fs::last_write_time(runnerPathIn(launcherFolder), error);
    if (error) {
        return false;
    }
    const fs::file_time_type scriptTime = fs::last_write_time(launcherFolder / kBuildScriptFileName, error);
    if (error) {
        return false;
    }
    // Equal times count as up to date. A missing runner has already returned false above, so false
    // does not mean that a runner exists.
    return runnerTime < scriptTime;
}

fs::path runnerPathIn(const fs::path& launcherFolder) {
    return launcherFolder / kRunnerFileName;
}

fs::path findGameExecutable() {
    return findGameExecutableFrom(launcherFolder());
}

bool isRebuildNeeded() {
    return isRebuildNeededIn(launcherFolder());
}

fs::path runnerPath() {
    return runnerPathIn(launcherFolder());
}

} // namespace bkw
