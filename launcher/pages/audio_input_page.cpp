/*
 * Draws the sound and controller settings. The controls edit app.settings in place through
 * references and pointers, so a change holds from the same draw on and there is no separate apply
 * step here.
 */
#include "audio_input_page.h"

#include "setting_controls.h"
#include "setting_labels.h"
#include "setting_row.h"

#include <imgui.h>

namespace bkw {

void drawAudioInputPage(LauncherApp& app) {
    LauncherSettings& settings = app.settings;
    settingSection("Audio");
    settingCheckbox("Sound", "Play sound", settings.audio);
    // Read after the Sound checkbox, so switching sound off greys the slider in the same draw. The
    // volume keeps its value for when sound is switched on again.
    ImGui::BeginDisabled(!settings.audio);
    {
        ScopedSettingRow row("Volume");
        // Clamped also when the value is typed in (Ctrl+click).
        ImGui::SliderInt("##volume", &settings.volume, 0, 100, "%d%%", ImGuiSliderFlags_AlwaysClamp);
    }
    ImGui::EndDisabled();
    settingNote("The game mixes very loud, like a real PS2; 50% is a comfortable start.");

    ImGui::Spacing();
    settingSection("Controls");
    settingEnumCombo("Button icons", settings.glyphs, glyphsLabels);
    settingNote("Which buttons the game shows in its hints.");
    settingCheckbox("Vibration", "Controller rumble", settings.rumble);
    settingCheckbox("Steam Input", "Use Steam's virtual controller", settings.steamInput);
    settingNote("Leave off unless you set up a Steam Input layout; off reads your controller directly.");
}

} // namespace bkw
