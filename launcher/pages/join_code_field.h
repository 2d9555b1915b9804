#pragma once

#include <imgui.h>

namespace bkw {

// The text-input callback of the join-code field, for its character-filter and edit events. Its
// user data is the field's remembered length (an int), the length after the previous edit.
int joinCodeInputCallback(ImGuiInputTextCallbackData* data);

} // namespace bkw
