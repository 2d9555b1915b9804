#pragma once

#include "disc_entry.h"
#include "disc_files.h"

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

namespace bkw {

// Cuts the version suffix and a trailing dot off a name from a directory record; false when
// what is left cannot be used as one element of a path.
bool cleanIsoName(std::string& name);

// An ISO 9660 image with 2048-byte sectors: its listing and the open file behind it, which stays
// open so that the executable can be hashed and the files copied from it.
class IsoImage {
public:
    bool openIsoImage(const std::filesystem::path& path);
    bool readIsoBytes(uint64_t offset, void* destination, uint64_t count);
    // Copies count bytes from the offset into the output (see DiscInputFile::copyTo).
    bool copyIsoBytes(uint64_t offset, DiscOutputFile& output, uint64_t count, uint8_t* scratch, uint64_t scratchSize);
    bool walkIsoDirectory(uint32_t sector, uint32_t length, const std::string& prefix, int depth);

    const DiscListing& entries() const { return entries_; }
    // Why the last open failed, for the player; empty when there is nothing more to say than
    // that the image is unreadable.
    const std::string& failureReason() const { return failureReason_; }

private:
    bool fail(std::string reason);

    DiscInputFile file_;
    uint64_t fileSize_ = 0;
    DiscListing entries_;
    std::string failureReason_;
    // Directory extents already walked, and the bytes read for directories so far: a crafted
    // image whose records point back at directories must not make the walk endless.
    std::set<uint32_t> walkedDirectories_;
    uint64_t directoryBytes_ = 0;
};

} // namespace bkw
