/*
 * Lists the IPv4 addresses by joining two sources: the system's interface list gives address, mask
 * and state, and the routing table tells which interfaces have a gateway. The interface name links
 * the two.
 */
#include "network_addresses.h"

#include <arpa/inet.h>
#include <bit>
#include <fstream>
#include <ifaddrs.h>
#include <net/if.h>
#include <net/route.h>
#include <netinet/in.h>
#include <set>
#include <sstream>

namespace bkw {

namespace {

// The kernel keeps gateways in its routing table rather than on the adapter, so they are read
// from /proc/net/route: one line per route, the interface name first, the flags fourth.
std::set<std::string> adaptersWithGateway() {
    std::set<std::string> names;
    std::ifstream routes("/proc/net/route");
    std::string line;
    std::getline(routes, line); // column titles
    while (std::getline(routes, line)) {
        std::istringstream fields(line);
        std::string name, destination, gateway;
        unsigned flags = 0;
        // The flags are hexadecimal: 0003 is RTF_UP (1) plus RTF_GATEWAY (2), so that interface
        // counts. Destination and gateway are read just to reach the fourth field.
        if (fields >> name >> destination >> gateway >> std::hex >> flags) {
            if ((flags & RTF_UP) != 0 && (flags & RTF_GATEWAY) != 0) {
                names.insert(name);
            }
        }
    }
    return names;
}

} // namespace

std::vector<AdapterAddress> adapterAddresses() {
    std::vector<AdapterAddress> result;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) {
        return result;
    }
    const std::set<std::string> gateways = adaptersWithGateway();
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        // An interface can come without an address, so the pointer is tested before the family is
        // read.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) {
            continue;
        }
        AdapterAddress address;
        address.adapterName = entry->ifa_name;
        address.up = (entry->ifa_flags & IFF_UP) != 0 && (entry->ifa_flags & IFF_RUNNING) != 0;
        address.loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
        address.hasGateway = gateways.count(address.adapterName) != 0;
        address.address = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr);
        if (entry->ifa_netmask != nullptr) {
            const uint32_t mask = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask)->sin_addr.s_addr);
            address.prefixLength = std::popcount(mask);
        }
        result.push_back(address);
    }
    ::freeifaddrs(list);
    return result;
}

} // namespace bkw
