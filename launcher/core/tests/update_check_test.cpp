/*
 * Tests version comparison, the reading of release answers, and the sequence of check, download
 * and start. The first two tests pass literal text to the parsing functions; the flow tests make
 * real requests to an HTTPS server that the fixture starts once for the suite. Environment
 * variables point the launcher code at that server and its certificate, and results are read from
 * the shared record behind updateRecord(), so SetUp resets it between tests. A download normally
 * follows a check, because the check fills in the address, size and digest that the download uses.
 */
#include "launcher_flags.h"
#include "update_check.h"

#include "https_test_server.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace bkw {
namespace {

TEST(UpdateVersionTest, ParsesAndComparesVersions) {
    EXPECT_EQ(parseVersion("v1.10.2"), (std::vector<int>{1, 10, 2}));
    EXPECT_EQ(parseVersion("2.0-beta"), (std::vector<int>{2, 0}));
    // An empty part ends the list: after "1" the parser steps over the first dot, finds another
    // dot instead of a digit and stops, so the 2 is not reached.
    EXPECT_EQ(parseVersion("1..2"), (std::vector<int>{1}));
    EXPECT_EQ(parseVersion("V3"), (std::vector<int>{3}));
    EXPECT_TRUE(parseVersion("").empty());
    EXPECT_TRUE(parseVersion("beta").empty());
    EXPECT_EQ(parseVersion("99999999999999999999"), (std::vector<int>{INT32_MAX}));

    struct Case {
        const char* a;
        const char* b;
        bool newer;
    };
    // Missing parts count as zero, so "1.2" and "1.2.0" are equal in either order. Parts compare
    // as numbers, so 10 beats 9, which a text comparison would get wrong. "beta" has no parts and
    // therefore equals "".
    const Case cases[] = {
        {"1.2", "1.2.0", false}, {"1.2.0", "1.2", false}, {"1.10", "1.9", true}, {"1.9", "1.10", false},
        {"v2", "1.99", true},    {"v1.4.1", "1.4.0", true}, {"v1.4.0", "1.4.0", false}, {"V2.0", "1.9", true},
        {"beta", "", false},     {"0.1", "", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isNewerVersion(c.a, c.b), c.newer) << c.a << " vs " << c.b;
    }
}


TEST(UpdateAnswerTest, TakesTheSetupAssetsOwnFieldsInCompactAndPrettyForm) {
    // The Linux archive comes first with its own size and digest. Taking the first such fields in
    // the text would give 7 and the row of ones instead of the setup's values.
    const std::string compact =
        R"({"tag_name":"v1.4.1","assets":[{"size":7,"browser_download_url":"https://h/x-linux-x64.tar.gz",)"
        R"("digest":"sha256:1111111111111111111111111111111111111111111111111111111111111111"},)"
        R"({"browser_download_url":"https://h/d/Brackwen-1.4.1-windows-x64-setup.exe","size":1234,)"
        R"("digest":"sha256:ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789"}]})";
    const std::string pretty = R"({
  "tag_name" : "v1.4.1",
  "assets" : [
    { "size" : 7, "browser_download_url" : "https://h/x-linux-x64.tar.gz" },
    {
      "browser_download_url" : "https://h/d/Brackwen-1.4.1-windows-x64-setup.exe",
      "size" : 1234,
      "digest" : "sha256:ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789ABCDEF0123456789"
    }
  ]
})";
    for (const std::string& text : {compact, pretty}) {
        const auto answer = parseReleaseAnswer(text);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->tag, "v1.4.1");
        EXPECT_EQ(answer->assetUrl, "https://h/d/Brackwen-1.4.1-windows-x64-setup.exe");
        EXPECT_EQ(answer->assetSize, 1234u);
        EXPECT_EQ(answer->assetSha256, "abcdef0123456789abcdef0123456789abcdef0123456789abcdef0123456789");
    }
    // Size and digest are optional when parsing. A size of 0 stands for not announced, while the
    // empty digest makes startUpdateDownload refuse later.
    const auto bare = parseReleaseAnswer(R"({"tag_name":"v2","assets":[{"browser_download_url":"a-windows-x64-setup.exe"}]})");
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->assetSize, 0u);
    EXPECT_EQ(bare->assetSha256, "");
    // A field of the wrong type counts as absent. The answer is still an object, so a result is
    // returned with its fields empty.
    const auto odd = parseReleaseAnswer(R"({"tag_name":1,"assets":{"x":1}})");
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->tag, "");
    EXPECT_EQ(odd->assetUrl, "");
    EXPECT_FALSE(parseReleaseAnswer("not json"));
    EXPECT_FALSE(parseReleaseAnswer("[1, 2]"));
    // Nesting past any release's: refused before the JSON library builds it. Brackets inside a
    // string (an escaped quote does not end it) do not count.
    const std::string deep = R"({"tag_name":"v2","x":)" + std::string(33, '[') + std::string(33, ']') + "}";
    // The outer object adds one level to the 33 arrays, so the depth reaches 34.
    EXPECT_FALSE(parseReleaseAnswer(deep));
    EXPECT_FALSE(parseReleaseAnswer(std::string(8 << 20, '[')));
    // If the escaped quote ended the string, the 40 brackets in the tag would count as nesting and
    // the answer would be refused. The real nesting is the object plus three arrays, four levels.
    const auto quoted = parseReleaseAnswer(R"({"tag_name":"v2\")" + std::string(40, '[') + R"(","x":[[[1]]]})");
    ASSERT_TRUE(quoted);
    EXPECT_EQ(quoted->tag, "v2\"" + std::string(40, '['));
    EXPECT_EQ(parseReleaseAnswer(std::string(R"({"assets":[{"browser_download_url":"a-windows-x64-setup.exe","digest":")") +
                                 "sha256:12\"}]}")->assetSha256, "");
}

