#pragma once

// Scratch folders, whole files and environment changes for tests of code that meets the system.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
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
        // A name nobody holds yet, taken by creating it: tests of several programs run side by side.
        std::random_device seed;
        std::mt19937_64 random(seed());
        for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
            // Absolute, so that paths built from it compare equal with what the system gives back
            // (on Windows the test folder's name has no drive).
            const fs::path candidate =
                fs::absolute(BKW_TEST_BINARY_DIR) / ("scratch-" + std::to_string(random() % 1000000000));
            std::error_code error;
            if (fs::create_directory(candidate, error)) {
                path_ = candidate;
            }
        }
        if (path_.empty()) {
            ADD_FAILURE() << "no scratch folder could be made under " << BKW_TEST_BINARY_DIR;
        }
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

// Whether tests can make symbolic links: the Windows standard library makes none.
#ifdef _WIN32
inline constexpr bool kLinksHere = false;
#else
inline constexpr bool kLinksHere = true;
#endif

// Whether a variable set to an empty value stays present in the C library's copy of the
// environment, which getenv reads: the Windows C library removes it (the system's own copy, which
// children inherit, keeps it).
#ifdef _WIN32
inline constexpr bool kEmptyVariablesHold = false;
#else
inline constexpr bool kEmptyVariablesHold = true;
#endif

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
        // The C library's copy first (it also sets the system's, from its own code page), then
        // the system's from UTF-8.
        ::_putenv_s(name_.c_str(), value ? value->c_str() : "");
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
