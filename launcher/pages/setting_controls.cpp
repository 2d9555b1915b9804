/*
 * Puts a check box or a combo box into a labelled row and reports a change to the caller. The
 * ScopedSettingRow lives to the end of each function, so the control's id lies within the row's
 * label.
 */
#include "setting_controls.h"

#include "setting_row.h"

#include <imgui.h>

namespace bkw {

bool settingCheckbox(const char* label, const char* box, bool& value) {
    ScopedSettingRow row(label);
    return ImGui::Checkbox(box, &value);
}

bool settingCombo(const char* label, int& index, std::span<const char* const> labels) {
    ScopedSettingRow row(label);
    const int count = static_cast<int>(labels.size());
    // A value from outside the list shows an empty preview rather than reading past it.
    const char* preview = index >= 0 && index < count ? labels[static_cast<size_t>(index)] : "";
    bool chosen = false;
    if (ImGui::BeginCombo("##v", preview)) {
        for (int i = 0; i < count; ++i) {
            // Picking the entry already shown also counts as a choice, so the result can be true
            // with index unchanged.
            if (ImGui::Selectable(labels[static_cast<size_t>(i)], i == index)) {
                index = i;
                chosen = true;
            }
            if (i == index) {
                // Opens the list with keyboard or gamepad focus on the current entry; an index
                // outside the list focuses none.
                ImGui::SetItemDefaultFocus();
            }
        }
        ImGui::EndCombo();
    }
    return chosen;
}

} // namespace bkw
