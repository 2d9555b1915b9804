/*
 * Builds the mod list from the sub-folders of the mods folder and writes single changes back to a
 * mod's ini file. scanMods passes the folder to scanModsIn, which has readMod fill one record per
 * accepted sub-folder and then sorts the records by shown name. readMod draws on the ini reader,
 * the file counters and modCodeLibrary. Saving goes the other way: the caller changes the record
 * first, then calls the matching save function, which writes that one key through the record's
 * folderPath. No state is kept here between calls.
 */
#include "mods.h"

#include "ini_file.h"
#include "launcher_utilities.h"
#include "plain_text.h"
#include "path_text.h"
#include "text_numbers.h"

#include <algorithm>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

namespace bkw {

namespace {

bool isFolder(const fs::path& path) {
    std::error_code error;
    return fs::is_directory(fs::status(path, error));
}

bool isRegularFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(fs::status(path, error));
}

// Folders whose names start with an underscore or a dot stay out of the list.
bool listedAsMod(const std::string& name) {
    return !name.empty() && name[0] != '_' && name[0] != '.';
}

// Only ASCII letters change, whatever the locale. The result is unsigned so that bytes of
// multi-byte UTF-8 characters sort after ASCII instead of before it.
unsigned char lowerByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
}

// The text as shown: plain, and cut with a mark when longer than `maxBytes`.
std::string shownText(const std::string& text, size_t maxBytes) {
    constexpr std::string_view cutMark = "...";
    // Room for the mark is taken from the limit, so a cut text with its dots still fits in
    // maxBytes. The length is measured before plainText drops anything.
    return text.size() <= maxBytes ? plainText(text) : plainText(text, maxBytes - cutMark.size()) + std::string(cutMark);
}

ModInfo readMod(const fs::path& folder, const std::string& folderName) {
    ModInfo mod;
    mod.folderPath = folder;
    mod.folderName = folderName;
    // The folder name stands in until the ini gives a name that still has something in it after
    // cleaning, so a missing or blank one does not replace it.
    mod.name = shownText(folderName, kModNameBytes);
    const IniMap ini = readIniFile(folder / kModIniFileName);
    const std::string name = shownText(iniValueOr(ini, "name"), kModNameBytes);
    if (!name.empty()) {
        mod.name = name;
    }
    mod.version = shownText(iniValueOr(ini, "version"), kModVersionBytes);
    mod.author = shownText(iniValueOr(ini, "author"), kModAuthorBytes);
    mod.description = shownText(iniValueOr(ini, "description"), kModDescriptionBytes);
    // A missing key keeps the record's default, which is enabled; a key with an empty value also
    // reads as true.
    if (const auto enabled = findIniValue(ini, "enabled")) {
        mod.enabled = parseIniBool(*enabled);
    }
    if (const auto priority = findIniValue(ini, "priority")) {
        mod.priority = readCInteger(*priority);
    }
    mod.fileCount = countFiles(folder / "files");
    mod.textureCount = countFiles(folder / "textures");
    const fs::path code = modCodeLibrary(folder, iniValueOr(ini, "code"));
    // The flag needs the library to exist as a file, not merely to be named in the ini.
    mod.hasCode = !code.empty() && isRegularFile(code);
    return mod;
}

const char* plural(int count) { return count == 1 ? "" : "s"; }

} // namespace

fs::path modsFolder() { return launcherFolder() / kModsFolderName; }

std::vector<ModInfo> scanModsIn(const fs::path& folder) {
    std::vector<ModInfo> mods;
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    // A failed step to the next entry ends the listing with what was found so far.
    for (const fs::directory_iterator end; !error && entries != end; entries.increment(error)) {
        const fs::path path = entries->path();
        const std::string name = pathToUtf8(path.filename());
        if (listedAsMod(name) && isFolder(path)) {
            mods.push_back(readMod(path, name));
        }
    }
    std::sort(mods.begin(), mods.end(), modNameLess);
    return mods;
}

std::vector<ModInfo> scanMods() { return scanModsIn(modsFolder()); }

int countFiles(const fs::path& folder) { return countFilesUpTo(folder, kFileCountLimit); }

// Counts the regular files directly inside the folder, not those in sub-folders. The loop stops
// once the limit is reached, so a result equal to it means "at least that many".
int countFilesUpTo(const fs::path& folder, int limit) {
    if (!isFolder(folder)) {
        return 0;
    }
    int count = 0;
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    for (const fs::directory_iterator end; !error && entries != end && count < limit;
         entries.increment(error)) {
        if (isRegularFile(entries->path())) {
            ++count;
        }
    }
    return count;
}

// Compares byte by byte without regard to ASCII case, as std::sort requires of a strict ordering;
// "Alpha" and "alpha" rank as equal.
bool modNameLess(const ModInfo& a, const ModInfo& b) {
    return std::lexicographical_compare(a.name.begin(), a.name.end(), b.name.begin(), b.name.end(),
                                        [](char x, char y) { return lowerByte(x) < lowerByte(y); });
}

// Resolves the ini's "code" value to a path below the mod folder, or gives an empty path. The text
// is walked part by part, with depth counting the levels below modFolder: "bin/../x.dll" goes 1,
// 0, 1 and gives modFolder/x.dll, while "bin/../../x.dll" reaches -1 and is refused. Both slashes
// separate parts on every platform. The check is on the text alone; links are not resolved and the
// file need not exist.
fs::path modCodeLibrary(const fs::path& modFolder, const std::string& code) {
    const std::string_view value = code.empty() ? std::string_view(kDefaultModCode) : std::string_view(code);
    if (value.front() == '/' || value.front() == '\\') {
        return {};
    }
    fs::path library = modFolder;
    int depth = 0;
    size_t start = 0;
    // The bound includes size() so that the last part is handled; after it, start is size() + 1
    // and the loop ends.
    while (start <= value.size()) {
        const size_t end = std::min(value.find_first_of("/\\", start), value.size());
        const std::string_view part = value.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".") {
            continue;
        }
        // "C:" names a drive, and a colon further on a stream of a file on Windows.
        if (part.find(':') != std::string_view::npos) {
            return {};
        }
        if (part == "..") {
            if (--depth < 0) {
                return {};
            }
            library = library.parent_path();
        } else {
            ++depth;
            library /= fs::path(std::string(part));
        }
    }
    // Depth 0, as for "." or "bin/..", names the mod folder itself, which cannot be a library.
    return depth > 0 ? library : fs::path();
}

bool saveModEnabled(const ModInfo& mod) {
    // Written as words that parseIniBool reads back to the same value at the next scan.
    return setIniValue(mod.folderPath / kModIniFileName, "enabled", mod.enabled ? "true" : "false");
}

bool saveModPriority(const ModInfo& mod) {
    return setIniValue(mod.folderPath / kModIniFileName, "priority", std::to_string(mod.priority));
}

std::string modSummary(const ModInfo& mod) {
    std::string summary = mod.hasCode ? "Code mod (F2 in game), " : "";
    summary += std::to_string(mod.fileCount) + " file" + plural(mod.fileCount) + ", ";
    summary += std::to_string(mod.textureCount) + " texture" + plural(mod.textureCount);
    // folderName is stored raw because it matches the disk, so it is cleaned here before being
    // shown.
    summary += "  -  mods/" + plainText(mod.folderName);
    return summary;
}

} // namespace bkw
