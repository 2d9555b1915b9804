#pragma once

// The update check's state and texts: one process-wide record, written by the check and download
// threads and read by the main screen and the Advanced page. The threads publish a text before
// they change `updateState`, so a reader that sees the state sees the texts that go with it.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>

namespace bkw {

enum class UpdateState : int {
    Idle = 0,
    Checking = 1,
    UpToDate = 2,
    Available = 3,
    Downloading = 4,
    Downloaded = 5,
    CheckFailed = 6,
};

struct UpdateRecord {
    std::atomic<UpdateState> updateState{UpdateState::Idle};
    std::string installedVersion;
    std::string latestVersion;
    std::string assetUrl;
    uint64_t assetSize = 0;
    std::string assetSha256; // lower-case hex; empty when the release publishes none
    std::filesystem::path downloadPath;
    std::atomic<uint64_t> downloadedBytes{0};
    std::string updateError;
};

// The process-wide record. Never destroyed: a detached thread may still write to it while the
// launcher exits.
inline UpdateRecord& updateRecord() {
    static UpdateRecord* record = new UpdateRecord;
    return *record;
}

} // namespace bkw
