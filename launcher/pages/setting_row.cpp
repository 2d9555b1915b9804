/*
 * Lays out setting rows, section titles and notes in font heights, so they scale with the text. At
 * a font size of 17 the controls begin at 187 pixels and are at most 374 wide.
 */
#include "setting_row.h"

#include "launcher_colours.h"

#include <algorithm>
#include <imgui.h>

namespace bkw {

float settingValueColumn() { return 11.0f * ImGui::GetFontSize(); }

float settingRow(const char* label) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(label);
    ImGui::SameLine(settingValueColumn());
    // A narrow window shrinks the control to the space left after the label column.
    const float width = std::min(22.0f * ImGui::GetFontSize(), ImGui::GetContentRegionAvail().x);
    // Holds for the next item only; a second control in the row needs a width of its own.
    ImGui::SetNextItemWidth(width);
    return width;
}

// The id is pushed after the label is drawn and popped by the destructor, so both must happen in
// the same ImGui window.
ScopedSettingRow::ScopedSettingRow(const char* label) : width_(settingRow(label)) { ImGui::PushID(label); }

ScopedSettingRow::~ScopedSettingRow() { ImGui::PopID(); }

void settingSection(const char* title) {
    ImGui::Spacing();
    ImGui::PushStyleColor(ImGuiCol_Text, accentGreen);
    ImGui::TextUnformatted(title);
    ImGui::PopStyleColor();
    ImGui::Separator();
    ImGui::Spacing();
}

void settingNote(const char* text) {
    ImGui::SetCursorPosX(settingValueColumn());
    ImGui::PushStyleColor(ImGuiCol_Text, mutedGrey);
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(text);
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
    ImGui::Spacing();
}

} // namespace bkw
