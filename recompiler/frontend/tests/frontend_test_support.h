#pragma once
// Helpers shared by the frontend tests that run commands, read what was written and write their
// own configuration files.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace frontendtest {

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// What the command writes to its standard output, whatever its exit status.
inline std::string commandOutput(const std::string& command) {
    std::string text;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return text;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) text.append(chunk, n);
    pclose(pipe);
    return text;
}

// A configuration file written by the test itself into <test binary dir>/<folder>; answers its path.
inline std::string writeConfig(const std::string& folder, const std::string& name, const std::string& text) {
    const std::filesystem::path dir = std::filesystem::path(BKW_TEST_BINARY_DIR) / folder;
    std::filesystem::create_directories(dir);
    const std::filesystem::path path = dir / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

// Routes std::cout into a string for the lifetime of the object.
class CapturedStdout {
public:
    CapturedStdout() : previous(std::cout.rdbuf(buffer.rdbuf())) {}
    ~CapturedStdout() { std::cout.rdbuf(previous); }
    CapturedStdout(const CapturedStdout&) = delete;
    CapturedStdout& operator=(const CapturedStdout&) = delete;
    std::string text() const { return buffer.str(); }

private:
    std::ostringstream buffer;
    std::streambuf* previous;
};

} // namespace frontendtest
