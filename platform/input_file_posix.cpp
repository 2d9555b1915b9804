#include "input_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bkw {

namespace {

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

} // namespace

InputFileStatus readRegularFile(const std::filesystem::path& path, uint64_t maxBytes, std::string& bytes) {
    bytes.clear();
    int fd;
    do {
        // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
        fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return InputFileStatus::CannotOpen;
    const Descriptor file(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0) return InputFileStatus::ReadFailed;
    if (S_ISDIR(info.st_mode)) return InputFileStatus::CannotOpen;
    if (!S_ISREG(info.st_mode)) return InputFileStatus::NotRegularFile;
    if (info.st_size < 0 || static_cast<uint64_t>(info.st_size) > maxBytes) return InputFileStatus::TooLarge;
    // A regular file reads the same either way; without the flag a locked one waits as usual.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    bytes.reserve(static_cast<size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            bytes.clear();
            return InputFileStatus::ReadFailed;
        }
        if (got == 0) return InputFileStatus::Read;
        // A file that grows while it is read stops at the limit as one that was large already.
        if (static_cast<uint64_t>(got) > maxBytes - bytes.size()) {
            bytes.clear();
            return InputFileStatus::TooLarge;
        }
        bytes.append(buffer, static_cast<size_t>(got));
    }
}

} // namespace bkw
