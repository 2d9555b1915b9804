/*
 * Draws the resolution, window and picture settings. drawDisplayPage puts the internal resolution
 * first, then either the window rows or, under gamescope, a fixed line saying the game fills the
 * screen, and the picture rows last. The internal resolution (how sharp the 3D is drawn) and the
 * window size are separate settings and do not change each other. Controls write to app.settings
 * at once, and previews and notes are built from those values at each draw. Choices that do not
 * apply are greyed and not reset.
 */
#include "display_page.h"

#include "launcher_colours.h"
#include "setting_controls.h"
#include "setting_labels.h"
#include "setting_row.h"
#include "window_sizes.h"

#include <cstdio>
#include <imgui.h>

namespace bkw {

namespace {

const char* const fitToScreen = "Fit to screen (default)";

// A resolution button; the chosen one in the main button's colours.
bool resolutionButton(const char* label, bool selected, float width) {
    // Three colours are pushed and three popped under the same condition; the two must stay in
    // step, or the colours would leak into later widgets or the stack would underflow.
    if (selected) {
        ImGui::PushStyleColor(ImGuiCol_Button, accentGreen);
        ImGui::PushStyleColor(ImGuiCol_ButtonHovered, accentGreenLight);
        ImGui::PushStyleColor(ImGuiCol_Text, mainButtonText);
    }
    const bool pressed = ImGui::Button(label, {width, 0.0f});
    if (selected) {
        ImGui::PopStyleColor(3);
    }
    return pressed;
}

void drawResolutionRow(LauncherSettings& settings) {
    const bool cpu = settings.renderer == Renderer::Cpu;
    ImGui::BeginDisabled(cpu);
    {
        ScopedSettingRow row("Internal resolution");
        // Five buttons with four gaps of 2 pixels. For a row 500 pixels wide each button gets 98,
        // together 490 + 8 = 498, so they fit on one line.
        const float buttonWidth = row.width() / 5.0f - 2.0f;
        // Scale 0 stands for Auto; 1 to 4 multiply the original 640 x 512.
        for (int scale = 0; scale <= 4; ++scale) {
            if (scale > 0) {
                ImGui::SameLine(0.0f, 2.0f);
            }
            char label[8];
            if (scale == 0) {
                std::snprintf(label, sizeof label, "Auto");
            } else {
                std::snprintf(label, sizeof label, "%dx", scale);
            }
            // With the CPU renderer no button is marked as chosen, since the scale has no effect
            // there; settings.scale is kept for a return to the GPU renderer.
            if (resolutionButton(label, !cpu && settings.scale == scale, buttonWidth)) {
                settings.scale = scale;
            }
        }
    }
    ImGui::EndDisabled();

    // Comes after the buttons, so the note already describes a scale clicked in this draw.
    if (cpu) {
        settingNote("The CPU renderer always draws at the original 640 x 512. Pick the GPU renderer to render "
                    "sharper.");
    } else if (settings.scale == 0) {
        settingNote("Up to 3x (1920 x 1536), lowered while your graphics card cannot keep up and raised again when "
                    "it can.");
    } else {
        const char* suffix = settings.scale == 1 ? " (original)" : settings.scale == 3 ? " (default)" : "";
        char note[200];
        // Scale 3 gives 640 * 3 = 1920 and 512 * 3 = 1536, shown as "1920 x 1536 (default)".
        std::snprintf(note, sizeof note, "%d x %d%s. How sharp the 3D is drawn; higher needs a stronger graphics card.",
                      640 * settings.scale, 512 * settings.scale, suffix);
        settingNote(note);
    }
}

void drawPictureRows(LauncherSettings& settings) {
    settingSection("Picture");
    settingEnumCombo("Aspect ratio", settings.aspect, aspectLabels);
    settingNote("4:3 is how the game was made. 16:9 is true widescreen: the game shows more to the sides instead of "
                "stretching. Stretch just pulls the 4:3 picture wider.");
    settingEnumCombo("Scaling filter", settings.filter, filterLabels);
    settingNote("How the picture is scaled up to the window.");
    settingEnumCombo("Interlace merge", settings.interlace, interlaceLabels);
    settingNote("Sharp keeps full detail; Soft blends lines like a CRT TV did (GPU renderer).");
    ImGui::Spacing();
}

} // namespace

// While windowFit is set it takes precedence over the stored width and height. Fullscreen greys
// the size list but not its own checkbox, so it can be switched off again here.
void drawWindowSizeCombo(LauncherApp& app) {
    LauncherSettings& settings = app.settings;
    {
        ScopedSettingRow row("Window size");
        char preview[32];
        // Built from the settings and not from the list, so a stored size that does not fit this
        // monitor, and so has no entry, is still shown.
        if (settings.windowFit) {
            std::snprintf(preview, sizeof preview, "%s", fitToScreen);
        } else {
            std::snprintf(preview, sizeof preview, "%d x %d", settings.windowWidth, settings.windowHeight);
        }
        ImGui::BeginDisabled(settings.fullscreen);
        if (ImGui::BeginCombo("##window", preview)) {
            if (ImGui::Selectable(fitToScreen, settings.windowFit)) {
                // Leaves windowWidth and windowHeight as they are; only the flag decides that they
                // are not used.
                settings.windowFit = true;
            }
            for (const WindowSize& size : windowSizesFitting(app.monitorWidth, app.monitorHeight)) {
                char label[48];
                std::snprintf(label, sizeof label, "%d x %d  (%s)", size.width, size.height, windowSizeAspect(size));
                // The windowFit test keeps a single entry marked: the stored size may equal one in
                // the list while "Fit to screen" is the choice.
                const bool selected =
                    !settings.windowFit && settings.windowWidth == size.width && settings.windowHeight == size.height;
                if (ImGui::Selectable(label, selected)) {
                    // The flag must be cleared along with storing the size, or "Fit to screen"
                    // would stay the choice.
                    settings.windowFit = false;
                    settings.windowWidth = size.width;
                    settings.windowHeight = size.height;
                }
            }
            ImGui::EndCombo();
        }
        ImGui::EndDisabled();
    }
    char note[96];
    std::snprintf(note, sizeof note, "Your screen is %d x %d. The window can still be resized while playing.",
                  app.monitorWidth, app.monitorHeight);
    settingNote(note);

    settingCheckbox("Fullscreen", "Start in borderless fullscreen", settings.fullscreen);
    settingNote("F11 switches between window and fullscreen at any time.");
}

void drawDisplayPage(LauncherApp& app) {
    LauncherSettings& settings = app.settings;
    settingSection("Resolution");
    drawResolutionRow(settings);
    // Under gamescope the row is plain text and settings.fullscreen is not changed.
    if (app.gamescope) {
        {
            ScopedSettingRow row("Screen");
            ImGui::TextUnformatted("Fullscreen");
        }
        settingNote("In Steam Deck Game Mode the game always fills the screen.");
    } else {
        drawWindowSizeCombo(app);
    }
    drawPictureRows(settings);
}

} // namespace bkw
