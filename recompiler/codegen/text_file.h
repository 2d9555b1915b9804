#pragma once

// Files written by the output phase. Every write and the close are checked: a full disk or a
// path that turns out not to be writable must fail the run, never leave a silently cut file.

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace quomp {

class Diagnostics;

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Opens for writing, truncating. False when the file cannot be opened. A file written in
    // many small pieces asks for a large buffer; one written whole asks for none, so that each
    // write goes straight to the system in one call.
    bool open(const std::string& pathText, size_t bufferSize = 0);
    // False once any write has failed; later writes are dropped.
    bool write(std::string_view text);
    // Flushes and closes; false when that or any earlier write failed.
    bool close();

    bool failed() const { return failure != 0; }
    // The system's reason for the first failure, empty when there was none.
    std::string failureText() const;

private:
    std::FILE* file = nullptr;
    std::unique_ptr<char[]> buffer; // the C library would size its own by the device, not by us
    int failure = 0;
};

// Writes content to the file, truncating it. An open failure records the "file" Error
// "Failed to open file for writing: " + path; a failed write or close records
// "Failed to write file: " + path + the reason. Either returns false.
bool writeTextFile(Diagnostics& diagnostics, const std::string& pathText, std::string_view content);

} // namespace quomp
