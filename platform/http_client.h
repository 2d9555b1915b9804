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
};

// Appends the answer to `*body` when `body` is given, otherwise writes it to `targetPath`
// (created anew once the server has answered 200). `received`, when given, grows by each
// chunk's size. An answer that ends before the length it announced is a failure. On failure
// `error` holds one of the texts "Bad address: URL", "Cannot reach HOST: why", "The server
// answered CODE.", "Cannot write PATH: why", "The download stopped: why".
bool httpGet(const HttpRequest& request, std::string* body, const std::filesystem::path& targetPath,
             std::string& error, std::atomic<uint64_t>* received);

} // namespace bkw
