#include "disc_files.h"

#include "error_text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bkw {

namespace {

int fdOf(intptr_t handle) {
    return static_cast<int>(handle);
}

} // namespace

// lstat looks at the link itself, so a link to a directory gives false, as does a missing path.
bool isRealDirectory(const std::filesystem::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

FolderOutcome makeRealFolder(const std::filesystem::path& path, int& errorNumber) {
    if (::mkdir(path.c_str(), 0777) == 0) {
        return FolderOutcome::Ready;
    }
    errorNumber = errno;
    struct stat info {};
    if (errorNumber != EEXIST || ::lstat(path.c_str(), &info) != 0) {
        return FolderOutcome::Failed;
    }
    if (S_ISLNK(info.st_mode)) {
        return FolderOutcome::Link;
    }
    return S_ISDIR(info.st_mode) ? FolderOutcome::Ready : FolderOutcome::Failed;
}

// rename swaps the target in one step but does not copy between file systems; there it fails with
// EXDEV, so both paths must lie on the same one.
bool replaceFile(const std::filesystem::path& from, const std::filesystem::path& to, std::string& error) {
    if (::rename(from.c_str(), to.c_str()) == 0) {
        return true;
    }
    error = systemErrorText(errno);
    return false;
}

bool removeFile(const std::filesystem::path& path) {
    return ::unlink(path.c_str()) == 0;
}

DiscInputFile::~DiscInputFile() {
    if (handle_ >= 0) {
        ::close(fdOf(handle_));
    }
}

bool DiscInputFile::open(const std::filesystem::path& path) {
    if (handle_ >= 0) {
        ::close(fdOf(handle_));
    }
    // A failed open leaves -1, which equals kNoHandle, so isOpen answers false and the destructor
    // closes nothing.
    do {
        handle_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (handle_ < 0 && errno == EINTR);
    if (handle_ < 0) {
        return false;
    }
    ::posix_fadvise(fdOf(handle_), 0, 0, POSIX_FADV_SEQUENTIAL);
    return true;
}

uint64_t DiscInputFile::size() const {
    struct stat info {};
    if (handle_ < 0 || ::fstat(fdOf(handle_), &info) != 0 || info.st_size < 0) {
        return ~uint64_t{0};
    }
    return static_cast<uint64_t>(info.st_size);
}

// pread leaves the descriptor's position alone, so these calls can be mixed freely with readNext.
// An error and the end of the file look the same to the caller: a short count.
uint64_t DiscInputFile::readAt(uint64_t offset, void* buffer, uint64_t count) {
    auto* bytes = static_cast<char*>(buffer);
    uint64_t done = 0;
    while (done < count) {
        // The system's offset is signed, so a position above INT64_MAX, or a sum that wraps
        // around, ends the read here.
        if (offset + done > static_cast<uint64_t>(INT64_MAX) || offset + done < offset) {
            break;
        }
        ssize_t got = ::pread(fdOf(handle_), bytes + done, count - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        done += static_cast<uint64_t>(got);
    }
    return done;
}

uint64_t DiscInputFile::readNext(void* buffer, uint64_t count) {
    auto* bytes = static_cast<char*>(buffer);
    uint64_t done = 0;
    while (done < count) {
        ssize_t got = ::read(fdOf(handle_), bytes + done, count - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        done += static_cast<uint64_t>(got);
    }
    return done;
}

bool DiscInputFile::copyTo(DiscOutputFile& output, const uint64_t* offset, uint64_t count, uint8_t* scratch,
                           uint64_t scratchSize) {
    if (handle_ < 0 || output.handle_ < 0 || output.error_ != 0) {
        return false;
    }
    bool inKernel = true;
    uint64_t done = 0;
    while (done < count) {
        if (inKernel) {
            // A null offset lets the kernel advance the descriptor's own position, just as
            // readNext does; otherwise the start is worked out afresh from done on each round.
            off64_t from = offset ? static_cast<off64_t>(*offset + done) : 0;
            if (offset && *offset + done > static_cast<uint64_t>(INT64_MAX)) {
                return false;
            }
            ssize_t moved = ::copy_file_range(fdOf(handle_), offset ? &from : nullptr, fdOf(output.handle_), nullptr,
                                              count - done, 0);
            if (moved > 0) {
                done += static_cast<uint64_t>(moved);
                continue;
            }
            if (moved == 0) {
                return false;  // the input ends early
            }
            if (errno == EINTR) {
                continue;
            }
            // Devices, pipes and file systems that cannot copy inside the kernel take the
            // ordinary road; any other error is the copy's failure.
            if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != EBADF &&
                errno != ETXTBSY && errno != EPERM) {
                // Stored in the output even if reading was at fault, so failed() turns true here,
                // while an input that ends early leaves the error at 0.
                output.error_ = errno;
                return false;
            }
            // Switching midway loses nothing: done and the output's position already include what
            // the kernel moved.
            inKernel = false;
        }
        // With count 10 and a scratch of 4 the pieces are 4, 4 and 2. scratchSize must be above
        // zero, or done would never grow.
        const uint64_t piece = std::min(count - done, scratchSize);
        const uint64_t got = offset ? readAt(*offset + done, scratch, piece) : readNext(scratch, piece);
        if (got != piece || !output.write(scratch, piece)) {
            return false;
        }
        done += piece;
    }
    return true;
}

DiscOutputFile::~DiscOutputFile() {
    if (handle_ >= 0) {
        ::close(fdOf(handle_));
    }
}

bool DiscOutputFile::create(const std::filesystem::path& path) {
    error_ = 0;
    do {
        handle_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (handle_ < 0 && errno == EINTR);
    if (handle_ < 0) {
        error_ = errno;
        return false;
    }
    return true;
}

bool DiscOutputFile::nameTaken() const {
    return error_ == EEXIST;
}

bool DiscOutputFile::write(const void* data, uint64_t count) {
    if (handle_ < 0 || error_ != 0) {
        return false;
    }
    const auto* bytes = static_cast<const char*>(data);
    uint64_t done = 0;
    while (done < count) {
        ssize_t put = ::write(fdOf(handle_), bytes + done, count - done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            // A write that returns 0 sets no errno, so ENOSPC stands in to make failed() true.
            error_ = put < 0 ? errno : ENOSPC;
            return false;
        }
        done += static_cast<uint64_t>(put);
    }
    return true;
}

// Only this call reports a failed close; the destructor drops the result. Calling it again just
// repeats the earlier outcome.
bool DiscOutputFile::close() {
    if (handle_ < 0) {
        return error_ == 0;
    }
    // A failed close can be the first sign of lost data (delayed allocation, network files), so
    // its result counts like a write's. It is never retried: the descriptor is gone either way.
    if (::close(fdOf(handle_)) != 0 && error_ == 0) {
        error_ = errno;
    }
    handle_ = -1;
    return error_ == 0;
}

} // namespace bkw
