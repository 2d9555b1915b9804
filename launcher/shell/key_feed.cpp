/*
 * Translates the window's key events into GUI input events, one by one in the order they came, so
 * typed text and key presses keep their sequence.
 */
#include "key_feed.h"

#include "imgui_compat.h"
#include "window.h"

namespace bkw {

namespace {

struct KeyRow {
    int key;
    ImGuiKey guiKey;
};

// A key without a row here never reaches the GUI through feedKeys; its event is dropped silently.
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
    // The GUI activates with Space and pages with these.
    {KeySpace, ImGuiKey_Space},
    {KeyPageUp, ImGuiKey_PageUp},
    {KeyPageDown, ImGuiKey_PageDown},
};

} // namespace

void feedKeys(const std::vector<KeyEvent>& events)
{
    for (const KeyEvent& e : events) {
        // A non-zero character marks a typed character; its key and down fields are then not
        // looked at.
        if (e.character != 0) {
            gui::addCharacterEvent(e.character);
            continue;
        }
        for (const KeyRow& row : keyFeed)
            if (row.key == e.key)
                gui::addKeyEvent(row.guiKey, e.down);
    }
}

} // namespace bkw
