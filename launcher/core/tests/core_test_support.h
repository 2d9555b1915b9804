#pragma once

// Files, fakes and waiting for the launcher's logic tests, beside the platform's test helpers.

#include "test_files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace coretest {

using namespace bkwtest;

inline void appendFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::app).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline const fs::path kFakes = fs::path(BKW_SOURCE_DIR) / "launcher/core/tests/fakes";

inline void copyFake(const std::string& name, const fs::path& to) {
    fs::create_directories(to.parent_path());
    fs::copy_file(kFakes / name, to, fs::copy_options::overwrite_existing);
}

// Waits until `done` holds, checking every 10 ms; false after `seconds` (a hung child, not a
// slow one: the waits here are for things that take milliseconds).
template <typename Done>
bool waitFor(Done done, double seconds = 30.0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace coretest
