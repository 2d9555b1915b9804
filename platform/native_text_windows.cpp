/*
 * Converts UTF-8 to wide text through the shared Windows helper.
 */
#include "native_text.h"
#include "windows_text.h"

namespace bkw {

NativeString toNativeText(std::string_view utf8) {
    return windows::toWide(utf8);
}

} // namespace bkw
