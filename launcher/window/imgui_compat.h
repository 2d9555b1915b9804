#pragma once

// What the launcher needs of a newer Dear ImGui, written over the 1.86 that Debian ships: input
// events queued and trickled one change of a key per frame (so a key pressed and released between
// two frames is still seen), Return and keypad Enter activating the focused item, gamepad keys
// with analog values, the newer names of colours and
// flags, font sizes picked per call, tooltips on disabled items and the navigation cursor.
// Pages and the shell use these names instead of the 1.86 spellings, so the move to a newer
// library touches this header only.

#include <imgui.h>

namespace bkw::gui {

// The gamepad keys of newer ImGui versions.
enum class GamepadKey : int {
    DpadUp,
    DpadDown,
    DpadLeft,
    DpadRight,
    FaceDown,
    FaceRight,
    FaceLeft,
    FaceUp,
    LStickUp,
    LStickDown,
    LStickLeft,
    LStickRight,
    Count,
};

// Keyboard keys by ImGui key (ImGuiKey_Tab ...). The key's native index comes from io.KeyMap.
void addKeyEvent(ImGuiKey key, bool down);
// A typed character (a Unicode code point). It waits behind the key changes queued before it, so
// that a letter typed right after Return reaches the text field that Return opened, however late
// the frame that takes both.
void addCharacterEvent(unsigned int codepoint);
void addGamepadKeyEvent(GamepadKey key, bool down);
void addGamepadAnalogEvent(GamepadKey key, bool down, float value);
// Whether a gamepad is connected; without one the library ignores gamepad navigation.
void setGamepadConnected(bool connected);
// Hands the queued events to the library, and Return and keypad Enter to its navigation as
// activation; call right before ImGui::NewFrame.
void applyQueuedInput();
// Forgets queued events and held gamepad keys (a new context starts clean).
void resetQueuedInput();

// Colour and flag names of newer versions.
inline constexpr ImGuiCol ColTabSelected = ImGuiCol_TabActive;
inline constexpr ImGuiCol ColNavCursor = ImGuiCol_NavHighlight;
inline constexpr ImGuiWindowFlags ChildNavFlattened = ImGuiWindowFlags_NavFlattened;

// The style's font sizes of newer versions: the base size in unscaled pixels and the DPI scale.
struct FontStyle {
    float fontSizeBase = 13.0f;
    float fontScaleDpi = 1.0f;
};
FontStyle& fontStyle();

// Newer versions draw one font at any size. Here every size a caller uses is baked in advance
// at the window's scale and registered for its family (the font passed as `family`).
void registerFontSize(ImFont* family, float baseSize, ImFont* baked);
void forgetFontSizes();
// Pushes `family` at `baseSize` unscaled pixels; a size that was not baked falls back to the
// family's own size (and shows up as such in screenshots).
void pushFont(ImFont* family, float baseSize);
void popFont();

// A tooltip for the last item that also shows while the item is disabled.
void setItemTooltip(const char* text);
// Gives the last item keyboard/gamepad focus and shows the navigation cursor on it.
void focusLastItemWithNavCursor();
// Whether the last item is the one the navigation cursor is on.
bool isLastItemNavFocused();

} // namespace bkw::gui
