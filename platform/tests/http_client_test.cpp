/*
 * Runs httpGet against a local HTTPS server that all tests of the suite share. The fixture starts
 * it once and builds requests that trust its certificate; a test then picks the path that makes
 * the server answer, redirect, stall or break off, and changes limits or trust where its case
 * needs it. Answers go either into a string or into a file, and failures are judged by their error
 * text.
 */
#include "http_client.h"
#include "https_test_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>

namespace bkw {
namespace {

class HttpClientTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so the tests must not depend on what another
    // one added to the server.
    static void SetUpTestSuite() {
        server = new test::HttpsTestServer(std::filesystem::path(BKW_TEST_BINARY_DIR) / "http_client_server");
        server->serve("answer.json", R"({"tag_name": "v1.0"})");
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }

    HttpRequest request(const std::string& path) const {
        HttpRequest r;
        r.url = server->url(path);
        r.userAgent = "Brackwen-Launcher";
        r.headers = {"Accept: application/vnd.github+json, */*"};
        r.caBundle = server->certificate("trusted");
        // Short, so that the stalled answer fails within seconds.
        r.stallTimeoutSeconds = 2;
        return r;
    }

    static test::HttpsTestServer* server;
};
test::HttpsTestServer* HttpClientTest::server = nullptr;

std::string readFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST_F(HttpClientTest, FetchesIntoABodyAndSendsTheHeaders) {
    // The body is appended to, not replaced. `received` counts only the new bytes: 25 in the
    // string less the 5 of "kept:" make 20.
    std::string body = "kept:";
    std::string error;
    std::atomic<uint64_t> received{0};
    ASSERT_TRUE(httpGet(request("/files/answer.json"), &body, {}, error, &received)) << error;
    EXPECT_EQ(body, R"(kept:{"tag_name": "v1.0"})");
    EXPECT_EQ(received, body.size() - 5);
    EXPECT_NE(readFile(server->root() / "requests.log")
                  .find("/files/answer.json Brackwen-Launcher application/vnd.github+json, */*"),
              std::string::npos);
}

TEST_F(HttpClientTest, FollowsTenRedirectsIntoAFile) {
    const std::filesystem::path target = server->folder() / "target";
    std::string error;
    // A null body with a path sends the answer to the file. The 9 here must succeed and the 10
    // among the failures below must not, which pins both sides of the redirect limit.
    ASSERT_TRUE(httpGet(request("/redirect/9/files/answer.json"), nullptr, target, error, nullptr)) << error;
    EXPECT_EQ(readFile(target), R"({"tag_name": "v1.0"})");
}

struct FailureCase {
    const char* path;
    const char* errorStart;
    bool trusted = true;
};

TEST_F(HttpClientTest, ReportsEachFailureWithItsText) {
    const FailureCase cases[] = {
        {"/files/missing", "The server answered 404."},
        {"/redirect/10/files/answer.json", "Cannot reach 127.0.0.1: "},   // eleven hops
        {"/to-http/files/answer.json", "Cannot reach 127.0.0.1: "},       // https never falls back
        {"/files/answer.json", "Cannot reach 127.0.0.1: ", false},        // certificate not trusted
        {"/stall", "The download stopped: "},
        {"/short/answer.json", "The download stopped: "},
        // Past the request's limits: the size, announced or not, and the whole time.
        {"/endless", "The download stopped: the answer is longer than 1048576 bytes"},
        {"/huge", "The download stopped: the answer is longer than 1048576 bytes"},
        {"/trickle", "The download stopped: "},
    };
    for (const FailureCase& c : cases) {
        HttpRequest r = request(c.path);
        // This is the 1048576 that the texts for "/endless" and "/huge" name.
        r.maxBytes = 1 << 20;
        r.totalTimeoutSeconds = 4;
        if (!c.trusted) {
            r.caBundle = server->certificate("untrusted");
        }
        std::string body;
        std::string error;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(httpGet(r, &body, {}, error, nullptr)) << c.path;
        // rfind from position 0 matches only at the start. The rest of the text is left open, but
        // is printed when the check fails.
        EXPECT_EQ(error.rfind(c.errorStart, 0), 0u) << c.path << ": " << error;
        // The stalled and the trickling answers never end by themselves: only the limits end them.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << c.path;
        // The limit holds for what was already stored too, not only for the reported result.
        EXPECT_LE(body.size(), r.maxBytes) << c.path;
    }
    std::string error;
    HttpRequest bad;
    bad.url = "ftp://example.org/x";
    // An address with another scheme is refused with a text of its own, here compared in full.
    EXPECT_FALSE(httpGet(bad, nullptr, {}, error, nullptr));
    EXPECT_EQ(error, "Bad address: ftp://example.org/x");
}

// The system's text with its number, as every other system error of the launcher: a small answer
// fails when the file is closed, a large one already in a write.
TEST_F(HttpClientTest, AFileThatCannotBeWrittenIsReportedWithTheSystemsText) {
    server->serve("large.bin", std::string(1 << 20, 'x'));
    const std::filesystem::path full = server->folder() / "full";
    // /dev/full can be opened, but writes to it fail with ENOSPC, which is error 28 on Linux.
    std::filesystem::create_symlink("/dev/full", full);
    for (const char* path : {"/files/answer.json", "/files/large.bin"}) {
        std::string error;
        EXPECT_FALSE(httpGet(request(path), nullptr, full, error, nullptr)) << path;
        EXPECT_EQ(error, "Cannot write " + full.string() + ": No space left on device (error 28)") << path;
    }
    std::string error;
    // Here opening the target fails already, since its folder does not exist; the text has the
    // same form.
    const std::filesystem::path missing = server->folder() / "missing" / "target";
    EXPECT_FALSE(httpGet(request("/files/answer.json"), nullptr, missing, error, nullptr));
    EXPECT_EQ(error, "Cannot write " + missing.string() + ": No such file or directory (error 2)");
}

} // namespace
} // namespace bkw
