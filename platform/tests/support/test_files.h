#pragma once

// Scratch folders, whole files and environment changes for tests of code that meets the system.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace bkwtest {

namespace fs = std::filesystem;

// A fresh folder under the test's binary folder, removed again when the test ends.
class ScratchFolder {
public:
    ScratchFolder() {
#ifdef _WIN32
        // The tests run in their binary folder, which Wine names by a drive of its own.
        for (unsigned attempt = 0;; ++attempt) {
            path_ = fs::current_path() / ("scratch-" + std::to_string(::GetCurrentProcessId()) + "-" +
                                          std::to_string(::GetTickCount64()) + "-" + std::to_string(attempt));
            std::error_code error;
            if (fs::create_directory(path_, error) || attempt == 100) {
                break;
            }
        }
#else
        std::string pattern = (fs::path(BKW_TEST_BINARY_DIR) / "scratch-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            ADD_FAILURE() << "mkdtemp failed";
        }
        path_ = pattern;
#endif
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    ~ScratchFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }
    fs::path operator/(const fs::path& name) const { return path_ / name; }

private:
    fs::path path_;
};

inline std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A script file with execute permission.
inline fs::path writeScript(const fs::path& path, const std::string& body) {
    writeFile(path, "#!/bin/sh\n" + body);
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    return path;
}

// Sets (or, given none, removes) one of the test program's variables and restores it at the end
// of the scope. Tests are single-threaded where they use it.
class ScopedVariable {
public:
    ScopedVariable(const std::string& name, const std::optional<std::string>& value) : name_(name) {
#ifdef _WIN32
        // The system's environment, which children inherit; the C runtime keeps a copy of its own.
        std::wstring old(32768, L'\0');
        ::SetLastError(ERROR_SUCCESS);
        const DWORD length = ::GetEnvironmentVariableW(wide(name).c_str(), old.data(), 32768);
        if (length > 0 || ::GetLastError() != ERROR_ENVVAR_NOT_FOUND) {
            old.resize(length);
            const int count = ::WideCharToMultiByte(CP_UTF8, 0, old.data(), static_cast<int>(old.size()), nullptr, 0,
                                                    nullptr, nullptr);
            std::string text(static_cast<size_t>(count), '\0');
            ::WideCharToMultiByte(CP_UTF8, 0, old.data(), static_cast<int>(old.size()), text.data(), count, nullptr,
                                  nullptr);
            old_ = text;
        }
#else
        if (const char* old = std::getenv(name.c_str())) {
            old_ = old;
        }
#endif
        apply(value);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;
    ~ScopedVariable() { apply(old_); }

private:
#ifdef _WIN32
    static std::wstring wide(const std::string& text) {
        const int count = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
        std::wstring result(static_cast<size_t>(count), L'\0');
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), count);
        return result;
    }
    void apply(const std::optional<std::string>& value) {
        ::SetEnvironmentVariableW(wide(name_).c_str(), value ? wide(*value).c_str() : nullptr);
    }
#else
    void apply(const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name_.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name_.c_str());
        }
    }
#endif
    std::string name_;
    std::optional<std::string> old_;
};

} // namespace bkwtest
