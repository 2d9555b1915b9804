#pragma once

// Small files read and replaced whole: settings and descriptions that must never be left half
// written.

#include <filesystem>
#include <string>

namespace bkw {

enum class FileReadStatus {
    Read,    // `bytes` holds the whole file
    Missing, // there is no file at the path
    Failed,  // something is there but cannot be read (a folder, a link loop, an I/O error)
};

FileReadStatus readWholeFile(const std::filesystem::path& path, std::string& bytes);

// Replaces the file at `path` with `bytes`: they are written to "<name>.<process id>.tmp" beside
// it, flushed to the disk and renamed over the old file, which keeps its content until the new
// one is complete; a link at `path` is replaced, not followed. The new file keeps the old one's
// permissions. False with `error` set to the system's text (error_text.h) when any step fails;
// the temporary file is removed then and the old file stays as it was.
bool replaceWholeFile(const std::filesystem::path& path, const std::string& bytes, std::string& error);

} // namespace bkw
