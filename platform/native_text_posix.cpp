/*
 * Copies the bytes into a native string without checking them.
 */
#include "native_text.h"

namespace bkw {

NativeString toNativeText(std::string_view utf8) {
    return NativeString(utf8);
}

} // namespace bkw
