/*
 * Draws the page with the game's path, the build or update button, the community link, folder
 * shortcuts and an experimental switch. drawAdvancedPage calls the row functions from top to
 * bottom at each draw and keeps nothing between draws: they read LauncherApp, the package files
 * and the update record afresh. The build row does no building or downloading itself; it raises a
 * request flag for a dialog. The update record is shared with the check and download threads, so
 * its state has to be read before its texts.
 */
#include "advanced_page.h"

#include "advanced_actions.h"
#include "game_files.h"
#include "icons.h"
#include "launcher_flags.h"
#include "package_files.h"
#include "launcher_utilities.h"
#include "setting_controls.h"
#include "setting_row.h"
#include "setting_text_input.h"
#include "update_state.h"
#include "path_text.h"

#include <algorithm>
#include <cstring>
#include <imgui.h>
#include <string>

namespace bkw {

namespace {

const char* const communityInvite = "https://discord.gg/brackwen";

// The field is read-only: the path changes through Browse or Find automatically, not by typing.
void drawGameExecutableRow(LauncherApp& app) {
    settingSection("Game files");
    {
        ScopedSettingRow row("Game executable");
        const float available = ImGui::GetContentRegionAvail().x;
        const float fontSize = ImGui::GetFontSize();
        // Leaves six font sizes for the Browse button and is otherwise at most 22 wide. With a 16
        // pixel font and 400 pixels available, that is min(352, 304) = 304, with 96 left over.
        // Under gamescope there is no button, so the field takes the full width.
        ImGui::SetNextItemWidth(app.gamescope ? available : std::min(22.0f * fontSize, available - 6.0f * fontSize));
        char shown[1024];
        const std::string path = app.gameExecutable.empty() ? "(not found)" : pathToUtf8(app.gameExecutable);
        // One byte of the buffer is kept for the terminating zero, which the memcpy below copies
        // along with the text; a longer path is shown shortened, while app.gameExecutable keeps it
        // whole.
        const std::string cut = cutAtCharacter(path, sizeof shown - 1);
        std::memcpy(shown, cut.c_str(), cut.size() + 1);
        ImGui::InputText("##elf", shown, sizeof shown, ImGuiInputTextFlags_ReadOnly);
        if (!app.gamescope) {
            ImGui::SameLine();
            if (ImGui::Button("Browse...")) {
                useChosenGameExecutable(
                    app, chooseGameExecutable("Choose the game executable (SLES_912.07) from the extracted disc"));
            }
        }
    }
    settingNote(app.gamescope ? "SLES_912.07 from the extracted game disc, found next to the launcher. Pick another "
                                "copy from Desktop Mode."
                              : "SLES_912.07 from the extracted game disc. Found automatically when the disc is "
                                "extracted next to the launcher.");
    // Offered while settings.elf holds a path. The button stands outside the row object's scope,
    // so the cursor is moved to the value column by hand.
    if (!app.settings.elf.empty()) {
        ImGui::SetCursorPosX(settingValueColumn());
        if (ImGui::SmallButton("Find automatically")) {
            findGameExecutableAgain(app);
        }
    }
}

void drawGameBuildRow(LauncherApp& app, const PackageFiles& files) {
    UpdateRecord& update = updateRecord();
    // Loaded once, so that the label, the greying and the note agree within one draw even when a
    // thread changes the state meanwhile.
    const UpdateState state = update.updateState.load();
    const bool available = state == UpdateState::Available;
    settingSection("Game build");
    // Greyed while a build process exists, and from the start of an update download on, so that no
    // build can be requested from here while a setup is being fetched or waits to start.
    ImGui::BeginDisabled(app.build.process != nullptr || state == UpdateState::Downloading ||
                         state == UpdateState::Downloaded);
    {
        ScopedSettingRow row("Game");
        if (available) {
            // latestVersion may be read here because the check thread writes it before it
            // publishes Available.
            const std::string label = BKW_ICON_DOWNLOAD "  Update to " + update.latestVersion;
            if (ImGui::Button(label.c_str())) {
                updateDialogRequested = true;
            }
        } else {
            // The order matters: without a runner there is nothing to rebuild, so "Build" wins
            // even when isRebuildNeeded() would also be true.
            const char* label = !files.runnerExists ? BKW_ICON_HAMMER "  Build the game"
                                : isRebuildNeeded() ? BKW_ICON_HAMMER "  Rebuild the game (updated)"
                                                    : BKW_ICON_HAMMER "  Rebuild the game";
            if (ImGui::Button(label)) {
                app.openBuildDialog = true;
            }
        }
    }
    ImGui::EndDisabled();
    settingNote(available ? "A new Brackwen is out. Its setup updates Brackwen and rebuilds the game."
                          : "Built on this PC from your disc. A rebuild only compiles what changed, after an Brackwen "
                            "update.");
}

void drawCommunityRow() {
    settingSection("Community");
    {
        ScopedSettingRow row("Discord");
        if (ImGui::Button(BKW_ICON_COMMENTS "  Join the Brackwen Discord")) {
            shellOpen(communityInvite);
        }
    }
    settingNote("News, help, and co-op partners.");
}

void drawTroubleshootingRows(LauncherApp& app) {
    settingSection("Troubleshooting");
    settingCheckbox("Console", "Show the game's console window", app.settings.showConsole);
    settingNote("Its output is always saved to run_log.txt.");
    // This row object lives to the end of the function, so the three buttons below share its row.
    ScopedSettingRow row("Folders");
    const bool haveGame = !app.gameExecutable.empty();
    // The button comes first in the condition so that it is drawn even without a game; haveGame
    // then keeps a click from building a path out of an empty executable path.
    if (ImGui::Button(BKW_ICON_FILE_LINES "  run_log.txt") && haveGame) {
        shellOpen(gameFolderFor(app.gameExecutable) / "run_log.txt");
    }
    ImGui::SameLine();
    if (ImGui::Button(BKW_ICON_FOLDER_OPEN "  Memory card") && haveGame) {
        shellOpen(memoryCardFolder(app.gameExecutable));
    }
    ImGui::SameLine();
    if (ImGui::Button(BKW_ICON_FOLDER_OPEN "  Launcher folder")) {
        shellOpen(launcherFolder());
    }
}

} // namespace

void drawAdvancedPage(LauncherApp& app) {
    drawGameExecutableRow(app);
    const PackageFiles files = packageFilesIn(launcherFolder());
    // The build row depends on the build script in the launcher's folder; without it this page
    // shows neither the build nor the update button.
    if (files.buildScriptExists) {
        drawGameBuildRow(app, files);
    }
    drawCommunityRow();
    // Under gamescope these rows are left out; settings.showConsole keeps its stored value.
    if (!app.gamescope) {
        drawTroubleshootingRows(app);
    }
    settingSection(BKW_ICON_FLASK "  Experimental");
    settingCheckbox("60 FPS patch", "Run the game at 60 FPS where your PC keeps up", app.settings.fps60);
    settingNote("Drops to 30 in heavy scenes instead of slowing down. Not playable yet: some animations run at double "
                "speed at 60. Use frame generation for smooth play.");
    ImGui::Spacing();
    ImGui::SetCursorPosX(settingValueColumn());
    if (ImGui::Button("Restore default settings")) {
        restoreDefaultSettings(app.settings);
    }
}

} // namespace bkw
