/*
 * Draws the renderer, smoothness and texture settings, which the controls write straight to
 * app.settings. The chosen renderer decides whether HD textures can be switched; the other rows do
 * not depend on it.
 */
#include "graphics_page.h"

#include "setting_controls.h"
#include "setting_labels.h"
#include "setting_row.h"

#include <imgui.h>

namespace bkw {

void drawGraphicsPage(LauncherApp& app) {
    LauncherSettings& settings = app.settings;
    settingSection("Renderer");
    settingEnumCombo("Renderer", settings.renderer, rendererLabels);
    settingNote("The GPU renderer is faster on every PC tested and allows higher resolutions. The CPU renderer is "
                "pixel-exact but needs a fast many-core processor.");

    ImGui::Spacing();
    settingSection("Smoothness");
    settingCheckbox("Frame generation", "Show the game's 30 FPS at ~60 FPS", settings.framegen);
    settingNote("Adds in-between frames. Needs at least 2 processor threads.");
    settingCheckbox("VSync", "Sync to the monitor", settings.vsync);
    settingNote("Recommended. Off uses a 60 FPS timer instead (may tear).");

    ImGui::Spacing();
    settingSection("Textures");
    // Read after the renderer combo, so a switch to the CPU renderer greys the checkbox and
    // changes its note in the same draw. hdTextures keeps its value meanwhile.
    const bool cpu = settings.renderer == Renderer::Cpu;
    ImGui::BeginDisabled(cpu);
    settingCheckbox("HD textures", "Use high-resolution texture packs", settings.hdTextures);
    // Ends before the title logo's checkbox, which stays usable with both renderers.
    ImGui::EndDisabled();
    settingNote(cpu ? "GPU renderer only." : "Sharper button icons and logo, and HD pictures from mods.");
    settingCheckbox("Title logo", "Brackwen title logo", settings.branding);
    settingNote("Brackwen's own logo on the title screen: the game's logo with a ribbon added. Switch it off to see "
                "the logo the game was released with.");
}

} // namespace bkw
