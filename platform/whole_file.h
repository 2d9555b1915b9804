#pragma once

// Small files read and replaced whole: settings and descriptions that must never be left half
// written. They are read as every file from outside is (readable_file.h).

#include "readable_file.h"

#include <filesystem>
#include <string>

namespace bkw {

// Replaces the file at `path` with `bytes`: they are written to "<name>.<process id>.tmp" beside
// it, flushed to the disk and renamed over the old file, which keeps its content until the new
// one is complete; a link at `path` is replaced, not followed. The new file keeps the old one's
// permissions. False with `error` set to the system's text (error_text.h) when any step fails;
// the temporary file is removed then and the old file stays as it was. After a replacement the
// temporary files of that name that a program no longer running left behind (killed during its
// save) are removed.
bool replaceWholeFile(const std::filesystem::path& path, const std::string& bytes, std::string& error);

} // namespace bkw
