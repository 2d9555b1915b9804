// The releases interface's answer, as a server (or anyone between it and the player) may send it.
#include "fuzz_input.h"
#include "update_check.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // Without an answer there is nothing to check, so malformed text passes as long as parsing it
    // returns.
    const auto answer = bkw::parseReleaseAnswer(text);
    if (!answer) {
        return 0;
    }
    constexpr std::string_view suffix = "-windows-x64-setup.exe";
    // The length test must come first: for a URL shorter than the 22-character suffix the
    // subtraction would wrap around, and `compare` would throw for a start past the end.
    fuzzing::require(answer->assetUrl.empty() ||
                         (answer->assetUrl.size() >= suffix.size() &&
                          answer->assetUrl.compare(answer->assetUrl.size() - suffix.size(), suffix.size(), suffix) == 0),
                     "an asset that is not the Windows setup");
    // A SHA-256 digest is 32 bytes, hence 64 hex digits; an empty one passes here and skips the
    // loop below.
    fuzzing::require(answer->assetSha256.empty() || answer->assetSha256.size() == 64, "a digest of another length");
    for (char c : answer->assetSha256) {
        fuzzing::require((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'), "a digest with other than lower-case hex");
    }
    fuzzing::require(!bkw::isNewerVersion(answer->tag, answer->tag), "a version newer than itself");
    // Equal versions pass, since then neither call should return true.
    fuzzing::require(!(bkw::isNewerVersion(answer->tag, "1.4.0") && bkw::isNewerVersion("1.4.0", answer->tag)),
                     "two versions each newer than the other");
    return 0;
}
