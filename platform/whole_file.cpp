// The part of whole_file that is the same on every platform: finding the temporary files that
// interrupted replacements left.

#include "whole_file.h"

#include "whole_file_parts.h"
#include "path_text.h"

#include <string_view>
#include <system_error>

namespace bkw::wholefile {

void removeStaleTemporaries(const std::filesystem::path& path) {
    const std::string prefix = pathToUtf8(path.filename()) + ".";
    constexpr std::string_view suffix = ".tmp";
    std::error_code error;
    std::filesystem::directory_iterator entries(path.parent_path().empty() ? "." : path.parent_path(), error);
    for (const std::filesystem::directory_iterator end; !error && entries != end; entries.increment(error)) {
        const std::string name = pathToUtf8(entries->path().filename());
        if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
            continue;
        }
        const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
        if (digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        const unsigned long long id = std::stoull(digits);
        if (id == ownProcessId() || processRuns(id)) {
            continue;
        }
        std::error_code ignored;
        std::filesystem::remove(entries->path(), ignored);
    }
}

} // namespace bkw::wholefile
