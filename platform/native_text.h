#pragma once

// Text in the form the system's calls and paths take.

#include <filesystem>
#include <string_view>

namespace bkw {

// UTF-8 bytes on this platform (where the system takes bytes), UTF-16 where it takes wide text.
using NativeString = std::filesystem::path::string_type;

// UTF-8 text in the system's form. Here the bytes pass unchanged: file names are bytes that
// need not be valid UTF-8, and replacing a stray byte would name another file.
NativeString toNativeText(std::string_view utf8);

} // namespace bkw
