#pragma once

// Files dropped on the window since they were last taken. The window layer adds what the window
// system delivers; tests add paths of their own.

#include <filesystem>
#include <vector>

namespace bkw {

void addDroppedFiles(const std::vector<std::filesystem::path>& paths);
// The dropped files in the order they arrived; empties the list.
std::vector<std::filesystem::path> takeDroppedFiles();

} // namespace bkw
