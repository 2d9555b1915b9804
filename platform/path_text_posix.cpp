/*
 * Converts between paths and narrow text without re-encoding anything itself, so
 * pathToCodePageText always returns a value here; only pathFromUtf8 goes through toNativeText. The
 * argument list is a plain copy of argv, program name included.
 */
#include "path_text.h"
#include "native_text.h"

namespace bkw {

std::filesystem::path pathFromUtf8(std::string_view text) {
    return std::filesystem::path(toNativeText(text));
}

std::string pathToUtf8(const std::filesystem::path& path) {
    return path.string();
}

std::string genericPathToUtf8(const std::filesystem::path& path) {
    return path.generic_string();
}

std::optional<std::string> pathToCodePageText(const std::filesystem::path& path) {
    return path.string();
}

std::filesystem::path pathFromCodePageText(std::string_view text) {
    return std::filesystem::path(text);
}

std::vector<std::string> utf8Arguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

} // namespace bkw
