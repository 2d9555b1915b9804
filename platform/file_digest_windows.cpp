/*
 * Computes a file's SHA-256 with the system's CNG library. The provider is opened first and asked
 * for its sizes, then the hash is created in a buffer of that size, fed the file in pieces of 64
 * KiB and finished into hexadecimal. File, provider and hash each pass to a smart pointer, so an
 * early return releases what was opened so far. `hexDigest` keeps its old text on failure.
 */
#include "file_digest.h"

#include "error_text.h"
#include "path_text.h"

#include <windows.h>
#include <bcrypt.h>

#include <memory>
#include <vector>

namespace bkw {
namespace {

struct HandleCloser {
    void operator()(HANDLE handle) const { ::CloseHandle(handle); }
};
struct AlgorithmCloser {
    void operator()(BCRYPT_ALG_HANDLE algorithm) const { ::BCryptCloseAlgorithmProvider(algorithm, 0); }
};
struct HashCloser {
    void operator()(BCRYPT_HASH_HANDLE hash) const { ::BCryptDestroyHash(hash); }
};

// NTSTATUS is signed: errors and warnings are negative, success and informational codes are not.
bool succeeded(NTSTATUS status) {
    return status >= 0;
}

// A DWORD-sized property of an algorithm provider, 0 when it cannot be read.
DWORD algorithmProperty(BCRYPT_ALG_HANDLE algorithm, LPCWSTR name) {
    DWORD value = 0;
    ULONG written = 0;
    if (!succeeded(::BCryptGetProperty(algorithm, name, reinterpret_cast<PUCHAR>(&value), sizeof value, &written, 0))) {
        return 0;
    }
    return value;
}

} // namespace

bool sha256OfFile(const std::filesystem::path& path, std::string& hexDigest, std::string& error) {
    const auto readError = [&] { return "Cannot read " + pathToUtf8(path) + ": " + systemErrorText(lastErrorNumber()); };
    // Only reading is shared, so the open fails while another handle can write to the file, and no
    // new writer gets in until the digest is done.
    std::unique_ptr<void, HandleCloser> file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                                           OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) {
        // CreateFileW reports failure with INVALID_HANDLE_VALUE, not null, so the pointer has to
        // let go of it or would pass it to CloseHandle.
        file.release();
        error = readError();
        return false;
    }
    const std::string unavailable = "The SHA-256 digest is not available";
    BCRYPT_ALG_HANDLE openedAlgorithm = nullptr;
    if (!succeeded(::BCryptOpenAlgorithmProvider(&openedAlgorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) {
        error = unavailable;
        return false;
    }
    std::unique_ptr<void, AlgorithmCloser> algorithm(openedAlgorithm);
    // The hash object lives in memory of ours, as every version of the library accepts.
    std::vector<UCHAR> hashObject(algorithmProperty(openedAlgorithm, BCRYPT_OBJECT_LENGTH));
    std::vector<UCHAR> digest(algorithmProperty(openedAlgorithm, BCRYPT_HASH_LENGTH));
    BCRYPT_HASH_HANDLE openedHash = nullptr;
    // A property that could not be read arrives here as size 0 and is refused with the rest.
    if (hashObject.empty() || digest.size() != 32 ||
        !succeeded(::BCryptCreateHash(openedAlgorithm, &openedHash, hashObject.data(),
                                      static_cast<ULONG>(hashObject.size()), nullptr, 0, 0))) {
        error = unavailable;
        return false;
    }
    // Declared after `hashObject` and `algorithm`, so it is destroyed before them: the hash must
    // be gone before its memory is freed.
    std::unique_ptr<void, HashCloser> hash(openedHash);
    std::vector<UCHAR> buffer(1 << 16);
    for (;;) {
        DWORD count = 0;
        if (!::ReadFile(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &count, nullptr)) {
            error = readError();
            return false;
        }
        // A successful read of no bytes is the end of the file.
        if (count == 0) {
            break;
        }
        if (!succeeded(::BCryptHashData(openedHash, buffer.data(), count, 0))) {
            error = unavailable;
            return false;
        }
    }
    if (!succeeded(::BCryptFinishHash(openedHash, digest.data(), static_cast<ULONG>(digest.size()), 0))) {
        error = unavailable;
        return false;
    }
    static constexpr char digits[] = "0123456789abcdef";
    hexDigest.clear();
    for (UCHAR byte : digest) {
        hexDigest += digits[byte >> 4];
        hexDigest += digits[byte & 15];
    }
    return true;
}

} // namespace bkw
