#pragma once

#include "disc_entry.h"

#include <filesystem>
#include <string>

namespace bkw {

// Lists a folder that holds the disc's files, depth first. False when the folder cannot be
// listed, or when it holds something that would make the copy reach outside it (a link that
// leads out of the folder or nowhere, a device or pipe); `failureReason` then says which.
bool scanDiscFolder(const std::filesystem::path& folder, DiscListing& list, std::string* failureReason = nullptr);

} // namespace bkw
