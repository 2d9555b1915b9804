#pragma once

// Files written by the output phase. A file whose new content equals what it holds is left
// alone, bytes, time and identity, so that the game's build recompiles only what changed. Any
// other file is written beside it, as a file without a name where the system has them (so that
// a crash leaves nothing behind) or else under a temporary name, and moved into place: a failed
// write never leaves a half file under the real name, and whatever stood there (a link
// included) is replaced, never written through. Every write and the close are checked: a full
// disk must fail the run, never leave a silently cut file.

#include "output_file_system.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace quomp {

class Diagnostics;

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // False when the file cannot be opened for writing: a folder stands at the path, the file
    // may not be written, or nothing can be created in its folder. A file written in many small
    // pieces asks for a buffer; one written whole asks for none.
    bool open(const std::filesystem::path& path, size_t bufferSize = 0);
    // False once anything has failed; later writes are dropped.
    bool write(std::string_view text);
    // Leaves an unchanged file alone or moves the new one into place; false when that or any
    // earlier step failed (the temporary file is removed then, the old file stays or is gone).
    bool close();

    bool failed() const { return failure != 0; }
    // The failure happened while opening, before any text of this file could be written.
    bool failedToOpen() const { return failure != 0 && failureOnOpen; }
    // The system's reason for the first failure, empty when there was none.
    std::string failureText() const;
    // After a successful close: whether the file was written (false when it was left alone).
    bool replaced() const { return wasReplaced; }

private:
    bool take(const char* data, size_t count);
    bool matchesOld(const char* data, size_t count);
    bool startReplacement();
    bool createTemporary();
    bool fail(int error, bool onOpen);
    void discard();

    std::filesystem::path target;
    std::filesystem::path temporary; // empty while the new file has no name yet
    bkw::output_fs::Entry existing;
    bkw::output_fs::FileHandle oldFile = bkw::output_fs::kNoFile;
    bkw::output_fs::FileHandle newFile = bkw::output_fs::kNoFile;
    // While comparing, every byte taken so far equals the old file's first `matched` bytes.
    bool comparing = false;
    uint64_t matched = 0;
    std::unique_ptr<char[]> compareBuffer;
    std::unique_ptr<char[]> buffer;
    size_t bufferSize = 0;
    size_t buffered = 0;
    int failure = 0;
    bool failureOnOpen = false;
    bool isOpen = false;
    bool wasReplaced = false;
};

// Writes content to the file at path as OutputFile does. On failure returns false and sets
// failure to the "file" Error's text: "Failed to open file for writing: " + path when it could not
// be opened, else "Failed to write file: " + path + the reason.
bool writeTextFile(const std::filesystem::path& path, std::string_view content, std::string& failure);

// The same, recording that text as the "file" Error.
bool writeTextFile(Diagnostics& diagnostics, const std::filesystem::path& path, std::string_view content);

} // namespace quomp
