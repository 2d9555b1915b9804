/*
 * Edits a std::string through a fixed buffer that ImGui can write to, cutting longer text at a
 * character boundary first.
 */
#include "setting_text_input.h"

#include "setting_row.h"

#include <cstring>
#include <imgui.h>

namespace bkw {

std::string cutAtCharacter(const std::string& text, size_t maxBytes) {
    if (text.size() <= maxBytes) {
        return text;
    }
    size_t end = maxBytes;
    // Bytes of the form 10xxxxxx continue a UTF-8 character. While the first byte left out is one,
    // the cut would split a character, so it moves back.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0u) == 0x80u) {
        --end;
    }
    return text.substr(0, end);
}

bool settingTextInput(const char* label, std::string& value, const char* hint, const char* help) {
    settingRow(label);
    char buffer[256];
    // One byte is kept for the terminating zero, which the copy below includes.
    const std::string shown = cutAtCharacter(value, sizeof buffer - 1);
    std::memcpy(buffer, shown.c_str(), shown.size() + 1);
    ImGui::PushID(label);
    const bool edited = ImGui::InputTextWithHint("##v", hint, buffer, sizeof buffer);
    ImGui::PopID();
    if (edited) {
        // Written back only on an edit, so a value longer than the buffer stays whole until the
        // player changes it.
        value = buffer;
    }
    if (help != nullptr) {
        settingNote(help);
    }
    return edited;
}

} // namespace bkw