// Computes the digest directly with OpenSSL, so expected values do not come from the launcher code
// being tested.
std::string sha256Hex(const std::string& data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha256(), nullptr);
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        // The high four bits come first: byte 0xAB becomes "ab".
        hex += "0123456789abcdef"[digest[i] >> 4];
        hex += "0123456789abcdef"[digest[i] & 15];
    }
    return hex;
}

// The check and the download against a releases service of the test's own.
class UpdateFlowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server = new test::HttpsTestServer(std::filesystem::path(BKW_TEST_BINARY_DIR) / "update_flow");
        folder = server->folder();
        marker = folder / "setup_started";
        // The served setup is a shell script that writes its arguments to the marker file, so the
        // marker exists only after the script has run. Single quotes let the path contain spaces.
        setup = "#!/bin/sh\necho \"$@\" > '" + marker.string() + "'\n";
        ::setenv("BRACKWEN_CA_BUNDLE", server->certificate("trusted").c_str(), 1);
    }
    // Environment variables belong to the whole process. Left set, they would point later tests at
    // a server that is gone.
    static void TearDownTestSuite() {
        delete server;
        ::unsetenv("BRACKWEN_CA_BUNDLE");
        ::unsetenv("BRACKWEN_RELEASES_URL");
    }
    // Google Test runs this before each test, and tests with several cases call it again between
    // them. downloadPath is kept, so later downloads reuse the folder made by the first.
    void SetUp() override {
        UpdateRecord& r = updateRecord();
        r.updateState = UpdateState::Idle;
        r.installedVersion = "1.4.0";
        r.latestVersion.clear();
        r.assetUrl.clear();
        r.assetSize = 0;
        r.assetSha256.clear();
        r.downloadedBytes = 0;
        r.updateError.clear();
        quitRequested = false;
        // A marker left by an earlier test would make a setup look started. Removing a file that
        // does not exist is no error.
        std::filesystem::remove(marker);
    }

    // Serves a release answer under `name` and runs the check against it.
    UpdateState check(const std::string& name, const std::string& answer) {
        server->serve(name, answer);
        ::setenv("BRACKWEN_RELEASES_URL", server->url("/files/" + name).c_str(), 1);
        // Called directly rather than through startUpdateCheck, so it runs on this thread and the
        // state is final on return. version.txt is not read, and installedVersion stays as the
        // test set it.
        checkForUpdate();
        return updateRecord().updateState;
    }

    // Puts `size` and `digest` in unchanged, so a test can announce values that differ from the
    // served file. `digest` needs its "sha256:" prefix to be recognised.
    std::string releaseFor(const std::string& tag, const std::string& setupPath, size_t size,
                           const std::string& digest) const {
        return R"({"tag_name":")" + tag + R"(","assets":[{"name":"a.tar.gz","size":3,)"
               R"("browser_download_url":")" + server->url("/files/a-linux-x64.tar.gz") + R"("},)"
               R"({"name":"setup","size":)" + std::to_string(size) + R"(,"digest":")" + digest +
               R"(","browser_download_url":")" + server->url(setupPath) + R"("}]})";
    }

    // Downloads as the update dialog would and waits for the download thread.
    void download() {
        startUpdateDownload();
        // Waits at most 400 times 25 ms, about 10 seconds. If the download was refused, the state
        // is not Downloading and the loop ends at once.
        for (int i = 0; i < 400 && updateRecord().updateState == UpdateState::Downloading; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
    }

    // Static because Google Test makes a new fixture object for each test, while these values must
    // last for the whole suite.
    static std::filesystem::path folder;
    static test::HttpsTestServer* server;
    static std::filesystem::path marker;
    static std::string setup;
};
std::filesystem::path UpdateFlowTest::folder;
test::HttpsTestServer* UpdateFlowTest::server = nullptr;
std::filesystem::path UpdateFlowTest::marker;
std::string UpdateFlowTest::setup;

