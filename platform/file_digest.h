#pragma once

// The SHA-256 digest of a file, through the system's cryptography library.

#include <filesystem>
#include <string>

namespace bkw {

// Lower-case hexadecimal digest of the file's bytes. On failure `error` says why.
bool sha256OfFile(const std::filesystem::path& path, std::string& hexDigest, std::string& error);

} // namespace bkw
