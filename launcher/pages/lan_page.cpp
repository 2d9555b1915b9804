/*
 * Draws the LAN page anew each frame and turns its buttons into game launches. Without an eos.ini
 * it shows a warning and stops there; with one it starts the online session, then draws the
 * hosting settings, the status and the games found. Status and games are fetched again for each
 * frame, so nothing is kept here in between. Hosting and joining both go through app.settings
 * before play is called.
 */
#include "lan_page.h"

#include "coop_choices.h"
#include "icons.h"
#include "launcher_colours.h"
#include "online_games.h"
#include "runner_launch.h"
#include "setting_row.h"
#include "setting_text_input.h"

#include <imgui.h>
#include <string>

namespace bkw {

namespace {

void drawStatusLine() {
    const std::string status = onlineStatus();
    if (onlineStatusIsError()) {
        ImGui::PushStyleColor(ImGuiCol_Text, warningAmber);
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextUnformatted((BKW_ICON_WARNING "  " + status).c_str());
        ImGui::PopTextWrapPos();
        ImGui::PopStyleColor();
    } else {
        ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyle().Colors[ImGuiCol_TextDisabled]);
        ImGui::TextUnformatted(status.c_str());
        ImGui::PopStyleColor();
    }
}

void drawGames(LauncherApp& app) {
    // A copy of its own, so the rows and the game handed to joinListedGame stay valid however the
    // online side changes its list meanwhile.
    const std::vector<LanGame> games = copyLanGames();
    if (games.empty()) {
        return;
    }
    const float fontSize = ImGui::GetFontSize();
    const ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerH | ImGuiTableFlags_PadOuterX;
    if (!ImGui::BeginTable("lobbies", 3, flags)) {
        return;
    }
    ImGui::TableSetupColumn("Host", ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableSetupColumn("Delay", ImGuiTableColumnFlags_WidthFixed, 6.0f * fontSize);
    ImGui::TableSetupColumn("##join", ImGuiTableColumnFlags_WidthFixed, 6.0f * fontSize);
    ImGui::TableHeadersRow();
    for (size_t i = 0; i < games.size(); ++i) {
        const LanGame& game = games[i];
        // The Join buttons share one label, so the row number keeps their ids apart.
        ImGui::PushID(static_cast<int>(i));
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::AlignTextToFramePadding();
        // Other players' text: drawn as it is, never as a format.
        ImGui::TextUnformatted(game.name.c_str());
        if (game.isOwn) {
            ImGui::SameLine();
            ImGui::TextDisabled("(this PC)");
        }
        ImGui::TableNextColumn();
        ImGui::Text("%d frames", game.delay);
        ImGui::TableNextColumn();
        // The player's own game is listed but cannot be joined.
        ImGui::BeginDisabled(game.isOwn);
        if (ImGui::SmallButton(BKW_ICON_SIGN_IN "  Join")) {
            // Has to come before play, which is given the choice only through app.
            joinListedGame(app.settings, game);
            play(app);
        }
        ImGui::EndDisabled();
        ImGui::PopID();
    }
    ImGui::EndTable();
}

} // namespace

void drawLanPage(LauncherApp& app) {
    LauncherSettings& settings = app.settings;
    settingSection(BKW_ICON_NETWORK "  LAN");
    // Looked up every frame, so the page opens up as soon as the file appears.
    const std::filesystem::path eosIni = findEosIni(app);
    if (eosIni.empty()) {
        ImGui::PushStyleColor(ImGuiCol_Text, warningAmber);
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextUnformatted(BKW_ICON_WARNING "  LAN play needs eos.ini in the launcher's folder (see the Co-op tab).");
        ImGui::PopTextWrapPos();
        ImGui::PopStyleColor();
        return;
    }
    // Reached on every frame that finds the file; repeated calls keep to the one session already
    // started.
    startOnlineThread(eosIni);

    settingTextInput("Your name", settings.netName, "Player", "Shown to others when you host.");
    settingRow("Input delay");
    // The clamp also covers a number typed after Ctrl+click, so the delay stays within 1 to 10.
    // settingRow pushes no id, hence a label that is unique on the page.
    ImGui::SliderInt("##lobbydelay", &settings.netDelay, 1, 10, "%d frames", ImGuiSliderFlags_AlwaysClamp);
    settingNote("Used when you host. Joining takes the host's value.");

    // The same 11 font heights as settingValueColumn(), which lines the button up with the
    // controls above; change both together.
    ImGui::SetCursorPosX(11.0f * ImGui::GetFontSize());
    if (ImGui::Button(BKW_ICON_SERVER "  Host on LAN")) {
        settings.netMode = NetMode::Host;
        play(app);
    }
    ImGui::SameLine();
    ImGui::BeginDisabled(isLanSearchBusy());
    if (ImGui::Button(BKW_ICON_ROTATE "  Refresh")) {
        requestLanSearch();
    }
    ImGui::EndDisabled();
    settingNote("Hosting starts the game; it waits at the start until someone on your network joins, then leaves "
                "the list. Both PCs still need internet for the Epic sign-in; the game traffic itself stays on your "
                "network.");

    settingSection("Games on your network");
    drawStatusLine();
    drawGames(app);
}

} // namespace bkw