TEST_F(UpdateFlowTest, TheCheckDecidesBetweenAvailableUpToDateAndFailed) {
    const std::string digest = "sha256:" + sha256Hex(setup);
    EXPECT_EQ(check("newer.json", releaseFor("v1.4.1", "/files/B-windows-x64-setup.exe", setup.size(), digest)),
              UpdateState::Available);
    EXPECT_EQ(updateRecord().latestVersion, "1.4.1");
    EXPECT_EQ(updateRecord().assetUrl, server->url("/files/B-windows-x64-setup.exe"));
    EXPECT_EQ(updateRecord().assetSize, setup.size());

    // A setup is on offer here too, but an equal version is not an update.
    EXPECT_EQ(check("same.json", releaseFor("v1.4.0", "/files/B-windows-x64-setup.exe", 1, digest)), UpdateState::UpToDate);
    // The comparison accepts either case of the leading letter, but only a lower-case "v" is
    // dropped from the version shown.
    EXPECT_EQ(check("upper.json", releaseFor("V2.0", "/files/B-windows-x64-setup.exe", 1, digest)), UpdateState::Available);
    EXPECT_EQ(updateRecord().latestVersion, "V2.0");
    // Without a Windows setup there is nothing to install, so even v9 counts as up to date and not
    // as a failure.
    EXPECT_EQ(check("linux-only.json", R"({"tag_name":"v9","assets":[{"browser_download_url":"https://h/a.tar.gz"}]})"),
              UpdateState::UpToDate);
    EXPECT_EQ(check("broken.json", "<html>"), UpdateState::CheckFailed);
    // A missing answer, and answers past the limit, announced or not.
    for (const char* path : {"/files/none.json", "/endless", "/huge"}) {
        // The previous case ended in CheckFailed. Without a reset, that old state could satisfy
        // the expectation below.
        SetUp();
        ::setenv("BRACKWEN_RELEASES_URL", server->url(path).c_str(), 1);
        checkForUpdate();
        EXPECT_EQ(updateRecord().updateState, UpdateState::CheckFailed) << path;
    }
}

TEST_F(UpdateFlowTest, AMatchingDownloadIsStartedAndTheLauncherQuits) {
    server->serve("B-windows-x64-setup.exe", setup);
    ASSERT_EQ(check("good.json", releaseFor("v1.5", "/files/B-windows-x64-setup.exe", setup.size(),
                                            "sha256:" + sha256Hex(setup))),
              UpdateState::Available);
    download();
    ASSERT_EQ(updateRecord().updateState, UpdateState::Downloaded) << updateRecord().updateError;
    EXPECT_EQ(updateRecord().downloadedBytes, setup.size());
    EXPECT_EQ(updateRecord().downloadPath.filename(), "BrackwenSetup.exe");
    const auto folderPermissions = std::filesystem::status(updateRecord().downloadPath.parent_path()).permissions();
    // The mask keeps the nine read, write and execute bits; of these only the owner's three may be
    // set.
    EXPECT_EQ(folderPermissions & std::filesystem::perms::all, std::filesystem::perms::owner_all);

    std::string status;
    bool isError = false;
    pollUpdateInstall(status, isError);
    EXPECT_TRUE(quitRequested);
    EXPECT_EQ(status, "");
    // The setup is a separate process and may write its marker after the poll returns, so allow it
    // up to about 5 seconds.
    for (int i = 0; i < 200 && !std::filesystem::exists(marker); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    EXPECT_TRUE(std::filesystem::exists(marker));
}

TEST_F(UpdateFlowTest, ADownloadThatFailsOrDoesNotMatchIsNeverStarted) {
    server->serve("C-windows-x64-setup.exe", setup);
    // `error` holds the beginning of the expected message, since the rest may carry details of the
    // failed transfer.
    struct Case {
        const char* name;
        std::string answer;
        std::string error;
    };
    const std::string good = "sha256:" + sha256Hex(setup);
    // In each case the check itself succeeds, because v2 is newer than 1.4.0 and a setup is
    // listed; the failure comes from the download step. "short.json" announces one byte more than
    // is served, so the transfer completes and the size comparison fails.
    const Case cases[] = {
        {"wrong-digest.json", releaseFor("v2", "/files/C-windows-x64-setup.exe", setup.size(), "sha256:" + sha256Hex("other")),
         "The download does not match the release's SHA-256 digest, so it is not started."},
        {"no-digest.json", releaseFor("v2", "/files/C-windows-x64-setup.exe", setup.size(), "md5:00"),
         "The release gives no SHA-256 digest for its setup, so it is not downloaded."},
        {"missing.json", releaseFor("v2", "/files/gone-windows-x64-setup.exe", setup.size(), good),
         "The server answered 404."},
        {"short.json", releaseFor("v2", "/files/C-windows-x64-setup.exe", setup.size() + 1, good),
         "The download is incomplete. Try again."},
        {"cut.json", releaseFor("v2", "/short/C-windows-x64-setup.exe", setup.size(), good), "The download stopped: "},
        // Given up as soon as it passes the size the release announces, not at the disk's end.
        {"endless.json", releaseFor("v2", "/endless/E-windows-x64-setup.exe", 100070, good),
         "The download stopped: the answer is longer than 100070 bytes"},
    };
    for (const Case& c : cases) {
        SetUp();
        ASSERT_EQ(check(c.name, c.answer), UpdateState::Available) << c.name;
        download();
        // A failed download returns to Available, from which it can be tried again.
        EXPECT_EQ(updateRecord().updateState, UpdateState::Available) << c.name;
        EXPECT_EQ(updateRecord().updateError.rfind(c.error, 0), 0u) << c.name << ": " << updateRecord().updateError;
        // With no digest nothing is downloaded, but the path from the case before is still set and
        // its file was already removed.
        EXPECT_FALSE(std::filesystem::exists(updateRecord().downloadPath)) << c.name;
        std::string status;
        bool isError = false;
        pollUpdateInstall(status, isError);
        EXPECT_FALSE(quitRequested) << c.name;
    }
    EXPECT_FALSE(std::filesystem::exists(marker));

    // Fills the record by hand instead of running a check. The refusal comes before a thread is
    // started, so the result can be read straight after the call.
    SetUp();
    updateRecord().updateState = UpdateState::Available;
    updateRecord().assetUrl = "http://127.0.0.1/x-windows-x64-setup.exe";
    // Skips the 7 characters of "sha256:", as the record holds the bare digits.
    updateRecord().assetSha256 = good.substr(7);
    startUpdateDownload();
    EXPECT_EQ(updateRecord().updateState, UpdateState::Available);
    EXPECT_EQ(updateRecord().updateError, "The setup is not offered over https, so it is not downloaded.");
}

TEST_F(UpdateFlowTest, OnlyAVersionInVersionTxtStartsACheck) {
    const std::filesystem::path launcher = folder / "launcher";
    std::filesystem::create_directories(launcher);
    ::setenv("BRACKWEN_LAUNCHER_FOLDER", launcher.c_str(), 1);
    server->serve("check.json", releaseFor("v1.4.1", "/files/D-windows-x64-setup.exe", 1, "sha256:" + sha256Hex("x")));
    ::setenv("BRACKWEN_RELEASES_URL", server->url("/files/check.json").c_str(), 1);
    const std::filesystem::path log = server->root() / "requests.log";

    // No file, an empty file, and a blank first line. In the last, the 1.4.0 on the second line
    // must not be used.
    for (const char* content : {static_cast<const char*>(nullptr), "", "   \t\r\n1.4.0\n"}) {
        SetUp();
        updateRecord().installedVersion.clear();
        std::filesystem::remove(launcher / "version.txt");
        if (content) {
            // The temporary stream closes at the end of this statement, so the text is written
            // before startUpdateCheck reads the file.
            std::ofstream(launcher / "version.txt") << content;
        }
        std::filesystem::remove(log);
        startUpdateCheck();
        // Gives an unwanted check time to reach the server; looking for the log at once could miss
        // it.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(updateRecord().updateState, UpdateState::Idle) << (content ? content : "no file");
        EXPECT_FALSE(std::filesystem::exists(log)) << "a request was made";
    }

    SetUp();
    std::ofstream(launcher / "version.txt") << "  1.4.0  \r\nsecond line\n";
    startUpdateCheck();
    // startUpdateCheck stores the version before it starts the thread, so there is no need to wait
    // for it.
    EXPECT_EQ(updateRecord().installedVersion, "1.4.0");
    for (int i = 0; i < 400 && updateRecord().updateState == UpdateState::Checking; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    EXPECT_EQ(updateRecord().updateState, UpdateState::Available);
    EXPECT_EQ(updateRecord().latestVersion, "1.4.1");
    ::unsetenv("BRACKWEN_LAUNCHER_FOLDER");
}

} // namespace
} // namespace bkw
