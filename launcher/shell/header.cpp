/*
 * Draws the top strip of the main window: logo and title on the left, button hints on the right
 * while a gamepad is present. Lengths are multiples of the font size, so the strip grows with the
 * text. Logo and hints go straight to the draw list and leave the layout cursor alone; the title
 * lines move it.
 */
#include "main_screen.h"

#include "imgui_compat.h"
#include "launcher_colours.h"

#include <imgui.h>

namespace bkw {

namespace {

// The four triangles share the point `inner`, a little right of the centre line. With h = 100, l
// is 95 and m is 34.2, so the left corner lies 2.2 left of `x`.
void drawLogo(ImDrawList* draw, float x, float y, float h)
{
    const float cx = x + 0.32f * h, cy = y + 0.5f * h;
    const float l = 0.95f * h, m = 0.36f * l;
    const ImVec2 top{cx, cy - l / 2}, bottom{cx, cy + l / 2};
    const ImVec2 left{cx - m, cy - 0.12f * l}, right{cx + m, cy - 0.12f * l};
    const ImVec2 inner{cx + 0.15f * m, cy - 0.12f * l + 0.06f * l};
    draw->AddTriangleFilled(top, left, inner, IM_COL32(120, 230, 120, 255));
    draw->AddTriangleFilled(top, inner, right, IM_COL32(70, 185, 80, 255));
    draw->AddTriangleFilled(left, bottom, inner, IM_COL32(60, 170, 70, 255));
    draw->AddTriangleFilled(inner, bottom, right, IM_COL32(35, 125, 50, 255));
}

} // namespace

void drawHeader(LauncherApp& app)
{
    const float f = ImGui::GetFontSize();
    const float h = 2.6f * f;
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    ImDrawList* draw = ImGui::GetWindowDrawList();

    if (app.gamepadPresent) {
        const char* hint = "A  select     B  back     LB / RB  tabs     START  play";
        const float width = ImGui::CalcTextSize(hint).x;
        const float right = origin.x + ImGui::GetContentRegionAvail().x;
        draw->AddText({right - width, origin.y + (h - f) / 2}, ImGui::GetColorU32(ImGuiCol_TextDisabled), hint);
    }

    drawLogo(draw, origin.x, origin.y, h);

    const float textX = origin.x + 0.8f * h;
    ImGui::SetCursorScreenPos({textX, origin.y - 0.1f * f});
    // The factor 1.9 has to agree with the title size that addLauncherFonts() bakes.
    gui::pushFont(app.titleFont, 1.9f * gui::fontStyle().fontSizeBase);
    ImGui::TextUnformatted("Brackwen");
    gui::popFont();
    ImGui::SetCursorScreenPos({textX, ImGui::GetCursorScreenPos().y - 0.35f * f});
    ImGui::TextDisabled("The Ambrels 2  -  PS2 recompiled for PC");

    // Sets the start of the next part regardless of where the text left the cursor: at f = 20, 60
    // below the origin.
    ImGui::SetCursorScreenPos({origin.x, origin.y + h + 0.4f * f});
}

} // namespace bkw
