/*
 * Draws the online co-op page, whose rows depend on the chosen mode. drawCoopPage draws the mode
 * row first and then reads the mode back, so a new choice changes the rest of the page in the same
 * draw. A host sees the code to send, a guest gets a field to enter one; both then get the delay
 * and eos.ini rows. The choices live in app.settings; the one thing kept here between draws is the
 * join-code field's remembered length, shared with its input callback.
 */
#include "coop_page.h"

#include "coop_choices.h"
#include "game_files.h"
#include "icons.h"
#include "join_code_field.h"
#include "launcher_colours.h"
#include "launcher_utilities.h"
#include "online_games.h"
#include "setting_row.h"
#include "setting_text_input.h"

#include <cstring>
#include <imgui.h>

namespace bkw {

namespace {

const ImVec4 noticeYellow{1.0f, 0.8f, 0.4f, 1.0f};

// The join-code field's length after its previous edit.
int joinCodeRememberedLength = 0;

// Must stay in the numeric order of NetMode: the combo works on the index, which is cast to and
// from the enum.
const char* const modeLabels[] = {"Off", "Host  (you are player 1)", "Join  (you are player 2)"};

void drawModeRow(LauncherSettings& settings) {
    settingRow("Mode");
    int mode = static_cast<int>(settings.netMode);
    // The combo and the host's code field both use the id "##v"; the pushed row name keeps the two
    // apart for ImGui.
    ImGui::PushID("Mode");
    if (ImGui::Combo("##v", &mode, modeLabels, IM_ARRAYSIZE(modeLabels))) {
        settings.netMode = static_cast<NetMode>(mode);
    }
    ImGui::PopID();
    settingNote("Two players in one game over the internet: the host plays controller 1, the friend who joins "
                "plays controller 2. Both need the same game build and mods.");
}

void drawOwnCode() {
    settingRow("Join code");
    // Read again at each draw, so a code that appears while the page is open is picked up. An
    // empty result means there is none to show yet.
    const std::string code = readNetplayCode();
    if (!code.empty()) {
        ImGui::TextUnformatted(code.c_str());
        ImGui::SameLine();
        if (ImGui::SmallButton(BKW_ICON_COPY "  Copy")) {
            ImGui::SetClipboardText(code.c_str());
        }
    } else {
        ImGui::TextDisabled("Shown here after you host once");
    }
    settingNote("Send it to your friend. It stays the same on this PC, so they only need it once. The game also "
                "prints it in its console when you host.");
}

void drawHostCodeField(LauncherApp& app) {
    LauncherSettings& settings = app.settings;
    settingRow("Host's code");
    char buffer[256];
    // The buffer takes 255 bytes and the terminating zero. A longer stored code is shown cut, but
    // settings.netCode is overwritten from the buffer only once the player edits the field.
    const std::string shown = cutAtCharacter(settings.netCode, sizeof buffer - 1);
    std::memcpy(buffer, shown.c_str(), shown.size() + 1);
    ImGui::PushID("Host's code");
    if (ImGui::InputTextWithHint("##v", "XXXX-XXXX", buffer, sizeof buffer,
                                 ImGuiInputTextFlags_CallbackCharFilter | ImGuiInputTextFlags_CallbackEdit,
                                 joinCodeInputCallback, &joinCodeRememberedLength)) {
        settings.netCode = buffer;
    }
    // Paste, Clear or a mode change can alter the text without an edit in the field. While the
    // field is not active the length is therefore taken from the text just drawn, so that the
    // callback starts the next edit from the right length.
    if (!ImGui::IsItemActive()) {
        joinCodeRememberedLength = static_cast<int>(std::strlen(buffer));
    }
    ImGui::PopID();

    // Indents the buttons by eleven font sizes, 176 pixels with a 16 pixel font.
    ImGui::SetCursorPosX(11.0f * ImGui::GetFontSize());
    if (!app.gamescope) {
        if (ImGui::SmallButton(BKW_ICON_PASTE "  Paste")) {
            const char* clipboard = ImGui::GetClipboardText();
            // ImGui may return null when the clipboard has no text to give.
            if (clipboard != nullptr) {
                settings.netCode = pastedJoinCode(clipboard);
            }
        }
        // Stays inside this branch: without a Paste button before it, Clear has to start at the
        // indent set above.
        ImGui::SameLine();
    }
    if (ImGui::SmallButton(BKW_ICON_DELETE_LEFT "  Clear")) {
        settings.netCode.clear();
    }
}

void drawDelayRow(LauncherSettings& settings) {
    settingRow("Input delay");
    // AlwaysClamp keeps a typed value (Ctrl+click) within 1 to 10 as well.
    ImGui::SliderInt("##delay", &settings.netDelay, 1, 10, "%d frames", ImGuiSliderFlags_AlwaysClamp);
    settingNote("Both players must use the same value. Raise it if the game stutters on a slow connection.");
}

void drawEosIniRow(LauncherApp& app, bool host) {
    settingSection("Epic Online Services");
    settingRow("eos.ini");
    // Tells only that findEosIni gives a path; the contents are not checked here.
    if (!findEosIni(app).empty()) {
        ImGui::TextColored(accentGreen, "%s", BKW_ICON_CHECK "  Found");
    } else {
        ImGui::TextColored(warningAmber, "%s", BKW_ICON_WARNING "  Missing");
    }
    if (!app.gamescope) {
        ImGui::SameLine();
        if (ImGui::SmallButton("Choose...")) {
            // The game executable's file chooser is used with another title. An empty path means
            // nothing was chosen, and then nothing is installed.
            const std::filesystem::path chosen = chooseGameExecutable("Choose eos.ini");
            if (!chosen.empty()) {
                installEosIni(chosen, launcherFolder());
            }
        }
        ImGui::SameLine();
        if (ImGui::SmallButton(BKW_ICON_FOLDER_OPEN "  Launcher folder")) {
            shellOpen(launcherFolder());
        }
    }
    settingNote(host ? "Your Epic Developer Portal IDs (see eos.ini.example). Give the same file to your friend, "
                       "and only to them: it holds your client secret."
                     : "Get eos.ini from the host and put it in the launcher's folder.");
}

} // namespace

void drawCoopPage(LauncherApp& app) {
    LauncherSettings& settings = app.settings;
    settingSection(BKW_ICON_USERS "  Online co-op");
    drawModeRow(settings);
    // With co-op off the other rows are skipped, but their settings are not cleared, so the name,
    // code and delay are there again when a mode is picked.
    if (settings.netMode == NetMode::Off) {
        return;
    }
    const bool host = settings.netMode == NetMode::Host;

    ImGui::PushStyleColor(ImGuiCol_Text, noticeYellow);
    // A wrap position of 0 wraps the notice at the window's right edge. This and the pushed colour
    // must be popped before the rows below, or they would take them over.
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(host ? BKW_ICON_INFO "  The game holds at the start until your friend joins. Set Mode "
                                                "to Off to play alone."
                                : BKW_ICON_INFO "  Start after the host: their game waits for you at the start.");
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();

    settingTextInput("Your name", settings.netName, host ? "Host" : "Guest");
    if (host) {
        drawOwnCode();
    } else {
        drawHostCodeField(app);
    }
    drawDelayRow(settings);
    drawEosIniRow(app, host);
}

} // namespace bkw
