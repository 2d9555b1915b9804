/*
 * Writes output files through C stdio and keeps the first error number seen, so one check after
 * closing covers the whole sequence. The order is open, any number of writes, then close; after a
 * failed write the later ones do nothing, but the handle is still closed. writeTextFile runs that
 * sequence for one text and turns a failure into a diagnostic.
 */
#include "text_file.h"

#include "frontend/diagnostics.h"

#include <cerrno>
#include <cstring>

namespace quomp {

namespace {

// Falls back to EIO because the C library need not set errno, and a stored 0 would read as
// success.
int lastError() { return errno != 0 ? errno : EIO; }

} // namespace

OutputFile::~OutputFile() {
    if (file) std::fclose(file);
}

bool OutputFile::open(const std::string& pathText, size_t bufferSize) {
    // An earlier stream must be closed before its buffer is replaced, since fclose still flushes
    // from it.
    if (file) close();
    failure = 0;
    file = std::fopen(pathText.c_str(), "wb");
    if (!file) {
        failure = lastError();
        return false;
    }
    if (bufferSize != 0) {
        buffer = std::make_unique<char[]>(bufferSize);
        // setvbuf has to come before the first write on the stream.
        std::setvbuf(file, buffer.get(), _IOFBF, bufferSize);
    } else {
        std::setvbuf(file, nullptr, _IONBF, 0);
    }
    return true;
}

bool OutputFile::write(std::string_view text) {
    if (!file || failure != 0) return false;
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), file) != text.size()) failure = lastError();
    return failure == 0;
}

bool OutputFile::close() {
    if (!file) return failure == 0;
    errno = 0;
    if (std::fclose(file) != 0 && failure == 0) failure = lastError();
    file = nullptr;
    return failure == 0;
}

std::string OutputFile::failureText() const { return failure != 0 ? std::strerror(failure) : std::string(); }

bool writeTextFile(Diagnostics& diagnostics, const std::string& pathText, std::string_view content) {
    OutputFile file;
    if (!file.open(pathText)) {
        diagnostics.error("file", "Failed to open file for writing: " + pathText);
        return false;
    }
    file.write(content);
    if (!file.close()) {
        diagnostics.error("file", "Failed to write file: " + pathText + ": " + file.failureText());
        return false;
    }
    return true;
}

} // namespace quomp
