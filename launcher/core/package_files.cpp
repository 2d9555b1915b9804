/*
 * Checks two names in the launcher folder on each call.
 */
#include "package_files.h"

#include "game_files.h"

#include <system_error>

namespace bkw {

namespace {

bool existsAsAnything(const std::filesystem::path& path) {
    std::error_code error;
    // symlink_status does not follow links, so a dangling link still counts as present.
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

} // namespace

PackageFiles packageFilesIn(const std::filesystem::path& launcherFolder) {
    return {existsAsAnything(launcherFolder / kRunnerFileName), existsAsAnything(launcherFolder / kBuildScriptFileName)};
}

} // namespace bkw
