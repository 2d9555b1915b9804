#pragma once

// What the shared half of whole_file (whole_file.cpp) asks of each platform's half.

#include <filesystem>

namespace bkw::wholefile {

unsigned long long ownProcessId();
// False only when no process of that id runs; a process the system will not tell about counts
// as running, so that its files are left alone.
bool processRuns(unsigned long long id);
// Removes "<name>.<id>.tmp" beside `path` for every id but this program's whose process no
// longer runs.
void removeStaleTemporaries(const std::filesystem::path& path);

} // namespace bkw::wholefile
