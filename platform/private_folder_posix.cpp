#include "private_folder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace bkw {

std::filesystem::path makePrivateFolder(const std::string& namePrefix, std::string& error) {
    std::error_code failure;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(failure);
    if (failure) {
        error = "No temporary folder: " + failure.message();
        return {};
    }
    std::string pattern = (temporary / (namePrefix + "XXXXXX")).string();
    // mkdtemp makes the folder with mode 0700 under a name nobody could have prepared.
    if (!::mkdtemp(pattern.data())) {
        error = "Cannot make a folder in " + temporary.string() + ": " + std::strerror(errno);
        return {};
    }
    return pattern;
}

} // namespace bkw
