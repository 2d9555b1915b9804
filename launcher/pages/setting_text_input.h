#pragma once

#include <string>

namespace bkw {

// A labelled text row bound to `value` (at most 255 bytes are shown and kept); true in the frame
// in which the text was edited. `help`, when given, is the note under it.
bool settingTextInput(const char* label, std::string& value, const char* hint, const char* help = nullptr);

// `text` cut to at most `maxBytes` bytes, never inside a UTF-8 character.
std::string cutAtCharacter(const std::string& text, size_t maxBytes);

} // namespace bkw
