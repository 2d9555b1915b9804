#pragma once

// Text and paths at the edge of the operating system. Inside the programs text is UTF-8; on
// Windows paths are UTF-16 and the command line is Unicode, so these conversions are the only
// places where the two meet. On Linux they hand the bytes through unchanged.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bkw {

// A path from UTF-8 text (on Windows, text that is not valid UTF-8 is replaced, never refused).
std::filesystem::path pathFromUtf8(std::string_view text);

// A path as UTF-8 text, in the system's form, and with "/" between its elements.
std::string pathToUtf8(const std::filesystem::path& path);
std::string genericPathToUtf8(const std::filesystem::path& path);

// A path as the narrow text that files written for Windows programs hold: on Windows in the
// system's ANSI code page (the form the platform's standard library gives narrow paths), here
// the bytes unchanged. None when the code page has no character for part of the path.
std::optional<std::string> pathToCodePageText(const std::filesystem::path& path);
// The path that such narrow text names.
std::filesystem::path pathFromCodePageText(std::string_view text);

// The program's arguments as UTF-8 (on Windows taken from the Unicode command line, not from
// the code-page text that main receives).
std::vector<std::string> utf8Arguments(int argc, char** argv);

} // namespace bkw
