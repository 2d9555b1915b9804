/*
 * Keeps one process-wide list, without a lock, that addDroppedFiles appends to and
 * takeDroppedFiles hands over whole by swapping it with an empty vector.
 */
#include "dropped_files.h"

namespace bkw {

namespace {
std::vector<std::filesystem::path>& pending()
{
    static std::vector<std::filesystem::path> files;
    return files;
}
} // namespace

void addDroppedFiles(const std::vector<std::filesystem::path>& paths)
{
    pending().insert(pending().end(), paths.begin(), paths.end());
}

std::vector<std::filesystem::path> takeDroppedFiles()
{
    std::vector<std::filesystem::path> files;
    files.swap(pending());
    return files;
}

} // namespace bkw
