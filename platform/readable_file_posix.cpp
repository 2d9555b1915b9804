/*
 * Opens with POSIX calls and gives the descriptor to the ReadableFile only after it has proved to
 * be a regular file; reads are positional and leave no file offset to keep in step.
 */
#include "readable_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bkw {

FileReadStatus openReadableFile(const std::filesystem::path& path, ReadableFile& file) {
    file.close();
    int fd;
    // Without waiting: a FIFO would otherwise hold the caller until something writes into it.
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return errno == ENOENT ? FileReadStatus::Missing : FileReadStatus::Failed;
    }
    struct stat info {};
    // The check asks the descriptor, not the path, so it holds for what was opened even if the
    // path is replaced meanwhile.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return FileReadStatus::Failed;
    }
    file.handle_ = fd;
    file.size_ = static_cast<std::uint64_t>(info.st_size);
    return FileReadStatus::Read;
}

std::ptrdiff_t ReadableFile::readAt(std::uint64_t offset, void* buffer, std::size_t count) {
    if (handle_ == -1) {
        return -1;
    }
    ssize_t got;
    do {
        got = ::pread(static_cast<int>(handle_), buffer, count, static_cast<off_t>(offset));
    } while (got < 0 && errno == EINTR);
    return got;
}

void ReadableFile::close() {
    if (handle_ != -1) {
        ::close(static_cast<int>(handle_));
        // Marks the object closed, so that a second call does nothing.
        handle_ = -1;
        size_ = 0;
    }
}

} // namespace bkw
