#pragma once

// A page drawn without a window: a GUI context of its own, one frame at a time, the frame's text
// captured, and controls pressed by their identity as the keyboard would press them.

#include "launcher_app.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace pagetest {

class PageHarness {
public:
    PageHarness() {
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.DisplaySize = ImVec2(1280, 2000);
        io.DeltaTime = 1.0f / 60.0f;
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    }
    ~PageHarness() { ImGui::DestroyContext(); }
    PageHarness(const PageHarness&) = delete;
    PageHarness& operator=(const PageHarness&) = delete;

    // Draws one frame of `page` and returns every text it showed, popups included.
    template <typename Page>
    std::string frame(Page page, bkw::LauncherApp& app) {
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::LogToBuffer();
        page(app);
        const std::string text = GImGui->LogBuffer.c_str();
        ImGui::LogFinish();
        ImGui::End();
        ImGui::Render();
        return text;
    }

    // Clicks the control whose identity is `path` (its scopes, then its label), drawn into
    // `window` (the page when none) from the identity `seed` (the window's own when 0), with the
    // mouse, as a player does: its place is found through the keyboard focus, then the mouse
    // moves there, presses and releases. Returns the text of the last frame. A disabled control
    // takes no click; one that is not drawn fails the test.
    template <typename Page>
    std::string click(Page page, bkw::LauncherApp& app, std::initializer_list<const char*> path,
                      ImGuiWindow* window = nullptr, ImGuiID seed = 0) {
        if (window == nullptr) {
            window = ImGui::FindWindowByName("page");
        }
        ImGuiID id = seed != 0 ? seed : window->ID;
        for (const char* part : path) {
            id = ImHashStr(part, 0, id);
        }
        ImGuiContext& g = *GImGui;
        // A window that has just appeared hands its keyboard focus to its first control within
        // the next frames; that settles first.
        frame(page, app);
        frame(page, app);
        ImGui::SetFocusID(id, window);
        frame(page, app);
        if (g.NavId != id || g.NavWindow == nullptr) {
            ADD_FAILURE() << "no control " << *(path.end() - 1) << " was drawn";
            return {};
        }
        const ImRect rect = g.NavWindow->NavRectRel[g.NavLayer];
        ImGuiIO& io = ImGui::GetIO();
        // The focus rectangle is kept relative to where the window's content starts.
        const ImVec2 origin = g.NavWindow->DC.CursorStartPos;
        const ImVec2 target(origin.x + (rect.Min.x + rect.Max.x) / 2, origin.y + (rect.Min.y + rect.Max.y) / 2);
        // The mouse has to be seen moving before it takes over from the keyboard focus.
        io.MousePos = ImVec2(target.x - 1, target.y - 1);
        frame(page, app);
        io.MousePos = target;
        frame(page, app);
        io.MouseDown[0] = true;
        frame(page, app);
        io.MouseDown[0] = false;
        std::string text = frame(page, app);
        io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
        return text;
    }

    // The window of the open combo box's list.
    static ImGuiWindow* openCombo() { return ImGui::FindWindowByName("##Combo_00"); }
    // The child window whose name, under the page, begins with `name`.
    static ImGuiWindow* childWindow(const std::string& name) {
        for (ImGuiWindow* window : GImGui->Windows) {
            if (std::string(window->Name).rfind("page/" + name, 0) == 0) {
                return window;
            }
        }
        return nullptr;
    }
    static ImGuiID id(const char* label) { return ImHashStr(label, 0, ImGui::FindWindowByName("page")->ID); }

    static bool shows(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
};

} // namespace pagetest
