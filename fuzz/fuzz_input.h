#pragma once
// The readers under test take file paths, so each input is handed over as a file. An anonymous
// in-memory file keeps the thousands of inputs per second off the disk and leaves nothing
// behind when a run is stopped.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

namespace fuzzing {

class InputFile {
public:
    // The bytes of `prefix` (may be empty), then the input.
    InputFile(const uint8_t* data, size_t size, const std::string& prefix = {}) {
        fd_ = ::memfd_create("fuzz-input", 0);
        if (fd_ < 0 || !writeAll(reinterpret_cast<const uint8_t*>(prefix.data()), prefix.size()) ||
            !writeAll(data, size))
            std::abort(); // the harness itself is broken, not the reader
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    ~InputFile() { ::close(fd_); }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    const std::string& path() const { return path_; }

private:
    bool writeAll(const uint8_t* bytes, size_t count) {
        while (count > 0) {
            const ssize_t written = ::write(fd_, bytes, count);
            if (written <= 0) return false;
            bytes += written;
            count -= static_cast<size_t>(written);
        }
        return true;
    }

    int fd_ = -1;
    std::string path_;
};

// A property of the reader's result that must hold for every input: a failure is a finding.
inline void require(bool holds, const char* what) {
    if (!holds) {
        ::write(2, what, __builtin_strlen(what));
        ::write(2, "\n", 1);
        std::abort();
    }
}

} // namespace fuzzing
