/*
 * Draws the Mods page: the switch for all mods, the folder buttons, and either a hint or a table
 * of the mods in app.mods. The table edits those entries in place and saves each change at once,
 * so there is no separate apply step. Refresh replaces the list with a new scan before the table
 * is drawn in the same frame. Under gamescope the buttons that open something on the desktop are
 * left out, which also takes a column from the table.
 */
#include "mods_page.h"

#include "icons.h"
#include "imgui_compat.h"
#include "launcher_colours.h"
#include "launcher_utilities.h"
#include "mods.h"
#include "plain_text.h"
#include "path_text.h"

#include <imgui.h>
#include <system_error>

namespace bkw {

namespace {

void drawLoadModsRow(LauncherSettings& settings) {
    ImGui::Spacing();
    ImGui::Checkbox("Load mods", &settings.mods);
    ImGui::SameLine();
    ImGui::TextDisabled("%s", settings.mods ? "Enabled mods below are loaded when the game starts."
                                            : "The game starts without any mods.");
}

void drawFolderButtons(LauncherApp& app) {
    ImGui::Spacing();
    if (!app.gamescope) {
        if (ImGui::Button(BKW_ICON_FOLDER_OPEN "  Open mods folder")) {
            std::error_code ignored;
            // Created first so that there is a folder to open on a first run; a failure is ignored
            // and the opening is tried anyway.
            std::filesystem::create_directories(modsFolder(), ignored);
            shellOpen(modsFolder());
        }
        // Inside the condition because under gamescope Refresh is the first item of the row and
        // has nothing to stand beside.
        ImGui::SameLine();
    }
    if (ImGui::Button(BKW_ICON_ARROWS_ROTATE "  Refresh")) {
        // Replaces the whole list, so no reference to an entry of app.mods may be held across this
        // call.
        app.mods = scanMods();
    }
    ImGui::SameLine();
    if (app.gamescope) {
        ImGui::AlignTextToFramePadding();
        ImGui::TextDisabled("Add mods from Desktop Mode, in %s", plainText(pathToUtf8(modsFolder())).c_str());
    } else if (ImGui::Button(BKW_ICON_FILE_LINES "  How to make a mod")) {
        shellOpen(modsFolder() / "README.txt");
    }
}

void drawNoMods() {
    // A bordered box six font heights tall; its width of 0 takes what is left of the line.
    ImGui::BeginChild("empty", {0.0f, 6.0f * ImGui::GetFontSize()}, true);
    ImGui::Spacing();
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted("No mods installed yet.");
    ImGui::PushStyleColor(ImGuiCol_Text, mutedGrey);
    ImGui::TextUnformatted("Put each mod in its own folder inside the mods folder, then press Refresh. A mod folder "
                           "holds files/ (disc files to replace), textures/ and an optional mod.ini.");
    ImGui::PopStyleColor();
    ImGui::PopTextWrapPos();
    ImGui::EndChild();
}

void drawModRow(ModInfo& mod, bool gamescope) {
    // The controls have the same labels in each row, so the folder name tells them apart. It also
    // keeps a row's ids unchanged when a refresh moves the mod to another place in the list.
    ImGui::PushID(mod.folderName.c_str());
    ImGui::TableNextRow();

    ImGui::TableNextColumn();
    // The check box has already changed mod.enabled when it returns true, so the save writes the
    // new state.
    if (ImGui::Checkbox("##on", &mod.enabled)) {
        saveModEnabled(mod);
    }

    // Names and descriptions come from the mod's maker: drawn as they are, never as a format.
    ImGui::TableNextColumn();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(mod.name.c_str());
    if (!mod.version.empty()) {
        ImGui::SameLine();
        ImGui::TextDisabled("v%s", mod.version.c_str());
    }
    if (!mod.author.empty()) {
        ImGui::SameLine();
        ImGui::TextDisabled("by %s", mod.author.c_str());
    }
    ImGui::PushStyleColor(ImGuiCol_Text, mutedGrey);
    ImGui::PushTextWrapPos(0.0f);
    if (!mod.description.empty()) {
        ImGui::TextUnformatted(mod.description.c_str());
    }
    ImGui::TextUnformatted(modSummary(mod).c_str());
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();

    ImGui::TableNextColumn();
    // A tiny negative width stretches the field to the right edge of its column.
    ImGui::SetNextItemWidth(-FLT_MIN);
    // The buttons step by 1, or by 10 with Ctrl held. No range is applied, so negative priorities
    // are possible.
    if (ImGui::InputInt("##priority", &mod.priority, 1, 10)) {
        saveModPriority(mod);
    }
    gui::setItemTooltip("Higher loads later and wins when two mods replace the same file.");

    // Has to agree with the column count in drawModTable: a fourth cell in a three-column table
    // would wrap into a new row.
    if (!gamescope) {
        ImGui::TableNextColumn();
        if (ImGui::Button(BKW_ICON_FOLDER_OPEN)) {
            shellOpen(mod.folderPath);
        }
        gui::setItemTooltip("Open this mod's folder");
    }
    ImGui::PopID();
}

void drawModTable(LauncherApp& app) {
    const float fontSize = ImGui::GetFontSize();
    const ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_BordersInnerH | ImGuiTableFlags_PadOuterX |
                                  ImGuiTableFlags_ScrollY;
    // ScrollY gives the table a child window of its own. When BeginTable returns false, EndTable
    // must not be called.
    if (!ImGui::BeginTable("mods", app.gamescope ? 3 : 4, flags)) {
        return;
    }
    // Keeps the header row in view while the mods scroll.
    ImGui::TableSetupScrollFreeze(0, 1);
    ImGui::TableSetupColumn("On", ImGuiTableColumnFlags_WidthFixed, 2.2f * fontSize);
    ImGui::TableSetupColumn("Mod", ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableSetupColumn("Priority", ImGuiTableColumnFlags_WidthFixed, 6.5f * fontSize);
    if (!app.gamescope) {
        ImGui::TableSetupColumn("", ImGuiTableColumnFlags_WidthFixed, 2.4f * fontSize);
    }
    ImGui::TableHeadersRow();
    // By reference, so that the row's controls change the entries of app.mods and not copies.
    for (ModInfo& mod : app.mods) {
        drawModRow(mod, app.gamescope);
    }
    ImGui::EndTable();
}

} // namespace

void drawModsPage(LauncherApp& app) {
    drawLoadModsRow(app.settings);
    drawFolderButtons(app);
    ImGui::Spacing();
    // Greys the list and blocks its clicks while mods are off; the switch and the folder buttons
    // above stay usable.
    ImGui::BeginDisabled(!app.settings.mods);
    if (app.mods.empty()) {
        drawNoMods();
    } else {
        drawModTable(app);
    }
    ImGui::EndDisabled();
}

} // namespace bkw
