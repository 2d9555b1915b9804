/*
 * Streams a file through OpenSSL's SHA-256 in pieces of 64 KiB, so memory use does not grow with
 * the file, and writes the digest out as hexadecimal. The file and the digest context belong to
 * smart pointers, so an early return releases them. `hexDigest` keeps its old text unless the
 * whole file has been read.
 */
#include "file_digest.h"

#include <openssl/evp.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace bkw {
namespace {

struct DigestContextCloser {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

} // namespace

bool sha256OfFile(const std::filesystem::path& path, std::string& hexDigest, std::string& error) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        error = "Cannot read " + path.string() + ": " + std::strerror(errno);
        return false;
    }
    std::unique_ptr<EVP_MD_CTX, DigestContextCloser> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1) {
        error = "The SHA-256 digest is not available";
        return false;
    }
    std::vector<unsigned char> buffer(1 << 16);
    size_t count = 0;
    while ((count = std::fread(buffer.data(), 1, buffer.size(), file.get())) > 0) {
        EVP_DigestUpdate(context.get(), buffer.data(), count);
    }
    // fread gives 0 at the end of the file and on an error alike; only ferror tells them apart.
    if (std::ferror(file.get())) {
        error = "Cannot read " + path.string() + ": " + std::strerror(errno);
        return false;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context.get(), digest, &length);
    static constexpr char digits[] = "0123456789abcdef";
    hexDigest.clear();
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: the byte 0xa7 gives "a", then "7".
        hexDigest += digits[digest[i] >> 4];
        hexDigest += digits[digest[i] & 15];
    }
    return true;
}

} // namespace bkw
