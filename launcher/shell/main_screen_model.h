#pragma once

// The choices the main screen makes from the launcher's state, apart from their drawing.

#include "launcher_app.h"
#include "package_files.h"
#include "update_state.h"

#include <cstdint>
#include <functional>
#include <string>

namespace bkw {

enum class FooterLine { BuildProgress, DownloadProgress, UpdateBanner, Status, Summary, NotBuilt };
FooterLine footerLineFor(const LauncherApp& app, const PackageFiles& files, UpdateState update, bool updateErrorSet);

enum class MainButton { Updating, Building, Play, Update, BuildGame };
MainButton mainButtonFor(const LauncherApp& app, const PackageFiles& files, UpdateState update);
const char* mainButtonLabel(MainButton button);

// "GPU  -  2x  -  windowed  -  3 mods  -  co-op host" and its shorter forms.
std::string footerSummary(const LauncherApp& app);
// The part of the setup downloaded; `fileSize` is the download file's current size, asked only
// while no byte count has arrived.
float downloadFraction(std::uint64_t assetSize, std::uint64_t downloadedBytes, const std::function<std::uint64_t()>& fileSize);
std::string runnerExitStatus(std::uint32_t exitCode);
int steppedTab(int currentTab, int tabStep);

} // namespace bkw
