/*
 * Draws the build and update dialogs as centred modal popups, asked for by flags that are set
 * elsewhere. drawDialogs has to run every frame: a raised flag opens its popup and is cleared, and
 * later frames keep drawing it until a button or the gamepad closes it. The choices start the
 * build or the update download, or open the release notes. endDialog may follow beginDialog only
 * when that returned true.
 */
#include "main_screen.h"

#include "build_step.h"
#include "gamepad.h"
#include "icons.h"
#include "launcher_flags.h"
#include "launcher_utilities.h"
#include "pending_operations.h"
#include "update_state.h"

#include <imgui.h>

#include <cstdio>
#include <string>

namespace bkw {

namespace {

constexpr const char* releaseNotesPage = "https://github.com/Pellbrook/Brackwen/releases/latest";

bool beginDialog(const char* title)
{
    const float f = ImGui::GetFontSize();
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->GetCenter(), ImGuiCond_Always, {0.5f, 0.5f});
    // A height of 0 lets the window fit its content; the width is 30 font sizes, one more than the
    // wrap position in wrappedText.
    ImGui::SetNextWindowSize({30 * f, 0});
    return ImGui::BeginPopupModal(title, nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoMove);
}

void wrappedText(const std::string& text)
{
    ImGui::PushTextWrapPos(29 * ImGui::GetFontSize());
    ImGui::TextUnformatted(text.c_str());
    ImGui::PopTextWrapPos();
}

// B closes a dialog as Cancel does.
void endDialog()
{
    // Closing has to come before EndPopup, while this popup is still the current one.
    if (isGamepadButtonPressed(GamepadButton::RightFaceRight))
        ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}

void drawBuildDialog(LauncherApp& app)
{
    if (app.openBuildDialog) {
        // The flag is cleared at once so that one request opens the popup once, not again after
        // the player closes it.
        ImGui::OpenPopup("Build the game");
        app.openBuildDialog = false;
    }
    if (!beginDialog("Build the game"))
        return;
    wrappedText("Brackwen builds the game on this PC from your own disc: the recompiler turns it into C++ and the "
                "compiler builds it. That takes about 30 minutes to a few hours, and about 5 GB.");
    ImGui::Spacing();
    if (ImGui::Button("Fast (whole PC)")) {
        startBuild(app, false);
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    if (ImGui::Button("In the background")) {
        startBuild(app, true);
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    if (ImGui::Button("Cancel"))
        ImGui::CloseCurrentPopup();
    endDialog();
}

void drawUpdateDialog()
{
    if (updateDialogRequested) {
        ImGui::OpenPopup("Update Brackwen");
        updateDialogRequested = false;
    }
    if (!beginDialog("Update Brackwen"))
        return;
    const UpdateRecord& update = updateRecord();
    ImGui::Text("Brackwen %s is available (you have %s).", update.latestVersion.c_str(), update.installedVersion.c_str());
    ImGui::Spacing();
    char text[400];
    // 1048576 bytes count as one MB, shown without decimals: an assetSize of 52428800 reads as 50
    // MB.
    std::snprintf(text, sizeof text,
        "The launcher downloads its setup (%.0f MB), closes, and starts it. Setup updates Brackwen and rebuilds the "
        "game; a rebuild only compiles what changed. Your saves, settings and mods are kept.",
        static_cast<double>(update.assetSize) / 1048576.0);
    wrappedText(text);
    ImGui::Spacing();
    if (ImGui::Button(BKW_ICON_DOWNLOAD "  Update")) {
        startUpdateDownload();
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    if (ImGui::Button("Release notes"))
        shellOpen(releaseNotesPage);
    ImGui::SameLine();
    if (ImGui::Button("Not now"))
        ImGui::CloseCurrentPopup();
    endDialog();
}

} // namespace

void drawDialogs(LauncherApp& app)
{
    drawBuildDialog(app);
    drawUpdateDialog();
}

} // namespace bkw
