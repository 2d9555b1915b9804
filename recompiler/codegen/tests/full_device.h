#pragma once

// A full disk for the writer's failure tests. The writer never writes through a link, so a link
// to /dev/full no longer stands in for one: a child process gets a mount namespace of its own
// (inside a user namespace when it is not root) in which a folder is a small in-memory file
// system, filled after `prepare` has put its files there. Only Linux has this.

#ifdef __linux__

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

namespace quomp::testing {

struct FullDeviceRun {
    bool ran = false;   // false: this system gave no namespace; `answer` says why
    std::string answer; // what the body answered, or how the child failed
};

namespace full_device_detail {

inline bool writeProcFile(const char* path, const std::string& text) {
    int fd = ::open(path, O_WRONLY);
    if (fd < 0) return false;
    bool ok = ::write(fd, text.data(), text.size()) == ssize_t(text.size());
    ::close(fd);
    return ok;
}

inline std::string enterPrivateMounts() {
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWNS) != 0) {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return std::string("unshare: ") + std::strerror(errno);
        if (!writeProcFile("/proc/self/setgroups", "deny") ||
            !writeProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !writeProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            return "the user namespace's maps cannot be written";
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("private mounts: ") + std::strerror(errno);
    return {};
}

// Takes every free block: writes until the file system says it is full.
inline bool fill(const std::filesystem::path& file) {
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return false;
    static const char zeros[4096] = {};
    for (;;) {
        if (::write(fd, zeros, sizeof zeros) < 0) break;
    }
    const bool full = errno == ENOSPC;
    ::close(fd);
    return full;
}

} // namespace full_device_detail

// Runs prepare(folder) and then body() in a child process in which `folder` is a file system
// with no room left beside what prepare wrote there; answers the text body answered.
inline FullDeviceRun runOnFullDevice(const std::filesystem::path& folder,
                                     const std::function<void(const std::filesystem::path&)>& prepare,
                                     const std::function<std::string()>& body) {
    std::filesystem::create_directories(folder);
    int channel[2];
    if (::pipe(channel) != 0) return {true, "pipe failed"};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        std::string answer = full_device_detail::enterPrivateMounts();
        int code = 2;
        if (answer.empty()) {
            if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=16m") != 0) {
                answer = std::string("mount: ") + std::strerror(errno);
            } else {
                // From here on a failure is the test's own: it must fail, not skip.
                code = 1;
                try {
                    prepare(folder);
                    if (!full_device_detail::fill(folder / "filler")) {
                        answer = "the file system did not fill up";
                    } else {
                        answer = body();
                        code = 0;
                    }
                } catch (const std::exception& e) {
                    answer = std::string("the child failed: ") + e.what();
                }
            }
        }
        (void)!::write(channel[1], answer.data(), answer.size());
        ::_exit(code);
    }
    ::close(channel[1]);
    std::string answer;
    char piece[4096];
    for (ssize_t got; (got = ::read(channel[0], piece, sizeof piece)) != 0;) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        answer.append(piece, size_t(got));
    }
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Only a system that gives no namespace or mount skips; anything else is an answer.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 2) return {false, "no full device here: " + answer};
    if (!WIFEXITED(status)) return {true, "the child ended by signal " + std::to_string(WTERMSIG(status))};
    return {true, answer};
}

} // namespace quomp::testing

#endif
