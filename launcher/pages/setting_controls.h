#pragma once

// The controls most rows hold, each in a row of its own (setting_row.h): a check box and a
// combo box over the labels of one of the settings' enumerations.

#include <span>

namespace bkw {

// Row `label` with the check box `box` bound to `value`; true in the frame it was changed.
bool settingCheckbox(const char* label, const char* box, bool& value);

// Row `label` with a combo box listing `labels`, `index` the entry shown; true when the player
// chose an entry.
bool settingCombo(const char* label, int& index, std::span<const char* const> labels);

template <typename Enumeration>
bool settingEnumCombo(const char* label, Enumeration& value, std::span<const char* const> labels) {
    int index = static_cast<int>(value);
    if (!settingCombo(label, index, labels)) {
        return false;
    }
    value = static_cast<Enumeration>(index);
    return true;
}

} // namespace bkw
