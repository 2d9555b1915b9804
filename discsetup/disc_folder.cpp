/*
 * Turns a folder tree into the same kind of listing that a disc image yields. The root is made
 * canonical first, because both the relative names and the test on link targets compare against
 * it. The walk then appends one entry per item and stops at the first one it refuses, leaving in
 * the list what was added before.
 */
#include "disc_folder.h"

#include "error_text.h"
#include "path_text.h"

#include <system_error>

namespace bkw {

namespace fs = std::filesystem;

namespace {

// True when `inner` is `outer` or lies below it; both must be canonical.
bool liesWithin(const fs::path& inner, const fs::path& outer) {
    auto o = outer.begin();
    auto i = inner.begin();
    // Compares whole path elements, so with `outer` /games/disc the path /games/disc2/A fails at
    // disc2, where a plain text prefix would match.
    for (; o != outer.end(); ++o, ++i) {
        if (i == inner.end() || *i != *o) {
            return false;
        }
    }
    return true;
}

bool refuse(std::string* failureReason, std::string reason) {
    if (failureReason) {
        *failureReason = std::move(reason);
    }
    return false;
}

} // namespace

bool scanDiscFolder(const fs::path& folder, DiscListing& list, std::string* failureReason) {
    std::error_code error;
    const fs::path root = fs::canonical(folder, error);
    if (error) {
        return refuse(failureReason, errorCodeText(error));
    }
    // Without the option to follow directory links the walk does not enter a linked folder, so a
    // link to its own parent cannot make it endless.
    fs::recursive_directory_iterator it(root, fs::directory_options::none, error);
    if (error) {
        return refuse(failureReason, errorCodeText(error));
    }
    for (; it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (error) {
            return refuse(failureReason, errorCodeText(error));
        }
        const fs::directory_entry& item = *it;
        DiscEntry entry;
        entry.sourcePath = item.path();
        // The name comes from the listing itself, never from where a link resolves to, so that
        // it cannot climb out of the game folder when it is joined to it.
        entry.name = genericPathToUtf8(item.path().lexically_relative(root));
        if (entry.name == "." || entry.name.empty()) {
            entry.name.clear();
        }

        std::error_code kindError;
        if (item.is_symlink(kindError)) {
            const fs::path target = fs::canonical(item.path(), kindError);
            if (kindError || !liesWithin(target, root)) {
                return refuse(failureReason, entry.name + " is a link that leads outside the disc folder");
            }
        }
        const fs::file_status status = item.status(kindError);
        entry.isDirectory = fs::is_directory(status);
        if (!entry.isDirectory && !fs::is_regular_file(status)) {
            return refuse(failureReason, entry.name + " is neither a file nor a folder");
        }
        if (entry.isDirectory) {
            entry.size = 0;
        } else {
            std::error_code sizeError;
            const uintmax_t size = item.file_size(sizeError);
            entry.size = sizeError ? kUnknownSize : static_cast<uint64_t>(size);
        }
        list.push_back(std::move(entry));
    }
    // A failed increment turns the iterator into the end iterator and leaves the loop, so the
    // error has to be looked at once more here.
    if (error) {
        return refuse(failureReason, errorCodeText(error));
    }
    return true;
}

} // namespace bkw
