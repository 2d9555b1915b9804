/*
 * Reads the file tree of a disc image into a flat list. Opening checks the volume descriptor,
 * takes the root directory's extent from it and walks the tree recursively, appending each entry
 * as its record is decoded. A directory's position and length are checked against the file size
 * and fixed limits before it is read. The first problem ends the walk, and the entries found until
 * then stay listed, so the listing counts only after a successful open.
 */
#include "iso_image.h"

#include <new>
#include <string_view>
#include <vector>

namespace bkw {

namespace {

constexpr uint64_t kSectorSize = 2048;
constexpr uint64_t kVolumeDescriptorOffset = 16 * kSectorSize;
constexpr uint32_t kLargestDirectory = 0x4000000;
constexpr int kDeepestNesting = 32;
// 33 fixed bytes up to the name and at least one byte of name.
constexpr uint32_t kShortestRecord = 34;

// Offsets inside a directory record.
constexpr size_t kRecordAttributeLength = 1;
constexpr size_t kRecordExtent = 2;
constexpr size_t kRecordDataLength = 10;
constexpr size_t kRecordFlags = 25;
constexpr size_t kRecordUnitSize = 26;
constexpr size_t kRecordInterleaveGap = 27;
constexpr size_t kRecordNameLength = 32;
constexpr size_t kRecordName = 33;

constexpr uint8_t kFlagDirectory = 0x02;
constexpr uint8_t kFlagMoreExtents = 0x80;

uint32_t littleEndian32(const uint8_t* bytes) {
    // Each byte is widened before the shift, since a plain uint8_t becomes a signed int and a high
    // byte of 0x80 or more shifted by 24 would not fit it.
    return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
}

uint16_t littleEndian16(const uint8_t* bytes) {
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

} // namespace

// "FILE.BIN;1" becomes "FILE.BIN" and "README.;1" becomes "README"; the version goes first, as the
// dot is last only once it is gone.
bool cleanIsoName(std::string& name) {
    if (auto version = name.find(';'); version != std::string::npos) {
        name.resize(version);
    }
    if (!name.empty() && name.back() == '.') {
        name.pop_back();
    }
    if (name.empty() || name == "." || name == "..") {
        return false;
    }
    for (unsigned char c : name) {
        if (c == '/' || c == ':' || c == '\\' || c < 0x20) {
            return false;
        }
    }
    return true;
}

bool IsoImage::fail(std::string reason) {
    if (failureReason_.empty()) {
        failureReason_ = std::move(reason);
    }
    return false;
}

bool IsoImage::openIsoImage(const std::filesystem::path& path) {
    entries_.clear();
    failureReason_.clear();
    walkedDirectories_.clear();
    directoryBytes_ = 0;
    if (!file_.open(path)) {
        return false;
    }
    fileSize_ = file_.size();
    uint8_t descriptor[kSectorSize];
    if (!readIsoBytes(kVolumeDescriptorOffset, descriptor, sizeof descriptor)) {
        return false;
    }
    if (descriptor[0] != 1 || std::string_view(reinterpret_cast<const char*>(descriptor + 1), 5) != "CD001" ||
        littleEndian16(descriptor + 128) != kSectorSize) {
        return false;
    }
    // The root's own directory record is embedded in the descriptor at byte 156, with the same
    // field offsets as the records in a directory.
    const uint8_t* root = descriptor + 156;
    return walkIsoDirectory(littleEndian32(root + kRecordExtent), littleEndian32(root + kRecordDataLength), "", 0);
}

bool IsoImage::readIsoBytes(uint64_t offset, void* destination, uint64_t count) {
    return file_.readAt(offset, destination, count) == count;
}

bool IsoImage::copyIsoBytes(uint64_t offset, DiscOutputFile& output, uint64_t count, uint8_t* scratch,
                            uint64_t scratchSize) {
    return file_.copyTo(output, &offset, count, scratch, scratchSize);
}

bool IsoImage::walkIsoDirectory(uint32_t sector, uint32_t length, const std::string& prefix, int depth) {
    const std::string where = prefix.empty() ? std::string("the root directory") : "the directory " + prefix;
    if (depth > kDeepestNesting) {
        return fail(where + " lies more than 32 directories deep");
    }
    if (length > kLargestDirectory) {
        return fail(where + " is larger than 64 MiB");
    }
    if (length == 0) {
        return true;
    }
    // Sector numbers are widened first: sector 0x200000 already starts at 4 GiB, past what 32 bits
    // hold. The sum below stays far under the 64-bit limit.
    const uint64_t start = uint64_t{sector} * kSectorSize;
    if (start + length > fileSize_) {
        return fail(where + " lies past the end of the image");
    }
    // A well-formed image holds every directory once, in extents that do not overlap, so their
    // sum cannot exceed the image. Anything else is a loop or a crafted overlap.
    directoryBytes_ += length;
    if (!walkedDirectories_.insert(sector).second) {
        return fail(where + " repeats a directory that was already listed");
    }
    if (directoryBytes_ > fileSize_) {
        return fail(where + " overlaps directories that were already listed");
    }

    std::vector<uint8_t> records;
    try {
        records.resize(length);
    } catch (const std::bad_alloc&) {
        return fail("there is not enough memory to read " + where);
    }
    if (!readIsoBytes(start, records.data(), length)) {
        return fail(where + " cannot be read");
    }

    uint64_t position = 0;
    while (position < length) {
        const uint8_t* record = records.data() + position;
        const uint32_t recordLength = record[0];
        // Records do not cross sectors, and a zero length byte marks the unused rest of one: at
        // position 2010 the walk goes on at (2010 / 2048 + 1) * 2048 = 2048.
        if (recordLength == 0) {
            position = (position / kSectorSize + 1) * kSectorSize;
            continue;
        }
        // The minimum guarantees that each fixed field up to the name length can be read, and the
        // second test that the record ends inside the buffer.
        if (recordLength < kShortestRecord || position + recordLength > length) {
            return fail(where + " holds a damaged directory record");
        }
        const uint32_t nameLength = record[kRecordNameLength];
        if (kRecordName + nameLength > recordLength) {
            return fail(where + " holds a damaged directory record");
        }
        std::string name(reinterpret_cast<const char*>(record + kRecordName), nameLength);
        position += recordLength;
        // A one-byte name of 0 or 1 stands for the directory itself or its parent; following
        // either would lead the walk back to where it has been.
        if (nameLength == 1 && (name[0] == '\0' || name[0] == '\1')) {
            continue;
        }
        if (!cleanIsoName(name)) {
            return fail(where + " holds an entry whose name cannot be used as a file name");
        }
        DiscEntry entry;
        entry.name = prefix.empty() ? name : prefix + "/" + name;
        const uint8_t flags = record[kRecordFlags];
        // Only the simple layout (one extent, data right at its start, not interleaved) is read;
        // a file stored otherwise would be copied wrong, so the disc is refused instead.
        if (flags & kFlagMoreExtents) {
            return fail(entry.name + " is stored in several extents, which this tool cannot copy");
        }
        if (record[kRecordAttributeLength] != 0) {
            return fail(entry.name + " has an extended attribute record, which this tool cannot copy");
        }
        if (record[kRecordUnitSize] != 0 || record[kRecordInterleaveGap] != 0) {
            return fail(entry.name + " is stored interleaved, which this tool cannot copy");
        }
        entry.isDirectory = (flags & kFlagDirectory) != 0;
        entry.offset = uint64_t{littleEndian32(record + kRecordExtent)} * kSectorSize;
        entry.size = littleEndian32(record + kRecordDataLength);
        const uint32_t childSector = littleEndian32(record + kRecordExtent);
        const uint32_t childLength = static_cast<uint32_t>(entry.size);
        const bool isDirectory = entry.isDirectory;
        // The name is copied because the entry is moved into the list, before its children, so
        // that a directory is listed ahead of what it holds.
        std::string childPrefix = entry.name;
        entries_.push_back(std::move(entry));
        if (isDirectory && !walkIsoDirectory(childSector, childLength, childPrefix, depth + 1)) {
            return false;
        }
    }
    return true;
}

} // namespace bkw
