#pragma once

// Helpers shared by the disc-setup tests: scratch folders, files, running programs and the
// external image tools.

#include "test_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace disctest {

namespace fs = std::filesystem;

using bkwtest::readFile;
using bkwtest::ScratchFolder;
using bkwtest::writeFile;

inline std::string randomBytes(size_t count, uint32_t seed) {
    std::mt19937 generator(seed);
    std::string bytes(count, '\0');
    for (char& c : bytes) {
        c = static_cast<char>(generator());
    }
    return bytes;
}

struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs a program with its standard output and error captured; the exit code is -1 when it did
// not end normally (a crash or a sanitizer abort counts as a failure of the test).
inline RunResult run(const std::vector<std::string>& arguments) {
    static int counter = 0;
    const fs::path outPath = fs::path(BKW_TEST_BINARY_DIR) / ("run-" + std::to_string(::getpid()) + "-" +
                                                              std::to_string(counter++));
    const std::string outName = outPath.string() + ".out";
    const std::string errName = outPath.string() + ".err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    RunResult result;
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    result.out = readFile(outName);
    result.err = readFile(errName);
    // A sanitizer report in a program under test may end it with an exit code the program also
    // uses, so the report itself is the failure.
    EXPECT_EQ(result.err.find("Sanitizer"), std::string::npos) << arguments[0] << ": " << result.err;
    EXPECT_EQ(result.err.find("runtime error:"), std::string::npos) << arguments[0] << ": " << result.err;
    fs::remove(outName);
    fs::remove(errName);
    return result;
}

// Runs a program that must succeed, for fixture tools; fails the test otherwise.
inline std::string runTool(const std::vector<std::string>& arguments) {
    RunResult result = run(arguments);
    EXPECT_EQ(result.exitCode, 0) << arguments[0] << " failed: " << result.err;
    return result.out;
}

inline std::string sha1sumOf(const fs::path& path) {
    return runTool({"sha1sum", path.string()}).substr(0, 40);
}

// Every file and folder below a folder: relative name to contents, folders as "<dir>".
inline std::map<std::string, std::string> treeOf(const fs::path& root) {
    std::map<std::string, std::string> tree;
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        const std::string name = item.path().lexically_relative(root).generic_string();
        tree[name] = item.is_directory() ? std::string("<dir>") : readFile(item.path());
    }
    return tree;
}

// The tool under test with a digest chosen by the test (the shipped program holds the one
// supplied with the build).
inline RunResult runSetup(const std::string& digest, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {BKW_SETUP_WITH_DIGEST, digest});
    return run(arguments);
}

// Makes an image from a folder with genisoimage and the given options.
inline void makeImage(const fs::path& image, const fs::path& folder, std::vector<std::string> options = {}) {
    std::vector<std::string> arguments = {"genisoimage", "-quiet"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.insert(arguments.end(), {"-o", image.string(), folder.string()});
    runTool(arguments);
}

// The offset of the directory record that holds `name` exactly (as stored, e.g. "A.TXT;1").
inline size_t findRecord(const std::string& image, const std::string& name) {
    for (size_t at = image.find(name); at != std::string::npos; at = image.find(name, at + 1)) {
        if (at >= 33 && static_cast<unsigned char>(image[at - 1]) == name.size()) {
            return at - 33;
        }
    }
    ADD_FAILURE() << "no record named " << name;
    return 0;
}

} // namespace disctest
