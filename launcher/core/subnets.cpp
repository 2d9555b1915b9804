/*
 * Decides whether two sets of IPv4 networks have common ground. One set is parsed from a host's
 * text, the other is picked from this PC's adapters, and both store addresses as 32-bit numbers
 * with the first octet highest. Addresses keep their host bits; the comparison masks them away.
 */
#include "subnets.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace bkw {

namespace {

uint32_t prefixMask(int prefix) {
    // Prefix 12 gives ~0x000FFFFF = 0xFFF00000. Prefix 32 is handled apart because shifting a
    // 32-bit value by 32 is undefined.
    return prefix >= 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> prefix);
}

bool isPrivate(uint32_t address) {
    struct Range {
        uint32_t network;
        int prefix;
    };
    constexpr Range privateRanges[] = {{0x0A000000u, 8}, {0xAC100000u, 12}, {0xC0A80000u, 16}};
    for (const Range& range : privateRanges) {
        if ((address & prefixMask(range.prefix)) == range.network) {
            return true;
        }
    }
    return false;
}

} // namespace

std::vector<Subnet> parseSubnets(std::string_view text) {
    std::vector<Subnet> nets;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        const std::string item(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        unsigned a = 0, b = 0, c = 0, d = 0;
        int prefix = 0;
        // All five numbers must be read. Prefix 0 is refused, since its empty mask would overlap
        // with every network.
        if (std::sscanf(item.c_str(), "%u.%u.%u.%u/%d", &a, &b, &c, &d, &prefix) == 5 && a <= 255 && b <= 255 &&
            c <= 255 && d <= 255 && prefix >= 1 && prefix <= 32) {
            nets.push_back(Subnet{(a << 24) | (b << 16) | (c << 8) | d, prefix});
        }
        if (comma == std::string_view::npos) {
            break;
        }
        start = comma + 1;
    }
    return nets;
}

bool subnetsOverlap(const Subnet& a, const Subnet& b) {
    const uint32_t mask = prefixMask(std::min(a.prefix, b.prefix));
    return (a.address & mask) == (b.address & mask);
}

bool anySubnetsOverlap(const std::vector<Subnet>& hosts, const std::vector<Subnet>& locals) {
    for (const Subnet& h : hosts) {
        for (const Subnet& l : locals) {
            if (subnetsOverlap(h, l)) {
                return true;
            }
        }
    }
    return false;
}

std::vector<Subnet> localSubnets(const std::vector<AdapterAddress>& addresses) {
    std::vector<Subnet> nets;
    for (const AdapterAddress& a : addresses) {
        if (a.up && !a.loopback && a.hasGateway && isPrivate(a.address) && a.prefixLength >= 1 &&
            a.prefixLength <= 32) {
            nets.push_back(Subnet{a.address, a.prefixLength});
        }
    }
    return nets;
}

std::vector<Subnet> localSubnets() {
    return localSubnets(adapterAddresses());
}

} // namespace bkw
