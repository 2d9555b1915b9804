/*
 * Finds a newer release, downloads its Windows setup, verifies it and starts it. startUpdateCheck
 * and startUpdateDownload each hand their work to a detached thread, which reports through the
 * record from updateRecord(). A check moves updateState from Checking to Available, UpToDate or
 * CheckFailed; a download moves it from Available through Downloading to Downloaded, or back to
 * Available on failure. pollUpdateInstall acts on Downloaded by starting the setup and asking the
 * launcher to quit. The workers write updateState last, after the values that go with it.
 */
#include "update_check.h"

#include "desktop_open.h"
#include "environment.h"
#include "file_digest.h"
#include "http_client.h"
#include "launcher_flags.h"
#include "launcher_utilities.h"
#include "path_text.h"
#include "plain_text.h"
#include "private_folder.h"
#include "readable_file.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <system_error>
#include <thread>

namespace bkw {
namespace {

// Used when BRACKWEN_RELEASES_URL is unset or empty.
constexpr const char* defaultReleasesUrl = "https://api.github.com/repos/Pellbrook/Brackwen/releases/latest";
// Marks the one asset of a release that is used. The comparison is case-sensitive and looks at the
// end of the download address.
constexpr std::string_view setupSuffix = "-windows-x64-setup.exe";
// The file name is ours, never the link's: the link comes from outside.
constexpr const char* setupFileName = "BrackwenSetup.exe";

bool endsWith(std::string_view text, std::string_view suffix) {
    // The size test must come first: with a shorter text the subtraction would wrap around and
    // substr would throw.
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::string environmentText(std::string_view name) {
    return environmentValue(name).value_or("");
}

std::string trimmed(std::string_view text) {
    const char* blanks = " \t\n\v\f\r";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    // For "  1.4.0  " the first kept index is 2 and the last is 6, so 6 - 2 + 1 = 5 characters are
    // copied.
    return std::string(text.substr(first, text.find_last_not_of(blanks) - first + 1));
}

// Serves both the check and the download. The limits set here are for the release answer;
// downloadOnce replaces them.
HttpRequest releasesRequest(const std::string& url) {
    HttpRequest request;
    request.maxBytes = kReleaseAnswerLimit;
    request.totalTimeoutSeconds = kReleaseAnswerSeconds;
    request.url = url;
    request.userAgent = "Brackwen-Launcher";
    request.headers = {"Accept: application/vnd.github+json, */*"};
    request.caBundle = releasesCaBundle();
    return request;
}

// "sha256:" and 64 hexadecimal digits, lower-cased; empty for anything else.
std::string sha256OfDigestField(const std::string& field) {
    constexpr std::string_view prefix = "sha256:";
    // The length must be exactly 7 + 64 = 71, so a digest with anything after it is refused too.
    if (field.size() != prefix.size() + 64 || field.compare(0, prefix.size(), prefix) != 0) {
        return {};
    }
    std::string hex = field.substr(prefix.size());
    for (char& c : hex) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) {
            return {};
        }
        // Digests are compared as text in downloadOnce, so the case has to be uniform.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return hex;
}

// Whether arrays and objects nest deeper than `limit` anywhere outside strings. A release
// answer nests four levels; the JSON library would build an answer of nothing but brackets at
// dozens of times its size before it could tell it is no release.
bool nestedDeeperThan(std::string_view json, int limit) {
    // Counts depth without matching the kinds of brackets; malformed text is left to the parser.
    // {"a":[1]} reaches a depth of 2.
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : json) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) {
                return true;
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

// The file is removed before the state changes. Once the state is Available a new download to the
// same path may begin, and a later removal could delete its file. A failed removal is ignored.
void failDownload(UpdateRecord& record, const std::string& error) {
    std::error_code ignored;
    std::filesystem::remove(record.downloadPath, ignored);
    record.updateError = error;
    record.updateState = UpdateState::Available;
}

} // namespace

std::string releasesUrl() {
    const std::string configured = environmentText("BRACKWEN_RELEASES_URL");
    return configured.empty() ? defaultReleasesUrl : configured;
}

std::filesystem::path releasesCaBundle() {
    return environmentText("BRACKWEN_CA_BUNDLE");
}

// Gives nullopt for text nested too deeply, invalid JSON or a top level that is not an object. An
// object lacking the expected fields still gives an answer, with those fields left at their
// defaults.
std::optional<ReleaseAnswer> parseReleaseAnswer(std::string_view json) {
    if (nestedDeeperThan(json, kReleaseAnswerDepth)) {
        return std::nullopt;
    }
    // The last argument turns exceptions off: invalid text gives a discarded value, which the
    // is_object() test rejects.
    const nlohmann::json answer = nlohmann::json::parse(json, nullptr, false);
    if (!answer.is_object()) {
        return std::nullopt;
    }
    ReleaseAnswer release;
    if (auto tag = answer.find("tag_name"); tag != answer.end() && tag->is_string()) {
        release.tag = tag->get<std::string>();
    }
    auto assets = answer.find("assets");
    if (assets == answer.end() || !assets->is_array()) {
        return release;
    }
    // The first asset with the right ending wins, and its size and digest are read from that same
    // object. Unsuitable entries are skipped.
    for (const nlohmann::json& asset : *assets) {
        if (!asset.is_object()) {
            continue;
        }
        auto url = asset.find("browser_download_url");
        if (url == asset.end() || !url->is_string() || !endsWith(url->get_ref<const std::string&>(), setupSuffix)) {
            continue;
        }
        release.assetUrl = url->get<std::string>();
        // A negative, fractional or quoted size is ignored, which leaves the size as not
        // announced.
        if (auto size = asset.find("size"); size != asset.end() && size->is_number_unsigned()) {
            release.assetSize = size->get<uint64_t>();
        }
        if (auto digest = asset.find("digest"); digest != asset.end() && digest->is_string()) {
            release.assetSha256 = sha256OfDigestField(digest->get<std::string>());
        }
        break;
    }
    return release;
}

std::vector<int> parseVersion(std::string_view text) {
    if (!text.empty() && (text.front() == 'v' || text.front() == 'V')) {
        text.remove_prefix(1);
    }
    std::vector<int> parts;
    size_t i = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        // Saturating, where strtol would: a part that overflows counts as the largest int.
        long long value = 0;
        for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
            // Clamping after each digit keeps the value at INT32_MAX or below, so the next
            // multiplication by ten cannot overflow long long.
            value = std::min<long long>(value * 10 + (text[i] - '0'), INT32_MAX);
        }
        parts.push_back(static_cast<int>(value));
        // Steps over a dot only when something follows it. For "1." the index stays on the dot,
        // which is no digit, and the loop ends with {1}.
        if (i < text.size() && text[i] == '.' && i + 1 < text.size()) {
            ++i;
        }
    }
    return parts;
}

