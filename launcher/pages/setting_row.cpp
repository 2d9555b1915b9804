#include "setting_row.h"

#include "launcher_colours.h"

#include <algorithm>
#include <imgui.h>

namespace bkw {

float settingRow(const char* label) {
    const float fontSize = ImGui::GetFontSize();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(label);
    ImGui::SameLine(11.0f * fontSize);
    const float width = std::min(22.0f * fontSize, ImGui::GetContentRegionAvail().x);
    ImGui::SetNextItemWidth(width);
    return width;
}

void settingSection(const char* title) {
    ImGui::Spacing();
    ImGui::PushStyleColor(ImGuiCol_Text, accentGreen);
    ImGui::TextUnformatted(title);
    ImGui::PopStyleColor();
    ImGui::Separator();
    ImGui::Spacing();
}

void settingNote(const char* text) {
    ImGui::SetCursorPosX(11.0f * ImGui::GetFontSize());
    ImGui::PushStyleColor(ImGuiCol_Text, mutedGrey);
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(text);
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
    ImGui::Spacing();
}

} // namespace bkw
