#pragma once

#include "disc_entry.h"
#include "disc_files.h"
#include "iso_image.h"
#include "sha1.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace bkw {

inline constexpr const char* kGameExecutable = "SLES_912.07";
inline constexpr uint64_t kCopyChunk = 0x400000;

// The job's progress: bytes to copy in all (directory sizes of an image included), bytes copied
// and the percentage last printed.
struct CopyProgress {
    uint64_t total = 0;
    uint64_t done = 0;
    uint32_t lastPercent = ~uint32_t{0};
};

// The chunk buffer for reading an entry. One buffer serves the whole run: allocating and
// clearing 4 MiB for each of a disc's thousands of small files would cost more than copying them.
struct CopyBuffer {
    CopyBuffer();
    bool valid() const { return bytes != nullptr; }
    struct Release {
        void operator()(uint8_t* p) const;
    };
    std::unique_ptr<uint8_t, Release> bytes;
};

// True when the name, joined to the game folder, stays inside it: relative, elements separated
// by "/", none empty, "." or "..".
bool isSafeEntryName(std::string_view name);

// Both read the entry in 4 MiB chunks, from the image (or from `sourcePath` when `image` is
// null); false when fewer bytes came than the entry's size, or when a write failed.
bool hashDiscEntry(IsoImage* image, const DiscEntry& entry, Sha1& sha, CopyBuffer& buffer);
bool copyDiscEntry(IsoImage* image, const DiscEntry& entry, DiscOutputFile& output, CopyProgress& progress,
                   CopyBuffer& buffer);

// The whole tool: command line, check, extraction. Returns the exit code. The release's digest is
// passed in so that the program proper can hold the one supplied with the build.
int setupMain(int argc, char** argv, std::string_view expectedDigest);
// The same over arguments already turned into UTF-8 text (the program's name first).
int setupMain(std::vector<std::string> arguments, std::string_view expectedDigest);

} // namespace bkw
