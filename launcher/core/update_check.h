#pragma once

// The update check: once per start the launcher asks the releases interface for the latest
// release; when it is newer than "version.txt" and offers the Windows setup, the player may
// download it. The setup is started only when its SHA-256 matches the digest the release
// publishes, from a file under a fixed name in a folder only the player can write.
//
// One check thread and, on request, one download thread, both detached. Every text and number a
// thread produces is written before the state that publishes it; the GUI thread reads them only
// in the states that follow. No mutex is used.

#include "update_state.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bkw {

// The releases answer is given up past this size (a real one is a few kilobytes) or after this
// long, however slowly it still comes.
inline constexpr uint64_t kReleaseAnswerLimit = uint64_t(8) << 20;
inline constexpr long kReleaseAnswerSeconds = 60;
// An answer nested deeper than this is no release answer (a real one nests four levels).
inline constexpr int kReleaseAnswerDepth = 32;
// The most of a release's tag kept as the version shown.
inline constexpr size_t kShownVersionBytes = 64;
// A download whose release announces no size is given up past this.
inline constexpr uint64_t kDownloadLimit = uint64_t(1) << 30;

// The address of the latest-release answer: the environment variable BRACKWEN_RELEASES_URL when
// it is set and not empty, else the code-hosting service's own.
std::string releasesUrl();
// Extra certificates to trust (BRACKWEN_CA_BUNDLE), for a releases service of one's own.
std::filesystem::path releasesCaBundle();

// What the check takes from a release answer.
struct ReleaseAnswer {
    std::string tag;
    std::string assetUrl;     // the first asset whose link ends in "-windows-x64-setup.exe"
    uint64_t assetSize = 0;   // that asset's "size"; 0 when absent
    std::string assetSha256;  // that asset's "digest" after "sha256:", lower-cased; empty when absent
};
// None when the text is not a JSON object, or nests deeper than kReleaseAnswerDepth.
std::optional<ReleaseAnswer> parseReleaseAnswer(std::string_view json);

std::vector<int> parseVersion(std::string_view text);
bool isNewerVersion(std::string_view a, std::string_view b);

void startUpdateCheck();
// The bodies of the detached threads. Nothing thrown leaves them: a failure of any kind becomes
// the failed state (the download's with its text in updateError).
void checkForUpdate();
void startUpdateDownload();
void downloadUpdate();
// Once per frame: starts the downloaded setup and asks the launcher to quit.
void pollUpdateInstall(std::string& status, bool& statusIsError);

// Starts a program on its own, not waiting for it (through the shell on Windows, so that a setup
// can ask for elevation). On failure `error` is "Cannot start NAME: why".
bool shellStart(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                std::string& error);

} // namespace bkw
