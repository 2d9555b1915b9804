#pragma once

// The Windows adapter listing with its first buffer size chosen by the caller, so that a test
// can make the first answer too small and see the listing grow its buffer.

#include "network_addresses.h"

#include <cstddef>

namespace bkw::windows {

inline constexpr std::size_t kFirstAdapterBufferBytes = 16 * 1024;

std::vector<AdapterAddress> adapterAddresses(std::size_t firstBufferBytes);

} // namespace bkw::windows