bool isNewerVersion(std::string_view a, std::string_view b) {
    std::vector<int> left = parseVersion(a);
    std::vector<int> right = parseVersion(b);
    // Vectors compare part by part, and a longer one wins when the shared parts are equal. Without
    // the padding "1.2.0" would be newer than "1.2".
    const size_t length = std::max(left.size(), right.size());
    left.resize(length, 0);
    right.resize(length, 0);
    return left > right;
}

void startUpdateCheck() {
    UpdateRecord& record = updateRecord();
    std::string bytes;
    // The result is not tested: without a version file the text is empty, and no check is made.
    readWholeFile(launcherFolder() / "version.txt", bytes);
    // Without a line break find returns npos, and substr then takes the whole text.
    const std::string line = trimmed(std::string_view(bytes).substr(0, bytes.find('\n')));
    if (line.empty()) {
        return;
    }
    // Version and state are set before the thread starts. Setting Checking afterwards could
    // overwrite the result of a check that had already finished.
    record.installedVersion = line;
    record.updateState = UpdateState::Checking;
    try {
        std::thread(checkForUpdate).detach();
    } catch (const std::system_error&) {
        record.updateState = UpdateState::CheckFailed;
    }
}

namespace {

void checkOnce() {
    UpdateRecord& record = updateRecord();
    std::string body;
    std::string error;
    if (!httpGet(releasesRequest(releasesUrl()), &body, {}, error, nullptr)) {
        record.updateState = UpdateState::CheckFailed;
        return;
    }
    const std::optional<ReleaseAnswer> release = parseReleaseAnswer(body);
    if (!release) {
        record.updateState = UpdateState::CheckFailed;
        return;
    }
    record.assetUrl = release->assetUrl;
    record.assetSize = release->assetSize;
    record.assetSha256 = release->assetSha256;
    // Shown in the banner and the dialog every frame: plain, and cut to what a version can be.
    record.latestVersion =
        plainText(release->tag.rfind('v', 0) == 0 ? std::string_view(release->tag).substr(1) : release->tag,
                  kShownVersionBytes);
    // Compares the tag as received, not the shown version, which may have been cut. A release
    // without a setup is never offered.
    const bool newer = !record.assetUrl.empty() && isNewerVersion(release->tag, record.installedVersion);
    record.updateState = newer ? UpdateState::Available : UpdateState::UpToDate;
}

} // namespace

