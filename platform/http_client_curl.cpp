/*
 * Performs one blocking GET with libcurl, collecting the answer in a string or a file. httpGet
 * checks the address, sets up an easy handle and a Transfer on its own stack, and
 * curl_easy_perform then calls onData for each piece of the body. The callback can only tell curl
 * to abort, so it leaves its reason in the Transfer, and httpGet reads those reasons before curl's
 * own result code. The target file is opened late, by the first accepted piece or, for an empty
 * answer, after the transfer.
 */
#include "http_client.h"

#include "error_text.h"

#include <curl/curl.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>

namespace bkw {
namespace {

struct CurlHandleCloser {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct CurlListCloser {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct CurlUrlCloser {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// What the write callback needs: where the answer goes and what went wrong there.
struct Transfer {
    CURL* handle = nullptr;
    std::string* body = nullptr;
    std::filesystem::path targetPath;
    std::unique_ptr<std::FILE, FileCloser> file;
    std::atomic<uint64_t>* received = nullptr;
    // Set by the first piece of body; it makes the checks in onData run once and later picks
    // between the "stopped" and "Cannot reach" texts.
    bool anyData = false;
    std::uint64_t maxBytes = 0;
    std::uint64_t total = 0;
    bool tooLong = false;
    long refusedStatus = 0; // a final status other than 200, seen before its body
    std::string writeError;
};

bool openTarget(Transfer& transfer) {
    transfer.file.reset(std::fopen(transfer.targetPath.c_str(), "wb"));
    if (!transfer.file) {
        transfer.writeError = "Cannot write " + transfer.targetPath.string() + ": " + systemErrorText(errno);
        return false;
    }
    return true;
}

// The unnamed parameter is the element size, which libcurl always passes as 1, so `size` is the
// byte count. Returning anything other than that count makes the transfer fail.
size_t onData(char* data, size_t, size_t size, void* context) {
    auto& transfer = *static_cast<Transfer*>(context);
    if (!transfer.anyData) {
        transfer.anyData = true;
        long status = 0;
        curl_easy_getinfo(transfer.handle, CURLINFO_RESPONSE_CODE, &status);
        if (status != 200) {
            transfer.refusedStatus = status;
            return CURL_WRITEFUNC_ERROR;
        }
        // An announced length over the limit ends the transfer before anything is kept.
        curl_off_t announced = -1;
        // Stays negative when the server announced no length; the running total below then
        // enforces the limit alone.
        curl_easy_getinfo(transfer.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
        if (transfer.maxBytes != 0 && announced > 0 && static_cast<std::uint64_t>(announced) > transfer.maxBytes) {
            transfer.tooLong = true;
            return CURL_WRITEFUNC_ERROR;
        }
        // Opening truncates, so it waits until status and announced length have passed: a 404 with
        // a body leaves an existing target untouched.
        if (!transfer.body && !openTarget(transfer)) {
            return CURL_WRITEFUNC_ERROR;
        }
    }
    // Counted before storing, so the piece that crosses the limit is dropped whole: with a limit
    // of 100 and 60 bytes kept, a piece of 50 makes 110 and the 60 stay.
    transfer.total += size;
    if (transfer.maxBytes != 0 && transfer.total > transfer.maxBytes) {
        transfer.tooLong = true;
        return CURL_WRITEFUNC_ERROR;
    }
    if (transfer.body) {
        transfer.body->append(data, size);
    } else if (std::fwrite(data, 1, size, transfer.file.get()) != size) {
        transfer.writeError = "Cannot write " + transfer.targetPath.string() + ": " + systemErrorText(errno);
        return CURL_WRITEFUNC_ERROR;
    }
    if (transfer.received) {
        transfer.received->fetch_add(size);
    }
    return size;
}

void initialiseCurlOnce() {
    // Threads making their first request together wait here until the one global initialisation is
    // done.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The host part of a URL, or empty when the URL is not one.
std::string hostOf(const std::string& url) {
    std::unique_ptr<CURLU, CurlUrlCloser> parsed(curl_url());
    char* host = nullptr;
    // With no flags set, curl refuses text without a scheme, so that too yields an empty host.
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK ||
        curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK) {
        return {};
    }
    std::string text = host;
    curl_free(host);
    return text;
}

bool startsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

} // namespace

bool httpGet(const HttpRequest& request, std::string* body, const std::filesystem::path& targetPath,
             std::string& error, std::atomic<uint64_t>* received) {
    initialiseCurlOnce();
    const std::string host = hostOf(request.url);
    const bool https = startsWith(request.url, "https://");
    if (host.empty() || !(https || startsWith(request.url, "http://"))) {
        error = "Bad address: " + request.url;
        return false;
    }
    std::unique_ptr<CURL, CurlHandleCloser> handle(curl_easy_init());
    std::unique_ptr<curl_slist, CurlListCloser> headers;
    for (const std::string& header : request.headers) {
        curl_slist* grown = curl_slist_append(headers.get(), header.c_str());
        if (grown) {
            // Appending to a non-empty list returns the same head, so ownership is given up first;
            // a plain reset would free the list just extended.
            headers.release();
            headers.reset(grown);
        }
    }
    if (!handle) {
        error = "Cannot reach " + host + ": the HTTP client cannot start";
        return false;
    }
    Transfer transfer;
    transfer.handle = handle.get();
    transfer.body = body;
    transfer.targetPath = targetPath;
    transfer.received = received;
    transfer.maxBytes = request.maxBytes;

    char curlError[CURL_ERROR_SIZE] = {};
    CURL* h = handle.get();
    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, curlError);
    curl_easy_setopt(h, CURLOPT_USERAGENT, request.userAgent.c_str());
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    // Keeps curl's timeouts from using signals, which are unsuitable in a program with several
    // threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // Once on https, every hop must stay there.
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, https ? "https" : "http,https");
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.caBundle.empty()) {
        curl_easy_setopt(h, CURLOPT_CAINFO, request.caBundle.c_str());
    }
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, request.connectTimeoutSeconds);
    // Together with the next option: below 1 byte per second for the whole stall time ends the
    // transfer.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, request.stallTimeoutSeconds);
    curl_easy_setopt(h, CURLOPT_TIMEOUT, request.totalTimeoutSeconds);

    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onData);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);

    const CURLcode result = curl_easy_perform(h);
    const auto why = [&] { return std::string(curlError[0] ? curlError : curl_easy_strerror(result)); };

    // A refusal in onData also surfaces as a generic curl write error, so the recorded reasons
    // must be tested before `result`.
    if (transfer.refusedStatus != 0) {
        error = "The server answered " + std::to_string(transfer.refusedStatus) + ".";
        return false;
    }
    if (transfer.tooLong) {
        error = "The download stopped: " + answerTooLongText(request.maxBytes);
        return false;
    }
    if (!transfer.writeError.empty()) {
        error = transfer.writeError;
        return false;
    }
    if (result != CURLE_OK) {
        error = transfer.anyData ? "The download stopped: " + why() : "Cannot reach " + host + ": " + why();
        return false;
    }
    // An answer without a body never reaches onData, so its status is checked here.
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200) {
        error = "The server answered " + std::to_string(status) + ".";
        return false;
    }
    if (!body && !transfer.file && !openTarget(transfer)) { // an empty answer is still a file
        error = transfer.writeError;
        return false;
    }
    if (transfer.file) {
        // Released so that it is closed exactly once and the result can be seen; buffered bytes
        // may fail to reach a full disk only now. The flush's errno is saved because fclose may
        // overwrite it.
        std::FILE* file = transfer.file.release();
        const bool flushed = std::fflush(file) == 0;
        const int savedErrno = errno;
        if (std::fclose(file) != 0 || !flushed) {
            error = "Cannot write " + targetPath.string() + ": " + systemErrorText(flushed ? errno : savedErrno);
            return false;
        }
    }
    return true;
}

} // namespace bkw
