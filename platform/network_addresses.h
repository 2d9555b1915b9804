#pragma once

// This PC's IPv4 addresses, one entry per address of each network adapter, with what the
// launcher needs to know about the adapter it sits on.

#include <cstdint>
#include <string>
#include <vector>

namespace bkw {

struct AdapterAddress {
    std::string adapterName;
    bool up = false;         // the adapter is operational
    bool loopback = false;   // the software loopback adapter
    bool hasGateway = false; // some IPv4 route leaves through a gateway on this adapter
    uint32_t address = 0;    // host byte order
    int prefixLength = 0;    // on-link prefix length, 0..32
};

// Empty when the system cannot list its adapters.
std::vector<AdapterAddress> adapterAddresses();

} // namespace bkw
