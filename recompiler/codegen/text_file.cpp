#include "text_file.h"

#include "frontend/diagnostics.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quomp {

namespace fs = bkw::output_fs;

namespace {

constexpr size_t kCompareChunk = 64 * 1024;

// A name no generated file takes (they end in ".cpp" or ".h"), unique to this process; the
// file is created only where nothing stands, so a stray entry of that name is never touched.
std::filesystem::path temporaryName(const std::filesystem::path& target, unsigned attempt) {
    static const std::string processId = std::to_string(fs::processId());
    std::string suffix = ".";
    suffix += processId;
    if (attempt > 0) {
        suffix += '-';
        suffix += std::to_string(attempt);
    }
    suffix += ".tmp";
    std::filesystem::path name = target;
    name += suffix;
    return name;
}

} // namespace

OutputFile::~OutputFile() { discard(); }

bool OutputFile::fail(int error, bool onOpen) {
    if (failure == 0) {
        failure = error != 0 ? error : EIO;
        failureOnOpen = onOpen;
    }
    discard();
    return false;
}

void OutputFile::discard() {
    fs::close(oldFile);
    if (newFile != fs::kNoFile) {
        fs::close(newFile);
        if (!temporary.empty()) fs::removeQuietly(temporary);
    }
    comparing = false;
}

bool OutputFile::open(const std::filesystem::path& path, size_t size) {
    if (isOpen) close();
    discard();
    target = path;
    temporary.clear();
    matched = 0;
    buffered = 0;
    failure = 0;
    failureOnOpen = false;
    wasReplaced = false;
    isOpen = true;
    if (size != bufferSize) {
        buffer = size != 0 ? std::make_unique<char[]>(size) : nullptr;
        bufferSize = size;
    }
    if (int error = fs::inspect(target, existing)) return fail(error, true);
    if (existing.kind == fs::EntryKind::Folder) return fail(EISDIR, true);
    if (existing.writeError != 0) return fail(existing.writeError, true);
    // A file that cannot be read is simply replaced; one that can is compared as text arrives,
    // and the temporary file is made only where the first difference shows.
    if (existing.kind == fs::EntryKind::File && fs::openForReading(target, oldFile) == 0) {
        comparing = true;
        compareBuffer = std::make_unique<char[]>(kCompareChunk);
        return true;
    }
    return startReplacement();
}

bool OutputFile::matchesOld(const char* data, size_t count) {
    if (matched + count > existing.size) return false;
    while (count > 0) {
        const size_t want = count < kCompareChunk ? count : kCompareChunk;
        size_t have = 0;
        while (have < want) {
            size_t got = 0;
            if (fs::readSome(oldFile, compareBuffer.get() + have, want - have, got) != 0 || got == 0) return false;
            have += got;
        }
        if (std::memcmp(compareBuffer.get(), data, want) != 0) return false;
        matched += want;
        data += want;
        count -= want;
    }
    return true;
}

bool OutputFile::createTemporary() {
    for (unsigned attempt = 0;; ++attempt) {
        temporary = temporaryName(target, attempt);
        const int error = fs::createNew(temporary, newFile);
        if (error == 0) return true;
        if (error != EEXIST || attempt == 100) {
            temporary.clear();
            return fail(error, true);
        }
    }
}

bool OutputFile::startReplacement() {
    comparing = false;
    // A file without a name where the system has them, else one under a temporary name (whose
    // error, should that fail too, is the one to report).
    temporary.clear();
    if (fs::createUnnamed(target.parent_path(), newFile) != 0 && !createTemporary()) return false;
    if (existing.kind == fs::EntryKind::File) fs::setPermissions(newFile, existing.permissions);
    // The part that matched is copied from the old file rather than held in memory.
    if (matched > 0)
        if (int error = fs::copyStart(oldFile, newFile, matched)) return fail(error, false);
    fs::close(oldFile);
    return true;
}

bool OutputFile::take(const char* data, size_t count) {
    if (count == 0) return true;
    if (comparing) {
        // Everything already taken is in `matched`, so a difference in this piece only needs
        // that many bytes of the old file, then this piece whole.
        const uint64_t before = matched;
        if (matchesOld(data, count)) return true;
        const uint64_t inThisPiece = matched - before;
        if (!startReplacement()) return false;
        data += inThisPiece;
        count -= size_t(inThisPiece);
    }
    if (int error = fs::writeAll(newFile, data, count)) return fail(error, false);
    return true;
}

bool OutputFile::write(std::string_view text) {
    if (!isOpen || failure != 0) return false;
    if (bufferSize == 0) return take(text.data(), text.size());
    while (!text.empty()) {
        if (buffered == 0 && text.size() >= bufferSize) return take(text.data(), text.size());
        const size_t piece = std::min(text.size(), bufferSize - buffered);
        std::memcpy(buffer.get() + buffered, text.data(), piece);
        buffered += piece;
        text.remove_prefix(piece);
        if (buffered == bufferSize) {
            buffered = 0;
            if (!take(buffer.get(), bufferSize)) return false;
        }
    }
    return true;
}

bool OutputFile::close() {
    if (!isOpen) return failure == 0;
    isOpen = false;
    if (failure != 0) return false;
    if (buffered > 0) {
        const size_t count = buffered;
        buffered = 0;
        if (!take(buffer.get(), count)) return false;
    }
    if (comparing && matched == existing.size) {
        fs::close(oldFile);
        comparing = false;
        return true;
    }
    if (comparing && !startReplacement()) return false;
    const bool targetExists = existing.kind != fs::EntryKind::Missing;
    if (temporary.empty()) {
        if (int error = fs::nameUnnamed(newFile, target, targetExists)) return fail(error, false);
        // A close that fails may have lost text: the file just named goes again.
        if (int error = fs::close(newFile)) {
            fs::removeQuietly(target);
            return fail(error, false);
        }
    } else {
        if (int error = fs::close(newFile)) return fail(error, false);
        if (int error = fs::moveIntoPlace(temporary, target, targetExists)) {
            fs::removeQuietly(temporary);
            return fail(error, false);
        }
    }
    wasReplaced = true;
    return true;
}

std::string OutputFile::failureText() const { return failure != 0 ? std::strerror(failure) : std::string(); }

bool writeTextFile(const std::filesystem::path& path, std::string_view content, std::string& failure) {
    OutputFile file;
    if (file.open(path)) {
        file.write(content);
        if (file.close()) return true;
    }
    if (file.failedToOpen())
        failure = "Failed to open file for writing: " + path.string();
    else
        failure = "Failed to write file: " + path.string() + ": " + file.failureText();
    return false;
}

bool writeTextFile(Diagnostics& diagnostics, const std::filesystem::path& path, std::string_view content) {
    std::string failure;
    if (writeTextFile(path, content, failure)) return true;
    diagnostics.error("file", failure);
    return false;
}

} // namespace quomp
