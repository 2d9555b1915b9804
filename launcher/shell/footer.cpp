/*
 * Draws the bottom strip of the main screen each frame: one line of text or progress at the left
 * and the main button at the right. drawFooter measures the strip once, reads the update state
 * once, and hands both to the helpers, so the line and the button are chosen from the same state.
 * The button is placed by absolute position and drawn last, whatever height the left part took.
 * Clicks on update or build controls only raise request flags; starting the game and opening the
 * log are called directly.
 */
#include "main_screen.h"

#include "game_files.h"
#include "gamepad.h"
#include "icons.h"
#include "imgui_compat.h"
#include "launcher_colours.h"
#include "launcher_flags.h"
#include "main_screen_model.h"
#include "launcher_utilities.h"
#include "pending_operations.h"
#include "plain_text.h"
#include "runner_launch.h"

#include <imgui.h>

#include <cmath>
#include <string>
#include <system_error>

namespace bkw {

namespace {

// The most of the status drawn: it may come from outside (a build's last line, a server's
// answer), and a text of any length would be wrapped anew every frame.
constexpr size_t kStatusBytes = 300;

// Everything scales with the font height f: at f = 17 the main button is 9 x 17 = 153 pixels wide
// and 2.2 x 17 = 37.4 high.
struct FooterGeometry {
    float f;
    float a; // main button width
    float top; // T, window coordinates
    float contentRight; // window coordinates
};

void drawProgress(const FooterGeometry& g, const std::string& label, float fraction)
{
    ImGui::SetCursorPosY(g.top);
    ImGui::TextUnformatted(label.c_str());
    char percent[16];
    // Adding 0.5 before the cast rounds to the nearest percent: 0.456 gives 46.1, shown as 46%.
    std::snprintf(percent, sizeof percent, "%d%%", static_cast<int>(fraction * 100 + 0.5f));
    ImGui::PushStyleColor(ImGuiCol_PlotHistogram, accentGreen);
    // The bar's width leaves out the button and two font heights, so it ends before the button
    // begins.
    ImGui::ProgressBar(fraction, {g.contentRight - g.a - 2 * g.f, 0.9f * g.f}, percent);
    ImGui::PopStyleColor();
}

void lowerStatusText(const FooterGeometry& g) { ImGui::SetCursorPosY(g.top + (2.2f * g.f - g.f) / 2); }

void drawUpdateBanner(const FooterGeometry& g, const UpdateRecord& update)
{
    lowerStatusText(g);
    // A non-empty error text alone selects the failure wording and Retry; both buttons raise the
    // same request.
    const bool failed = !update.updateError.empty();
    const std::string text = failed ? BKW_ICON_WARNING "  Update failed: " + update.updateError
                                    : BKW_ICON_CIRCLE_UP "  Brackwen " + update.latestVersion + " is available.";
    ImGui::TextColored(failed ? warningAmber : accentGreen, "%s", text.c_str());
    ImGui::SameLine();
    if (ImGui::SmallButton(failed ? "Retry" : "Update"))
        updateDialogRequested = true;
}

void drawStatus(const FooterGeometry& g, LauncherApp& app)
{
    lowerStatusText(g);
    ImGui::PushStyleColor(ImGuiCol_Text, app.statusIsError ? warningAmber : mutedGrey);
    if (app.statusIsError) {
        ImGui::TextUnformatted(BKW_ICON_WARNING);
        ImGui::SameLine();
    }
    // Wraps one font height short of the button's left edge, so a long status runs downwards and
    // not under the button.
    ImGui::PushTextWrapPos(g.contentRight - g.a - g.f);
    const std::string_view shown = utf8Prefix(app.status, kStatusBytes);
    // The end pointer is needed because a cut view has no terminating zero; unformatted output
    // also keeps a percent sign in the status literal.
    ImGui::TextUnformatted(shown.data(), shown.data() + shown.size());
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
    if (app.lastRunFailed && !app.gameExecutable.empty() && !app.gamescope) {
        ImGui::SameLine();
        if (ImGui::SmallButton("Open log"))
            shellOpen(gameFolderFor(app.gameExecutable) / "run_log.txt");
    }
}

void drawMutedLine(const FooterGeometry& g, const std::string& text)
{
    lowerStatusText(g);
    ImGui::TextDisabled("%s", text.c_str());
}

std::uint64_t downloadFileSize(const std::filesystem::path& path)
{
    // With the error code, a file that is missing or cannot be read counts as 0 bytes instead of
    // throwing out of the frame.
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}

void drawMainButton(const FooterGeometry& g, LauncherApp& app, MainButton state)
{
    ImGui::SetCursorPos({g.contentRight - g.a, g.top});
    ImGui::PushStyleColor(ImGuiCol_Button, accentGreen);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, accentGreenLight);
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, accentGreenDark);
    ImGui::PushStyleColor(ImGuiCol_Text, mainButtonText);
    gui::pushFont(app.textFont, 1.2f * gui::fontStyle().fontSizeBase);
    const bool busy = state == MainButton::Updating || state == MainButton::Building;
    ImGui::BeginDisabled(busy);
    const bool clicked = ImGui::Button(mainButtonLabel(state), {g.a, 2.2f * g.f});
    ImGui::EndDisabled();
    // The focus request stays pending until a gamepad is present, then is used up by the button
    // just drawn.
    if (app.focusMainButton && app.gamepadPresent) {
        gui::focusLastItemWithNavCursor();
        app.focusMainButton = false;
    }
    gui::popFont();
    ImGui::PopStyleColor(4);
    // Disabling the button stops clicks only; playPressed arrives separately, so the busy states
    // must be turned away here too.
    if (busy || !(clicked || app.playPressed))
        return;
    if (state == MainButton::Play)
        play(app);
    else if (state == MainButton::Update)
        updateDialogRequested = true;
    else
        app.openBuildDialog = true;
}

} // namespace

void drawFooter(LauncherApp& app)
{
    ImGui::Separator();
    ImGui::Spacing();
    const float f = ImGui::GetFontSize();
    const FooterGeometry g{f, 9 * f, ImGui::GetCursorPosY(), ImGui::GetWindowContentRegionMax().x};
    const PackageFiles files = packageFilesIn(launcherFolder());
    UpdateRecord& update = updateRecord();
    // Loaded before any of the record's texts is read, since the threads write those texts before
    // they change the state.
    const UpdateState state = update.updateState.load();

    switch (footerLineFor(app, files, state, !update.updateError.empty())) {
    case FooterLine::BuildProgress:
        drawProgress(g, app.build.step, app.build.progress);
        break;
    case FooterLine::DownloadProgress:
        // The size on disk is passed as a callable, so the file is looked up only if
        // downloadFraction asks for it.
        drawProgress(g, "Downloading Brackwen " + update.latestVersion + "...",
            downloadFraction(update.assetSize, update.downloadedBytes.load(),
                [&] { return downloadFileSize(update.downloadPath); }));
        break;
    case FooterLine::UpdateBanner:
        drawUpdateBanner(g, update);
        break;
    case FooterLine::Status:
        drawStatus(g, app);
        break;
    case FooterLine::Summary:
        drawMutedLine(g, footerSummary(app));
        break;
    case FooterLine::NotBuilt:
        drawMutedLine(g, "The game is not built yet: Brackwen builds it on this PC from your disc.");
        break;
    }
    drawMainButton(g, app, mainButtonFor(app, files, state));
}

} // namespace bkw
