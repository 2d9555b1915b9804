/*
 * Hands a message to the handler in the slot if there is one, and otherwise to the system's own
 * modal box, which blocks until it is closed.
 */
#include "message_box.h"

#include "handler_slot.h"
#include "windows_text.h"

#include <windows.h>

namespace bkw {

namespace {

HandlerSlot<void(const MessageBoxRequest&)>& slot() {
    static HandlerSlot<void(const MessageBoxRequest&)> handlers;
    return handlers;
}

} // namespace

void showMessageBox(const MessageBoxRequest& request) {
    if (MessageBoxHandler handler = slot().current()) {
        handler(request);
        return;
    }
    // Any kind but Warning gets the information icon. An owner of 0 becomes a null window handle,
    // which means no owner.
    const UINT icon = request.kind == MessageKind::Warning ? MB_ICONWARNING : MB_ICONINFORMATION;
    ::MessageBoxW(reinterpret_cast<HWND>(request.owner), windows::toWide(request.text).c_str(),
                  windows::toWide(request.title).c_str(), MB_OK | icon);
}

MessageBoxHandler replaceMessageBoxHandler(MessageBoxHandler handler) {
    return slot().replace(std::move(handler));
}

} // namespace bkw
