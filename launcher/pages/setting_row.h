#pragma once

// The row layout every page shares: the label at the left, the control at 11 font heights, at
// most 22 font heights wide; section titles and the help notes under a control.

namespace bkw {

// Starts a row with `label` and sets the width of the control that follows; returns that width.
float settingRow(const char* label);

// Spacing, the title in the accent green, a separator, spacing.
void settingSection(const char* title);

// A help text under a control: from the value column, muted, wrapped at the page's edge.
void settingNote(const char* text);

} // namespace bkw
