/*
 * Fills the whole viewport with one fixed window and draws the screen's parts into it from top to
 * bottom. The parts share `app`, so a request set by an earlier one can be acted on by a later one
 * in the same frame.
 */
#include "main_screen.h"

#include <imgui.h>

namespace bkw {

void drawMainScreen(LauncherApp& app)
{
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->Pos);
    ImGui::SetNextWindowSize(viewport->Size);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
        ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
        ImGuiWindowFlags_NoBringToFrontOnFocus;
    ImGui::Begin("launcher", nullptr, flags);
    drawHeader(app);
    drawPageTabs(app);
    drawFooter(app);
    drawDialogs(app);
    ImGui::End();
}

} // namespace bkw
