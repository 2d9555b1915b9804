#pragma once

// The mods: one folder each inside "mods" of the launcher folder, described by its "mod.ini".
// Folder names and mod.ini texts come from whoever made the mod; the texts shown are made plain
// (no control characters) and cut to the lengths below when they are read ("..." marks a cut;
// the whole text stays in the mod.ini).

#include "mod_info.h"

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace bkw {

inline constexpr const char* kModsFolderName = "mods";
inline constexpr const char* kModIniFileName = "mod.ini";
inline constexpr const char* kDefaultModCode = "mod.dll";
inline constexpr size_t kModNameBytes = 120;
inline constexpr size_t kModVersionBytes = 40;
inline constexpr size_t kModAuthorBytes = 120;
inline constexpr size_t kModDescriptionBytes = 2000;
// countFiles stops here, so a mod with a huge folder cannot hold up a scan.
inline constexpr int kFileCountLimit = 100000;

// The launcher folder joined with "mods".
std::filesystem::path modsFolder();

// The mods of `folder` (of modsFolder()), sorted with modNameLess: every entry that is a folder
// (links followed) and whose name neither is empty nor begins with "_" or ".". A missing or
// unreadable folder gives none.
std::vector<ModInfo> scanModsIn(const std::filesystem::path& folder);
std::vector<ModInfo> scanMods();

// Regular files (links followed) directly inside `folder`, at most kFileCountLimit; 0 when it is
// not a folder. A listing error ends the count.
int countFiles(const std::filesystem::path& folder);
int countFilesUpTo(const std::filesystem::path& folder, int limit);

// Names compared byte by byte as unsigned values after lower-casing A-Z only; a proper prefix
// comes first.
bool modNameLess(const ModInfo& a, const ModInfo& b);

// The mod's code library named by the `code` value of its mod.ini ("mod.dll" when empty), with
// either slash as separator; empty when the value is rooted, names a drive or leads outside the
// mod folder, since such a value does not describe a file of the mod.
std::filesystem::path modCodeLibrary(const std::filesystem::path& modFolder, const std::string& code);

// Writes the mod's `enabled` or `priority` into its mod.ini, every other line kept. A file that
// cannot be written leaves the change in memory only; false then.
bool saveModEnabled(const ModInfo& mod);
bool saveModPriority(const ModInfo& mod);

// "Code mod (F2 in game), 1 file, 0 textures  -  mods/<folder>", the line under a mod's name.
std::string modSummary(const ModInfo& mod);

} // namespace bkw
