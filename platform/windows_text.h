#pragma once

// UTF-8 and UTF-16 for the Windows implementations of the platform layer.

#include <string>
#include <string_view>

namespace bkw::windows {

std::wstring toWide(std::string_view text);
std::string toUtf8(std::wstring_view text);

} // namespace bkw::windows
