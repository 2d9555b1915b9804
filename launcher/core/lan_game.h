#pragma once

#include <cstdint>
#include <string>

namespace bkw {

// One co-op game listed on the LAN page. Its texts come from other players' lobbies and are kept
// as plain text: no control characters, bounded length.
struct LanGame {
    std::string ownerId; // the lobby owner's product user id as text
    std::string code;    // join code, empty when the lobby gives none
    std::string name;    // host's player name
    int delay = 3;       // host's input delay, 1..10
    int availableSlots = 0;
    bool isOwn = false;  // hosted by this PC's signed-in user
};

// An IPv4 network: for this PC the interface's full address, for a host the address as written.
struct Subnet {
    uint32_t address = 0; // host byte order
    int prefix = 0;       // 1..32
};

} // namespace bkw
