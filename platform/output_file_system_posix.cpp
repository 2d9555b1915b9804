#include "output_file_system.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bkw::output_fs {

namespace {

int lastError() { return errno != 0 ? errno : EIO; }

int fd(FileHandle handle) { return static_cast<int>(handle); }

int copyThroughBuffer(int from, int to, uint64_t offset, uint64_t count) {
    char buffer[64 * 1024];
    while (count > 0) {
        const size_t want = count < sizeof buffer ? size_t(count) : sizeof buffer;
        const ssize_t got = ::pread(from, buffer, want, off_t(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return lastError();
        if (got == 0) return EIO; // the old file became shorter than what was compared
        if (int error = writeAll(to, buffer, size_t(got))) return error;
        offset += uint64_t(got);
        count -= uint64_t(got);
    }
    return 0;
}

} // namespace

int inspect(const std::filesystem::path& path, Entry& entry) {
    entry = Entry{};
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        if (errno == ENOENT) return 0;
        return lastError();
    }
    if (S_ISDIR(status.st_mode)) {
        entry.kind = EntryKind::Folder;
    } else if (S_ISREG(status.st_mode)) {
        entry.kind = EntryKind::File;
        entry.size = uint64_t(status.st_size);
        entry.permissions = uint32_t(status.st_mode & 07777);
        // Asked as an open for writing would decide (root included), so that a file that could
        // not be overwritten is not replaced either.
        if (::access(path.c_str(), W_OK) != 0) entry.writeError = lastError();
    } else {
        entry.kind = EntryKind::Other;
    }
    return 0;
}

int openForReading(const std::filesystem::path& path, FileHandle& handle) {
    int result;
    do {
        result = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    } while (result < 0 && errno == EINTR);
    if (result < 0) return lastError();
    handle = result;
    return 0;
}

int readSome(FileHandle handle, char* data, size_t count, size_t& got) {
    for (;;) {
        const ssize_t n = ::read(fd(handle), data, count);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return lastError();
        got = size_t(n);
        return 0;
    }
}

int createUnnamed(const std::filesystem::path& folder, FileHandle& handle) {
#ifdef O_TMPFILE
    // The file is named through its /proc entry: linkat's own way (AT_EMPTY_PATH) asks for a
    // privilege that a user does not have.
    static const bool procEntries = ::access("/proc/self/fd", X_OK) == 0;
    if (!procEntries) return EOPNOTSUPP;
    int result;
    do {
        result = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    } while (result < 0 && errno == EINTR);
    if (result < 0) return lastError();
    handle = result;
    return 0;
#else
    (void)folder;
    (void)handle;
    return EOPNOTSUPP;
#endif
}

int nameUnnamed(FileHandle handle, const std::filesystem::path& target, bool targetExists) {
    char procEntry[40];
    std::snprintf(procEntry, sizeof procEntry, "/proc/self/fd/%d", fd(handle));
    // As in moveIntoPlace, the old entry goes first, and a link to a free name is not flushed.
    if (targetExists && ::unlink(target.c_str()) != 0 && errno != ENOENT) return lastError();
    for (int attempt = 0;; ++attempt) {
        if (::linkat(AT_FDCWD, procEntry, AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
        // Something took the name meanwhile: it is replaced, as a rename would replace it.
        if (errno != EEXIST || attempt == 3) return lastError();
        if (::unlink(target.c_str()) != 0 && errno != ENOENT) return lastError();
    }
}

int createNew(const std::filesystem::path& path, FileHandle& handle) {
    int result;
    do {
        result = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (result < 0 && errno == EINTR);
    if (result < 0) return lastError();
    handle = result;
    return 0;
}

int setPermissions(FileHandle handle, uint32_t permissions) {
    return ::fchmod(fd(handle), mode_t(permissions)) == 0 ? 0 : lastError();
}

int writeAll(FileHandle handle, const char* data, size_t count) {
    while (count > 0) {
        const ssize_t put = ::write(fd(handle), data, count);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return lastError();
        if (put == 0) return ENOSPC;
        data += put;
        count -= size_t(put);
    }
    return 0;
}

int copyStart(FileHandle from, FileHandle to, uint64_t count) {
    // Inside the kernel where the file system allows it; the old file is usually still cached.
    loff_t offset = 0;
    while (count > 0) {
        const ssize_t copied = ::copy_file_range(fd(from), &offset, fd(to), nullptr, size_t(count), 0);
        if (copied < 0 && errno == EINTR) continue;
        if (copied < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP))
            return copyThroughBuffer(fd(from), fd(to), uint64_t(offset), count);
        if (copied < 0) return lastError();
        if (copied == 0) return EIO;
        count -= uint64_t(copied);
    }
    return 0;
}

int close(FileHandle& handle) {
    if (handle == kNoFile) return 0;
    const int result = ::close(fd(handle));
    handle = kNoFile;
    // After EINTR the descriptor is gone on Linux; a failed close of a written file is an error.
    return result == 0 ? 0 : lastError();
}

int moveIntoPlace(const std::filesystem::path& temporary, const std::filesystem::path& target, bool targetExists) {
    // ext4 writes a file out to the disk when it is renamed over an existing one (as it does
    // at the close of a file truncated on opening); a rename to a free name is not flushed. So
    // the old entry goes first: for an instant there is no file, never a half one.
    if (targetExists && ::unlink(target.c_str()) != 0 && errno != ENOENT) return lastError();
    return ::rename(temporary.c_str(), target.c_str()) == 0 ? 0 : lastError();
}

void removeQuietly(const std::filesystem::path& path) { ::unlink(path.c_str()); }

uint64_t processId() { return uint64_t(::getpid()); }

} // namespace bkw::output_fs
