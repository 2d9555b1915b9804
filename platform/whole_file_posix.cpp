#include "whole_file.h"

#include "error_text.h"
#include "whole_file_parts.h"

#include <cerrno>
#include <csignal>
#include <limits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bkw {

namespace wholefile {

unsigned long long ownProcessId() {
    return static_cast<unsigned long long>(::getpid());
}

bool processRuns(unsigned long long id) {
    if (id == 0 || id > static_cast<unsigned long long>(std::numeric_limits<pid_t>::max())) {
        return false;
    }
    return ::kill(static_cast<pid_t>(id), 0) == 0 || errno != ESRCH;
}

} // namespace wholefile

namespace {

bool writeAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            if (put == 0) {
                // A write that returns 0 sets no errno, yet the caller turns errno into the error
                // text.
                errno = ENOSPC;
            }
            return false;
        }
        done += static_cast<size_t>(put);
    }
    return true;
}

} // namespace

bool replaceWholeFile(const std::filesystem::path& path, const std::string& bytes, std::string& error) {
    std::filesystem::path temporary = path;
    temporary += "." + std::to_string(::getpid()) + ".tmp";
    int fd;
    do {
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = systemErrorText(errno);
        return false;
    }
    struct stat written {};
    struct stat old {};
    // Only a file of our own gets the old permissions, never whatever a stray link points at.
    if (::fstat(fd, &written) == 0 && S_ISREG(written.st_mode) && ::stat(path.c_str(), &old) == 0) {
        ::fchmod(fd, old.st_mode & 07777);
    }
    bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    int failure = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
        ok = false;
        failure = errno;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        error = systemErrorText(failure);
        return false;
    }
    wholefile::removeStaleTemporaries(path);
    return true;
}

} // namespace bkw
