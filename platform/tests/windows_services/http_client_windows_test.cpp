#include "helpers.h"
#include "http_client.h"
#include "path_text.h"

#include <gtest/gtest.h>

#include <chrono>

namespace bkw {
namespace {

// The test server answers over plain http and over https; its certificate is made for the run
// and trusted by nothing on the Windows side (Wine's root store takes no certificate of ours), so
// every https request must be refused before anything is asked.
std::string url(const char* scheme, const char* portFile, const std::string& path) {
    return std::string(scheme) + "://127.0.0.1:" + test::helperFile(portFile) + path;
}
std::string http(const std::string& path) {
    return url("http", "http-port", path);
}
std::string https(const std::string& path) {
    return url("https", "https-port", path);
}

HttpRequest request(const std::string& address) {
    HttpRequest r;
    r.url = address;
    r.userAgent = "Brackwen-Launcher";
    r.headers = {"Accept: application/vnd.github+json, */*"};
    r.stallTimeoutSeconds = 2;
    return r;
}

TEST(HttpClient, FetchesIntoABodyAndSendsTheHeaders) {
    std::string body = "kept:";
    std::string error;
    std::atomic<uint64_t> received{0};
    ASSERT_TRUE(httpGet(request(http("/files/answer.json")), &body, {}, error, &received)) << error;
    EXPECT_EQ(body, R"(kept:{"tag_name": "v1.0"})");
    EXPECT_EQ(received, body.size() - 5);
    EXPECT_NE(test::helperFile("root/requests.log")
                  .find("/files/answer.json Brackwen-Launcher application/vnd.github+json, */*"),
              std::string::npos);
}

TEST(HttpClient, FollowsTenRedirectsIntoAFileWithAWideName) {
    const std::filesystem::path target = test::helpersFolder() / pathFromUtf8("zielä ε");
    std::string error;
    std::atomic<uint64_t> received{0};
    ASSERT_TRUE(httpGet(request(http("/redirect/9/files/answer.json")), nullptr, target, error, &received)) << error;
    EXPECT_EQ(test::helperFile("zielä ε"), R"({"tag_name": "v1.0"})");
    EXPECT_EQ(received, 20u);
}

struct FailureCase {
    std::string url;
    std::string errorStart;
};

TEST(HttpClient, ReportsEachFailureWithItsText) {
    const FailureCase cases[] = {
        {http("/files/missing"), "The server answered 404."},
        {http("/redirect/10/files/answer.json"), "Cannot reach 127.0.0.1: "}, // eleven hops
        {https("/files/answer.json"), "Cannot reach 127.0.0.1: "},            // certificate not trusted
        {https("/redirect/0/files/answer.json"), "Cannot reach 127.0.0.1: "},
        {http("/stall"), "The download stopped: "},
        {http("/short/answer.json"), "The download stopped: "},
        // Past the request's limits: the size, announced or not, and the whole time.
        {http("/endless"), "The download stopped: the answer is longer than 1048576 bytes"},
        {http("/huge"), "The download stopped: the answer is longer than 1048576 bytes"},
        {http("/trickle"), "The download stopped: it took longer than 4 seconds"},
        {"http://127.0.0.1:1/files/answer.json", "Cannot reach 127.0.0.1: "}, // nobody listens
        {"ftp://example.org/x", "Bad address: ftp://example.org/x"},
        {"no address", "Bad address: no address"},
        {"https:///files", "Bad address: https:///files"},
    };
    for (const FailureCase& c : cases) {
        std::string body;
        std::string error;
        const auto start = std::chrono::steady_clock::now();
        HttpRequest r = request(c.url);
        r.maxBytes = 1 << 20;
        r.totalTimeoutSeconds = 4;
        EXPECT_FALSE(httpGet(r, &body, {}, error, nullptr)) << c.url;
        EXPECT_EQ(error.rfind(c.errorStart, 0), 0u) << c.url << ": " << error;
        // The stalled and the trickling answers never end by themselves: only the limits end them.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << c.url;
        EXPECT_LE(body.size(), r.maxBytes) << c.url;
    }
}

TEST(HttpClient, AFileThatCannotBeWrittenIsReported) {
    const std::filesystem::path folder = test::helpersFolder() / "a-folder";
    std::filesystem::create_directories(folder);
    std::string error;
    EXPECT_FALSE(httpGet(request(http("/files/answer.json")), nullptr, folder, error, nullptr));
    EXPECT_EQ(error.rfind("Cannot write " + pathToUtf8(folder) + ": ", 0), 0u) << error;
    EXPECT_NE(error.find("(error 5)"), std::string::npos) << error; // access denied
}

} // namespace
} // namespace bkw