void checkForUpdate() {
    // The thread is detached: anything thrown here (a failed allocation) would end the launcher.
    try {
        checkOnce();
    } catch (...) {
        updateRecord().updateState = UpdateState::CheckFailed;
    }
}

void startUpdateDownload() {
    UpdateRecord& record = updateRecord();
    // Also keeps a second request from starting another thread while a download is running.
    if (record.updateState != UpdateState::Available) {
        return;
    }
    record.updateError.clear();
    // This refusal and the ones below leave the state at Available and only set updateError.
    if (record.assetUrl.rfind("https://", 0) != 0) {
        record.updateError = "The setup is not offered over https, so it is not downloaded.";
        return;
    }
    if (record.assetSha256.empty()) {
        record.updateError = "The release gives no SHA-256 digest for its setup, so it is not downloaded.";
        return;
    }
    // The folder is made once and kept for further tries, since a failed download removes only the
    // file.
    if (record.downloadPath.empty()) {
        std::string error;
        const std::filesystem::path folder = makePrivateFolder("brackwen-update-", error);
        if (folder.empty()) {
            record.updateError = error;
            return;
        }
        record.downloadPath = folder / setupFileName;
    }
    record.downloadedBytes = 0;
    record.updateState = UpdateState::Downloading;
    try {
        std::thread(downloadUpdate).detach();
    } catch (const std::system_error& failure) {
        failDownload(record, std::string("Cannot start the download: ") + failure.what());
    }
}

namespace {

void downloadOnce() {
    UpdateRecord& record = updateRecord();
    HttpRequest request = releasesRequest(record.assetUrl);
    // Never more than the release announces, and never without end when it announces nothing.
    request.maxBytes = record.assetSize != 0 ? record.assetSize : kDownloadLimit;
    request.totalTimeoutSeconds = 0;
    std::string error;
    if (!httpGet(request, nullptr, record.downloadPath, error, &record.downloadedBytes)) {
        failDownload(record, error);
        return;
    }
    std::error_code sizeError;
    const uintmax_t size = std::filesystem::file_size(record.downloadPath, sizeError);
    // Without an announced size this test is skipped, and the digest below has to catch a file
    // that was cut short.
    if (record.assetSize != 0 && (sizeError || size != record.assetSize)) {
        failDownload(record, "The download is incomplete. Try again.");
        return;
    }
    std::string digest;
    if (!sha256OfFile(record.downloadPath, digest, error)) {
        failDownload(record, error);
        return;
    }
    if (digest != record.assetSha256) {
        failDownload(record, "The download does not match the release's SHA-256 digest, so it is not started.");
        return;
    }
    std::error_code ignored;
    // Adds the owner's execute permission, needed on POSIX systems to start the file directly. It
    // comes after the digest test, so a file that fails it is not made executable here.
    std::filesystem::permissions(record.downloadPath, std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add, ignored);
    record.updateState = UpdateState::Downloaded;
}

} // namespace

void downloadUpdate() {
    // As for the check: the thread is detached, so nothing may leave it.
    try {
        downloadOnce();
    } catch (const std::exception& failure) {
        failDownload(updateRecord(), std::string("The download failed: ") + failure.what());
    } catch (...) {
        failDownload(updateRecord(), "The download failed.");
    }
}

// Changes `status` and `statusIsError` only when starting fails.
void pollUpdateInstall(std::string& status, bool& statusIsError) {
    UpdateRecord& record = updateRecord();
    if (record.updateState != UpdateState::Downloaded) {
        return;
    }
    std::string error;
    if (shellStart(record.downloadPath, {}, error)) {
        quitRequested = true;
        return;
    }
    status = error;
    statusIsError = true;
    // Leaving Downloaded keeps the next poll from repeating the failed start. Another try
    // downloads the setup again.
    record.updateState = UpdateState::Available;
}

bool shellStart(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                std::string& error) {
    std::string why;
    if (startWithDesktop(program, arguments, why)) {
        return true;
    }
    // Names only the file, not its full path. `error` is left as it was when the start succeeds.
    error = "Cannot start " + pathToUtf8(program.filename()) + ": " + why;
    return false;
}

} // namespace bkw
