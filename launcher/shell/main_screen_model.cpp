/*
 * Decides what the footer and main button show, and words their texts, without drawing anything.
 * The package files and update state are passed in, so the same inputs give the same choice. Both
 * choosers test their cases in order of priority and the first match wins.
 */
#include "main_screen_model.h"

#include "icons.h"

#include <algorithm>
#include <cstdio>

namespace bkw {

namespace {

bool updateDownloading(UpdateState update)
{
    return update == UpdateState::Downloading || update == UpdateState::Downloaded;
}

} // namespace

// A running build hides a download here, while mainButtonFor() ranks them the other way round. An
// available update gets the banner only if a runner exists or an update error is set; otherwise
// the main button can offer it.
FooterLine footerLineFor(const LauncherApp& app, const PackageFiles& files, UpdateState update, bool updateErrorSet)
{
    if (app.build.process)
        return FooterLine::BuildProgress;
    if (updateDownloading(update))
        return FooterLine::DownloadProgress;
    if (update == UpdateState::Available && (files.runnerExists || updateErrorSet))
        return FooterLine::UpdateBanner;
    if (!app.status.empty())
        return FooterLine::Status;
    if (files.runnerExists || !files.buildScriptExists)
        return FooterLine::Summary;
    return FooterLine::NotBuilt;
}

// Without a runner and without a build script there is nothing to build, so the button stays PLAY.
// With a script and no runner, an available update comes before building.
MainButton mainButtonFor(const LauncherApp& app, const PackageFiles& files, UpdateState update)
{
    if (updateDownloading(update))
        return MainButton::Updating;
    if (app.build.process)
        return MainButton::Building;
    if (files.runnerExists || !files.buildScriptExists)
        return MainButton::Play;
    if (update == UpdateState::Available)
        return MainButton::Update;
    return MainButton::BuildGame;
}

const char* mainButtonLabel(MainButton button)
{
    switch (button) {
    case MainButton::Updating:
        return BKW_ICON_DOWNLOAD "  UPDATING";
    case MainButton::Building:
        return BKW_ICON_HAMMER "  BUILDING";
    case MainButton::Play:
        return BKW_ICON_PLAY "  PLAY";
    case MainButton::Update:
        return BKW_ICON_DOWNLOAD "  UPDATE";
    case MainButton::BuildGame:
        return BKW_ICON_HAMMER "  BUILD GAME";
    }
    return "";
}

std::string footerSummary(const LauncherApp& app)
{
    const LauncherSettings& s = app.settings;
    const bool cpu = s.renderer == Renderer::Cpu;
    // The CPU renderer shows 1x whatever scale is set; for the GPU, 0 means automatic.
    std::string scale = cpu ? "1x" : s.scale == 0 ? "auto" : std::to_string(s.scale) + "x";
    std::string mods;
    // No mod text appears when mods are switched off or none is enabled, even if some are
    // installed.
    if (s.mods) {
        const auto enabled = std::count_if(app.mods.begin(), app.mods.end(), [](const ModInfo& m) { return m.enabled; });
        if (enabled == 1)
            mods = "  -  1 mod";
        else if (enabled > 1)
            mods = "  -  " + std::to_string(enabled) + " mods";
    }
    const char* coop = s.netMode == NetMode::Host ? "  -  co-op host" : s.netMode == NetMode::Join ? "  -  co-op join" : "";
    return std::string(cpu ? "CPU" : "GPU") + "  -  " + scale + "  -  " +
        (s.fullscreen || app.gamescope ? "fullscreen" : "windowed") + mods + coop;
}

// An unknown size of 0 gives 0 and avoids the division. 50 of 200 bytes give 0.25, and 250 of 200
// are capped at 1. The division is done in double because a float cannot hold large byte counts
// exactly.
float downloadFraction(std::uint64_t assetSize, std::uint64_t downloadedBytes, const std::function<std::uint64_t()>& fileSize)
{
    if (assetSize == 0)
        return 0.0f;
    const std::uint64_t have = downloadedBytes != 0 ? downloadedBytes : fileSize();
    return std::min(1.0f, static_cast<float>(static_cast<double>(have) / static_cast<double>(assetSize)));
}

// The code is shown in hexadecimal: 255 becomes 0xFF. Even eight digits leave the text well within
// the buffer.
std::string runnerExitStatus(std::uint32_t exitCode)
{
    char text[160];
    std::snprintf(text, sizeof text, "The game stopped with an error (exit code 0x%X). run_log.txt has the details.", exitCode);
    return text;
}

// Adding 7 keeps the sum from going negative: tab 0 with step -1 gives 6, and tab 6 with step +1
// gives 14 % 7 = 0. The 7 has to equal `pageCount`.
int steppedTab(int currentTab, int tabStep) { return (tabStep + currentTab + 7) % 7; }

} // namespace bkw
