#pragma once

// A modal message box with an OK button.

#include <cstdint>
#include <functional>
#include <string>

namespace bkw {

enum class MessageKind { Information, Warning };

struct MessageBoxRequest {
    MessageKind kind = MessageKind::Warning;
    std::string title; // UTF-8
    std::string text;  // UTF-8, shown as it stands (no markup)
    // The window system's id of the window the box belongs to; 0 for none.
    std::uintptr_t owner = 0;
};

// Shows the box and returns when it is closed. Here the box is zenity's; when zenity is not
// installed, there is no display, it cannot start or the box is not closed with OK (which is
// also how zenity reports a display it cannot open), the message goes to standard error as
// "title: text" instead, so it is never lost.
void showMessageBox(const MessageBoxRequest& request);

// Tests put a handler of their own in place of the box (a null handler restores the box);
// the previous handler is returned.
using MessageBoxHandler = std::function<void(const MessageBoxRequest&)>;
MessageBoxHandler replaceMessageBoxHandler(MessageBoxHandler handler);

} // namespace bkw
