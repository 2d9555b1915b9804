/*
 * Draws a green title, a separator and a muted, wrapped line; both texts go through "%s", so a
 * percent sign prints as typed.
 */
#include "page_placeholder.h"

#include "launcher_colours.h"

#include <imgui.h>

namespace bkw {

void drawPagePlaceholder(const char* title, const char* comesHere)
{
    ImGui::Spacing();
    ImGui::TextColored(accentGreen, "%s", title);
    ImGui::Separator();
    ImGui::Spacing();
    ImGui::PushStyleColor(ImGuiCol_Text, mutedGrey);
    ImGui::TextWrapped("%s", comesHere);
    ImGui::PopStyleColor();
}

} // namespace bkw
