#pragma once

// HTTPS GET for the update check. Redirects are followed (at most ten, never from https to
// plain http), certificates are verified, and a transfer that stalls is given up.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace bkw {

struct HttpRequest {
    std::string url;
    std::string userAgent;
    std::vector<std::string> headers; // "Name: value"
    // Extra certificates to trust instead of the system's store; empty for the system's. Not
    // used on Windows, where WinHTTP trusts the system's store alone.
    std::filesystem::path caBundle;
    long connectTimeoutSeconds = 20;
    // A transfer that moves no byte for this long is given up (on Windows: a send or a read).
    long stallTimeoutSeconds = 30;
    // The whole transfer is given up after this long, however slowly it still moves; 0 for no
    // limit. On Windows it is checked between reads, so it may run over by the stall time.
    long totalTimeoutSeconds = 0;
    // An answer is given up as soon as it is known to be longer than this, from its announced
    // length or from the bytes that came; 0 for no limit.
    std::uint64_t maxBytes = 0;
};

// The text that ends "The download stopped: " for an answer longer than `maxBytes`.
inline std::string answerTooLongText(std::uint64_t maxBytes) {
    return "the answer is longer than " + std::to_string(maxBytes) + " bytes";
}

// Appends the answer to `*body` when `body` is given, otherwise writes it to `targetPath`
// (created anew once the server has answered 200). `received`, when given, grows by each
// chunk's size. An answer that ends before the length it announced is a failure. On failure
// `error` holds one of the texts "Bad address: URL", "Cannot reach HOST: why", "The server
// answered CODE.", "Cannot write PATH: why", "The download stopped: why". What was written to
// `targetPath` before a failure stays; the caller removes it.
bool httpGet(const HttpRequest& request, std::string* body, const std::filesystem::path& targetPath,
             std::string& error, std::atomic<uint64_t>* received);

} // namespace bkw
