#pragma once

// The row layout every page shares: the label at the left, the control at 11 font heights, at
// most 22 font heights wide; section titles and the help notes under a control.

namespace bkw {

// Starts a row with `label` and sets the width of the control that follows; returns that width.
float settingRow(const char* label);

// A row whose controls are identified within its label, so that equal control labels ("##v")
// on different rows stay apart. Ends with its scope.
class ScopedSettingRow {
public:
    explicit ScopedSettingRow(const char* label);
    ~ScopedSettingRow();
    ScopedSettingRow(const ScopedSettingRow&) = delete;
    ScopedSettingRow& operator=(const ScopedSettingRow&) = delete;

    // The width settingRow gave the row's first control.
    float width() const { return width_; }

private:
    float width_;
};

// Spacing, the title in the accent green, a separator, spacing.
void settingSection(const char* title);

// A help text under a control: from the value column, muted, wrapped at the page's edge.
void settingNote(const char* text);

// The x at which a row's controls and notes begin.
float settingValueColumn();

} // namespace bkw
