/*
 * Gives ImGui the launcher's look: a dark base, the launcher's own colours over it, then sizes and
 * font for the UI scale. It writes to the style of the current ImGui context, which must exist
 * before the call.
 */
#include "theme.h"

#include "imgui_compat.h"

namespace bkw {

namespace {

struct ColourEntry {
    ImGuiCol colour;
    ImVec4 value;
};

// Holds just the colours that differ from ImGui's dark set; a slot without an entry keeps the dark
// value.
const ColourEntry themeColours[] = {
    {ImGuiCol_TextDisabled, {0.62f, 0.66f, 0.70f, 1.0f}},
    {ImGuiCol_WindowBg, {0.086f, 0.098f, 0.114f, 1.0f}},
    {ImGuiCol_ChildBg, {0.118f, 0.133f, 0.153f, 1.0f}},
    {ImGuiCol_PopupBg, {0.118f, 0.133f, 0.153f, 0.98f}},
    {ImGuiCol_Border, {1.0f, 1.0f, 1.0f, 0.07f}},
    {ImGuiCol_FrameBg, {0.17f, 0.19f, 0.22f, 1.0f}},
    {ImGuiCol_FrameBgHovered, {0.22f, 0.25f, 0.29f, 1.0f}},
    {ImGuiCol_FrameBgActive, {0.25f, 0.29f, 0.33f, 1.0f}},
    {ImGuiCol_CheckMark, {0.33f, 0.78f, 0.36f, 1.0f}},
    {ImGuiCol_SliderGrab, {0.33f, 0.78f, 0.36f, 1.0f}},
    {ImGuiCol_SliderGrabActive, {0.40f, 0.86f, 0.42f, 1.0f}},
    {ImGuiCol_Button, {0.19f, 0.22f, 0.25f, 1.0f}},
    {ImGuiCol_ButtonHovered, {0.25f, 0.29f, 0.33f, 1.0f}},
    {ImGuiCol_ButtonActive, {0.29f, 0.33f, 0.38f, 1.0f}},
    {ImGuiCol_Header, {0.20f, 0.36f, 0.22f, 1.0f}},
    {ImGuiCol_HeaderHovered, {0.24f, 0.44f, 0.26f, 1.0f}},
    {ImGuiCol_HeaderActive, {0.28f, 0.52f, 0.30f, 1.0f}},
    {ImGuiCol_Separator, {1.0f, 1.0f, 1.0f, 0.08f}},
    {ImGuiCol_TabHovered, {0.24f, 0.44f, 0.26f, 1.0f}},
    {ImGuiCol_Tab, {0.14f, 0.16f, 0.18f, 1.0f}},
    {gui::ColTabSelected, {0.20f, 0.38f, 0.22f, 1.0f}},
    // The selected tab's overline colour (0.33, 0.78, 0.36) has no slot before ImGui 1.90.
    {ImGuiCol_TableHeaderBg, {0.14f, 0.16f, 0.18f, 1.0f}},
    {ImGuiCol_TableRowBgAlt, {1.0f, 1.0f, 1.0f, 0.025f}},
    {gui::ColNavCursor, {0.40f, 0.86f, 0.42f, 1.0f}},
};

} // namespace

void applyLauncherTheme(float scale)
{
    // Has to come first, because it writes the colours and would undo the table.
    ImGui::StyleColorsDark();
    ImGuiStyle& style = ImGui::GetStyle();
    style.WindowPadding = {20, 16};
    style.WindowRounding = 0;
    style.ChildRounding = 8;
    style.PopupRounding = 6;
    style.FramePadding = {10, 6};
    style.FrameRounding = 6;
    style.ItemSpacing = {10, 8};
    style.ScrollbarSize = 12;
    style.GrabRounding = 6;
    style.TabRounding = 6;
    for (const ColourEntry& c : themeColours)
        style.Colors[c.colour] = c.value;
    // Multiplies the sizes in place, so it must follow the assignments above: at 1.5 a frame
    // padding of 10 x 6 becomes 15 x 9.
    style.ScaleAllSizes(scale);
    // ScaleAllSizes does not touch fonts, so they get the factor separately while the base size
    // stays unscaled.
    gui::fontStyle().fontScaleDpi = scale;
    gui::fontStyle().fontSizeBase = baseFontSize;
}

} // namespace bkw
