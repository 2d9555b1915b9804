#include "http_client.h"

#include "error_text.h"
#include "path_text.h"
#include "windows_text.h"

#include <windows.h>
#include <winhttp.h>

#include <chrono>
#include <climits>
#include <cwchar>
#include <memory>
#include <optional>
#include <vector>

namespace bkw {
namespace {

struct InternetCloser {
    void operator()(HINTERNET handle) const { ::WinHttpCloseHandle(handle); }
};
using InternetHandle = std::unique_ptr<void, InternetCloser>;

struct FileCloser {
    void operator()(HANDLE file) const { ::CloseHandle(file); }
};

constexpr DWORD kReadChunkBytes = 65536;
constexpr DWORD kMaxRedirects = 10;

int milliseconds(long seconds) {
    return seconds <= 0 ? 0 : seconds >= INT_MAX / 1000 ? INT_MAX : static_cast<int>(seconds * 1000);
}

// The length the server announced, none when it gave none (a chunked answer).
std::optional<uint64_t> announcedLength(HINTERNET request) {
    wchar_t text[32] = {};
    DWORD size = sizeof text;
    if (!::WinHttpQueryHeaders(request, WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX, text, &size,
                               WINHTTP_NO_HEADER_INDEX)) {
        return std::nullopt;
    }
    wchar_t* end = nullptr;
    const unsigned long long length = std::wcstoull(text, &end, 10);
    if (end == text) {
        return std::nullopt;
    }
    return length;
}

// Sets a number option; false when this WinHTTP does not know it.
bool setOption(HINTERNET handle, DWORD option, DWORD value) {
    return ::WinHttpSetOption(handle, option, &value, sizeof value);
}

} // namespace

bool httpGet(const HttpRequest& request, std::string* body, const std::filesystem::path& targetPath,
             std::string& error, std::atomic<uint64_t>* received) {
    const auto started = std::chrono::steady_clock::now();
    const std::wstring url = windows::toWide(request.url);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength = DWORD(-1);
    if (url.empty() || !::WinHttpCrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts) ||
        parts.dwHostNameLength == 0 ||
        (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS)) {
        error = "Bad address: " + request.url;
        return false;
    }
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    std::wstring path = std::wstring(parts.lpszUrlPath, parts.dwUrlPathLength) +
                        std::wstring(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (path.empty()) {
        path = L"/";
    }
    const bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
    // Each of these reads the last error, so it is called right after the call that failed.
    const auto unreachable = [&] {
        error = "Cannot reach " + windows::toUtf8(host) + ": " + systemErrorText(lastErrorNumber());
        return false;
    };
    const auto unwritable = [&] {
        error = "Cannot write " + pathToUtf8(targetPath) + ": " + systemErrorText(lastErrorNumber());
        return false;
    };

    const std::wstring agent = windows::toWide(request.userAgent);
    InternetHandle session(::WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                                         WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session) { // before Windows 8.1 the automatic proxy setting is unknown
        session.reset(::WinHttpOpen(agent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                    WINHTTP_NO_PROXY_BYPASS, 0));
    }
    if (!session) {
        return unreachable();
    }
    // A name lookup counts towards the connection; a send or a read that moves nothing for the
    // stall time gives the transfer up.
    const int connect = milliseconds(request.connectTimeoutSeconds);
    const int stall = milliseconds(request.stallTimeoutSeconds);
    if (!::WinHttpSetTimeouts(session.get(), connect, connect, stall, stall)) {
        return unreachable();
    }
    InternetHandle connection(::WinHttpConnect(session.get(), host.c_str(), parts.nPort, 0));
    if (!connection) {
        return unreachable();
    }
    InternetHandle handle(::WinHttpOpenRequest(connection.get(), L"GET", path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                               WINHTTP_DEFAULT_ACCEPT_TYPES, secure ? WINHTTP_FLAG_SECURE : 0));
    if (!handle) {
        return unreachable();
    }
    // Redirects are followed, at most ten, and never from https to plain http. Both are WinHTTP's
    // defaults; they are set all the same, so that a system with other defaults keeps the rule.
    // Certificates are checked, as they are unless a request asks otherwise. The extra
    // certificates of `caBundle` have no place here: WinHTTP trusts the system's store alone.
    if (!setOption(handle.get(), WINHTTP_OPTION_REDIRECT_POLICY, WINHTTP_OPTION_REDIRECT_POLICY_DISALLOW_HTTPS_TO_HTTP) ||
        !setOption(handle.get(), WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS, kMaxRedirects)) {
        return unreachable();
    }
    std::wstring headers;
    for (const std::string& header : request.headers) {
        headers += windows::toWide(header) + L"\r\n";
    }
    if (!::WinHttpSendRequest(handle.get(), headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
                              static_cast<DWORD>(headers.size()), WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
        !::WinHttpReceiveResponse(handle.get(), nullptr)) {
        return unreachable();
    }
    DWORD status = 0;
    DWORD statusSize = sizeof status;
    // A status that cannot be read counts as 200: the answer itself decides then.
    if (::WinHttpQueryHeaders(handle.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                              WINHTTP_HEADER_NAME_BY_INDEX, &status, &statusSize, WINHTTP_NO_HEADER_INDEX) &&
        status != 200) {
        error = "The server answered " + std::to_string(status) + ".";
        return false;
    }
    const std::optional<uint64_t> expected = announcedLength(handle.get());
    const auto tooLong = [&] {
        error = "The download stopped: " + answerTooLongText(request.maxBytes);
        return false;
    };
    if (request.maxBytes != 0 && expected && *expected > request.maxBytes) {
        return tooLong();
    }

    std::unique_ptr<void, FileCloser> file;
    if (!body) {
        HANDLE created = ::CreateFileW(targetPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
        if (created == INVALID_HANDLE_VALUE) {
            return unwritable();
        }
        file.reset(created);
    }
    std::vector<char> buffer(kReadChunkBytes);
    uint64_t total = 0;
    for (;;) {
        // Only what has come: a read of a whole buffer would wait for an answer that trickles
        // until the stall time, past any whole-time limit.
        DWORD available = 0;
        if (!::WinHttpQueryDataAvailable(handle.get(), &available)) {
            error = "The download stopped: " + systemErrorText(lastErrorNumber());
            return false;
        }
        DWORD count = 0;
        if (available > 0 &&
            !::WinHttpReadData(handle.get(), buffer.data(), available < kReadChunkBytes ? available : kReadChunkBytes,
                               &count)) {
            error = "The download stopped: " + systemErrorText(lastErrorNumber());
            return false;
        }
        if (count == 0) {
            break;
        }
        if (request.maxBytes != 0 && total + count > request.maxBytes) {
            return tooLong();
        }
        if (body) {
            body->append(buffer.data(), count);
        } else {
            DWORD written = 0;
            if (!::WriteFile(file.get(), buffer.data(), count, &written, nullptr)) {
                return unwritable();
            }
            if (written != count) {
                error = "Cannot write " + pathToUtf8(targetPath) + ": only " + std::to_string(written) + " of " +
                        std::to_string(count) + " bytes were written";
                return false;
            }
        }
        total += count;
        if (request.totalTimeoutSeconds > 0 && std::chrono::steady_clock::now() - started >
                                                   std::chrono::seconds(request.totalTimeoutSeconds)) {
            error = "The download stopped: it took longer than " + std::to_string(request.totalTimeoutSeconds) +
                    " seconds";
            return false;
        }
        if (received) {
            received->fetch_add(count);
        }
    }
    // A connection closed before the announced end ends the reads as the true end would.
    if (expected && total < *expected) {
        error = "The download stopped: the connection closed after " + std::to_string(total) + " of " +
                std::to_string(*expected) + " bytes";
        return false;
    }
    if (file && !::CloseHandle(file.release())) {
        return unwritable();
    }
    return true;
}

} // namespace bkw
