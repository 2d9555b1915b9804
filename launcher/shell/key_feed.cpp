#include "key_feed.h"

#include "imgui_compat.h"
#include "window.h"

namespace bkw {

namespace {

struct KeyRow {
    int key;
    ImGuiKey guiKey;
};

constexpr KeyRow keyFeed[] = {
    {KeyBackspace, ImGuiKey_Backspace},
    {KeyDelete, ImGuiKey_Delete},
    {KeyEnter, ImGuiKey_Enter},
    {KeyKeypadEnter, ImGuiKey_KeyPadEnter},
    {KeyTab, ImGuiKey_Tab},
    {KeyEscape, ImGuiKey_Escape},
    {KeyLeft, ImGuiKey_LeftArrow},
    {KeyRight, ImGuiKey_RightArrow},
    {KeyUp, ImGuiKey_UpArrow},
    {KeyDown, ImGuiKey_DownArrow},
    {KeyHome, ImGuiKey_Home},
    {KeyEnd, ImGuiKey_End},
    // The GUI activates with Space and pages with these; its 1.86 backend loses their quick
    // presses just as it loses the others'.
    {KeySpace, ImGuiKey_Space},
    {KeyPageUp, ImGuiKey_PageUp},
    {KeyPageDown, ImGuiKey_PageDown},
};

} // namespace

void feedQuickKeys(const std::vector<int>& pressed, const std::function<bool(int)>& isDown)
{
    for (int key : pressed) {
        if (isDown(key))
            continue; // held: the backend has it
        for (const KeyRow& row : keyFeed)
            if (row.key == key) {
                gui::addKeyEvent(row.guiKey, true);
                gui::addKeyEvent(row.guiKey, false);
            }
    }
}

} // namespace bkw
