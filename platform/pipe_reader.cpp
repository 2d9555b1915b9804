// The parent's end of a child's pipe owns one handle; only reading and closing it differ
// between the platforms.

#include "process.h"

#include <utility>

namespace bkw {

PipeReader::PipeReader(PipeReader&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

PipeReader& PipeReader::operator=(PipeReader&& other) noexcept {
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, -1);
    }
    return *this;
}

PipeReader::~PipeReader() {
    close();
}

} // namespace bkw
