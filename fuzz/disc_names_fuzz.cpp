// Names on the way from a disc to the game folder: a folder tree built from arbitrary names is
// listed by the folder reader, and each name also goes through the cleaning of image names.
// Every name either reader hands out must stay inside the game folder and be listed once.
//
// Each input line is one entry: its first byte picks the kind (file, folder, link to another
// entry, link out of the tree), the rest is its path below the disc folder.
#include "disc_folder.h"
#include "fuzz_input.h"
#include "iso_image.h"
#include "setup_tool.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr size_t kMostEntries = 12, kLongestName = 64;

// Removed again when the run ends normally; a run stopped by a finding leaves it for a look.
struct ScratchFolder {
    fs::path path;
    ScratchFolder() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/disc-names-XXXXXX";
        if (!::mkdtemp(pattern.data())) std::abort();
        path = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

const fs::path& scratchFolder() {
    static const ScratchFolder folder;
    return folder.path;
}

// Path elements that a file system cannot hold as given are left out rather than reinterpreted.
bool creatable(const fs::path& relative) {
    if (relative.empty() || relative.is_absolute()) return false;
    for (const fs::path& element : relative) {
        const std::string text = element.string();
        if (text.empty() || text == "." || text == ".." || text.size() > 255) return false;
    }
    return true;
}

void makeEntry(const fs::path& disc, char kind, const std::string& name, const std::string& other) {
    const fs::path relative(name);
    if (!creatable(relative)) return;
    const fs::path where = disc / relative;
    std::error_code ignored;
    fs::create_directories(where.parent_path(), ignored);
    switch (kind & 3) {
    case 0: std::ofstream(where, std::ios::binary) << name; break;
    case 1: fs::create_directories(where, ignored); break;
    case 2: if (creatable(other)) fs::create_symlink(disc / other, where, ignored); break;
    default: fs::create_symlink("../outside", where, ignored); break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using fuzzing::require;
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < size && lines.size() <= kMostEntries; ++i) {
        if (data[i] == '\n') lines.emplace_back();
        else if (data[i] != '\0' && lines.back().size() < kLongestName) lines.back() += static_cast<char>(data[i]);
    }

    for (std::string name : lines)
        if (bkw::cleanIsoName(name)) require(bkw::isSafeEntryName(name), "a cleaned image name leaves the folder");

    const fs::path disc = scratchFolder() / "disc";
    std::error_code ignored;
    fs::remove_all(disc, ignored);
    fs::create_directory(disc);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].empty()) continue;
        const std::string& other = lines[(i + 1) % lines.size()];
        makeEntry(disc, lines[i][0], lines[i].substr(1), other.empty() ? std::string() : other.substr(1));
    }

    bkw::DiscListing listing;
    std::string reason;
    if (!bkw::scanDiscFolder(disc, listing, &reason)) {
        require(!reason.empty(), "a refused folder gave no reason");
        return 0;
    }
    std::set<std::string> names;
    for (const bkw::DiscEntry& entry : listing) {
        require(bkw::isSafeEntryName(entry.name), "a listed name leaves the game folder");
        require(names.insert(entry.name).second, "a name is listed twice");
        require(fs::equivalent(entry.sourcePath, disc / entry.name, ignored), "a name does not lead to its entry");
    }
    return 0;
}
