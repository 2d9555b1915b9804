#pragma once
// Reads the fields of a structured fuzz input front to back. Past the end every field reads as
// zero and every run of bytes comes out short, so any input decodes to something.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace fuzzing {

// The writing side, for the seed maker: a field as ByteReader::u32 reads it.
inline void appendU32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool atEnd() const { return position_ >= size_; }

    uint8_t u8() { return atEnd() ? 0 : data_[position_++]; }

    uint32_t u32() {
        uint32_t value = 0;
        for (int shift = 0; shift < 32; shift += 8) value |= uint32_t{u8()} << shift;
        return value;
    }

    // Up to `count` bytes; `taken` tells how many there were.
    const uint8_t* bytes(uint32_t count, uint32_t& taken) {
        const uint8_t* start = data_ + position_;
        taken = static_cast<uint32_t>(std::min<size_t>(count, size_ - std::min(position_, size_)));
        position_ += taken;
        return start;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

} // namespace fuzzing
