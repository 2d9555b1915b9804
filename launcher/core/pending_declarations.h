#pragma once

// Operations of other parts of the launcher that the online code and its pages call, declared
// here until the headers of their owners are in; each line goes when its header arrives.

#include <filesystem>
#include <string>

namespace bkw {

struct LauncherApp;

std::filesystem::path gameFolderFor(const std::filesystem::path& executable);
void play(LauncherApp& app);
std::filesystem::path chooseGameExecutable(const std::string& title);

} // namespace bkw
