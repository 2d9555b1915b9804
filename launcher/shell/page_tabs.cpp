/*
 * Draws the tab bar and the selected page, and carries out the gamepad's tab and scroll requests.
 * A step becomes `requestedTab`, which selects a tab by force; the tab the GUI then reports as
 * open becomes `currentTab`.
 */
#include "main_screen.h"

#include "imgui_compat.h"
#include "main_screen_model.h"
#include "page_table.h"

#include <imgui.h>

namespace bkw {

void drawPageTabs(LauncherApp& app)
{
    const float f = ImGui::GetFontSize();
    // The negative height leaves 3.6 text lines free below for the footer.
    ImGui::BeginChild("body", {0, -3.6f * f}, false, gui::ChildNavFlattened);
    if (ImGui::BeginTabBar("tabs")) {
        if (app.tabStep != 0)
            app.requestedTab = steppedTab(app.currentTab, app.tabStep);
        const auto& pages = launcherPages();
        for (int i = 0; i < pageCount; ++i) {
            const ImGuiTabItemFlags flags = i == app.requestedTab ? ImGuiTabItemFlags_SetSelected : 0;
            if (!ImGui::BeginTabItem(pages[i].title, nullptr, flags))
                continue;
            app.currentTab = i;
            // The child takes its padding when it begins, so the style is popped at once and the
            // page's own children keep the normal one.
            ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {1.2f * f, 0.6f * f});
            ImGui::BeginChild("page", {0, 0}, false, gui::ChildNavFlattened | ImGuiWindowFlags_AlwaysUseWindowPadding);
            ImGui::PopStyleVar();
            pages[i].draw(app);
            // Scaled by the frame time: at f = 20, a stick at 0.5 scrolls 400 pixels a second at
            // any frame rate.
            if (app.scroll != 0.0f)
                ImGui::SetScrollY(ImGui::GetScrollY() + f * app.scroll * 40.0f * ImGui::GetIO().DeltaTime);
            ImGui::EndChild();
            ImGui::EndTabItem();
        }
        ImGui::EndTabBar();
    }
    // Cleared after one frame; otherwise the tab would be forced again and clicks on others would
    // be undone.
    app.requestedTab = -1;
    ImGui::EndChild();
}

} // namespace bkw
