#include "imgui_compat.h"

#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <vector>

namespace bkw::gui {

namespace {

// Indexed by GamepadKey, so the entries have to keep the order of its enumerators.
constexpr std::array<ImGuiNavInput, static_cast<int>(GamepadKey::Count)> navInputOf = {
    ImGuiNavInput_DpadUp,
    ImGuiNavInput_DpadDown,
    ImGuiNavInput_DpadLeft,
    ImGuiNavInput_DpadRight,
    ImGuiNavInput_Activate,
    ImGuiNavInput_Cancel,
    ImGuiNavInput_Menu,
    ImGuiNavInput_Input,
    ImGuiNavInput_LStickUp,
    ImGuiNavInput_LStickDown,
    ImGuiNavInput_LStickLeft,
    ImGuiNavInput_LStickRight,
};

enum class Target { Keyboard, Gamepad, Character };

struct InputEvent {
    Target target;
    int index; // native key index, GamepadKey, or a character's code point
    bool down;
    float value;
};

struct InputQueue {
    std::deque<InputEvent> events;
    std::array<float, static_cast<int>(GamepadKey::Count)> gamepad{};
    bool gamepadConnected = false;
    bool enterHeld = false; // Return or keypad Enter, at the last frame
    bool enterActivates = false; // the press began while no text was being edited
};

InputQueue& queue()
{
    static InputQueue q;
    return q;
}

struct BakedSize {
    ImFont* family;
    float baseSize;
    ImFont* baked;
};

std::vector<BakedSize>& bakedSizes()
{
    static std::vector<BakedSize> sizes;
    return sizes;
}

bool isKeyDown(const ImGuiIO& io, ImGuiKey key)
{
    const int index = io.KeyMap[key];
    return index >= 0 && index < IM_ARRAYSIZE(io.KeysDown) && io.KeysDown[index];
}

bool isEditingText()
{
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    return g.ActiveId != 0 && g.ActiveId == g.InputTextState.ID;
}

// Newer versions activate the focused item with Return and keypad Enter as they do with Space,
// and take both for text input where an item offers it (a slider's typed value); 1.86 has only
// Return, and only for text input. A text field being edited keeps both keys for itself, also
// while the key that ended the editing is still held.
void feedEnterAsActivation(ImGuiIO& io, InputQueue& q)
{
    const bool down = isKeyDown(io, ImGuiKey_Enter) || isKeyDown(io, ImGuiKey_KeyPadEnter);
    if (down && !q.enterHeld)
        q.enterActivates = !isEditingText();
    q.enterHeld = down;
    if (down && q.enterActivates && (io.ConfigFlags & ImGuiConfigFlags_NavEnableKeyboard)) {
        io.NavInputs[ImGuiNavInput_Activate] = 1.0f;
        io.NavInputs[ImGuiNavInput_Input] = 1.0f;
    }
}

} // namespace

void addKeyEvent(ImGuiKey key, bool down)
{
    const int index = ImGui::GetIO().KeyMap[key];
    // A key without a native index has -1 in KeyMap; its event is dropped.
    if (index >= 0 && index < IM_ARRAYSIZE(ImGui::GetIO().KeysDown))
        queue().events.push_back({Target::Keyboard, index, down, down ? 1.0f : 0.0f});
}

void addCharacterEvent(unsigned int codepoint)
{
    queue().events.push_back({Target::Character, static_cast<int>(codepoint), true, 0.0f});
}

void addGamepadKeyEvent(GamepadKey key, bool down) { addGamepadAnalogEvent(key, down, down ? 1.0f : 0.0f); }

void addGamepadAnalogEvent(GamepadKey key, bool down, float value)
{
    // A release stores 0 whatever value came with it.
    queue().events.push_back({Target::Gamepad, static_cast<int>(key), down, down ? value : 0.0f});
}

void setGamepadConnected(bool connected) { queue().gamepadConnected = connected; }

void applyQueuedInput()
{
    ImGuiIO& io = ImGui::GetIO();
    InputQueue& q = queue();
    // Like the input queue of newer versions: one change per key and frame, in order; the rest
    // waits for the next frame, so a press and its release never cancel out unseen.
    // A character behind a key change waits for the frame after it: the change may open the
    // field that takes the character.
    std::vector<std::pair<Target, int>> touched;
    bool keyChanged = false;
    while (!q.events.empty()) {
        const InputEvent e = q.events.front();
        if (e.target == Target::Character) {
            if (keyChanged)
                break;
            q.events.pop_front();
            io.AddInputCharacter(static_cast<unsigned int>(e.index));
            continue;
        }
        keyChanged = keyChanged || e.target == Target::Keyboard;
        const std::pair<Target, int> id{e.target, e.index};
        if (std::find(touched.begin(), touched.end(), id) != touched.end())
            break;
        touched.push_back(id);
        q.events.pop_front();
        if (e.target == Target::Keyboard)
            io.KeysDown[e.index] = e.down;
        else
            q.gamepad[e.index] = e.value;
    }
    if (q.gamepadConnected)
        io.BackendFlags |= ImGuiBackendFlags_HasGamepad;
    else
        io.BackendFlags &= ~ImGuiBackendFlags_HasGamepad;
    for (std::size_t k = 0; k < q.gamepad.size(); ++k)
        io.NavInputs[navInputOf[k]] = std::max(io.NavInputs[navInputOf[k]], q.gamepad[k]);
    feedEnterAsActivation(io, q);
}

void resetQueuedInput() { queue() = InputQueue{}; }

FontStyle& fontStyle()
{
    static FontStyle style;
    return style;
}

void registerFontSize(ImFont* family, float baseSize, ImFont* baked)
{
    bakedSizes().push_back({family, baseSize, baked});
}

void forgetFontSizes() { bakedSizes().clear(); }

void pushFont(ImFont* family, float baseSize)
{
    // The tolerance lets computed sizes match despite rounding. Found or not, exactly one font is
    // pushed, so each call pairs with one popFont.
    for (const BakedSize& s : bakedSizes())
        if (s.family == family && std::fabs(s.baseSize - baseSize) < 0.01f) {
            ImGui::PushFont(s.baked);
            return;
        }
    ImGui::PushFont(family);
}

void popFont() { ImGui::PopFont(); }

void setItemTooltip(const char* text)
{
    // The "%s" keeps percent signs in the text from being read as formats.
    if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("%s", text);
}

void focusLastItemWithNavCursor()
{
    // Reads the last item and the current window, so it has to be called right after the item,
    // before its window ends.
    ImGuiContext& g = *ImGui::GetCurrentContext();
    ImGui::FocusWindow(g.CurrentWindow);
    ImGui::SetFocusID(g.LastItemData.ID, g.CurrentWindow);
    // A window that appears this frame asks for its first item; that answer, due at the end of
    // the frame, would take the focus away again.
    g.NavInitRequest = false;
    g.NavInitResultId = 0;
    g.NavDisableHighlight = false;
    g.NavDisableMouseHover = true;
}

bool isLastItemNavFocused()
{
    ImGuiContext& g = *ImGui::GetCurrentContext();
    // Items without an ID, such as plain text, have 0 and would otherwise match when nothing is
    // focused.
    return g.NavId != 0 && g.NavId == g.LastItemData.ID;
}

} // namespace bkw::gui
