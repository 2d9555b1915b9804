#pragma once

// Which lobbies share a private network with this PC.

#include "lan_game.h"
#include "network_addresses.h"

#include <string_view>
#include <vector>

namespace bkw {

// A host's "LAN" attribute: comma-separated "a.b.c.d/prefix" items; malformed items are left out.
std::vector<Subnet> parseSubnets(std::string_view text);

// Two networks overlap when their addresses agree under the shorter of the two prefixes.
bool subnetsOverlap(const Subnet& a, const Subnet& b);
bool anySubnetsOverlap(const std::vector<Subnet>& hosts, const std::vector<Subnet>& locals);

// This PC's private IPv4 networks among the given adapter addresses: addresses in 10/8,
// 172.16/12 or 192.168/16 on adapters that are up, not the loopback, and have a gateway.
std::vector<Subnet> localSubnets(const std::vector<AdapterAddress>& addresses);
std::vector<Subnet> localSubnets();

} // namespace bkw
