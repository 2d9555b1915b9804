#include "helpers.h"
#include "network_addresses_windows.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace bkw {
namespace {

std::string dotted(uint32_t a) {
    return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 255) + "." + std::to_string((a >> 8) & 255) +
           "." + std::to_string(a & 255);
}

// Wine lists the host's own adapters, so iproute on the host is the oracle: the same
// addresses with the same prefixes, the loopback adapter marked and up, and a gateway exactly
// on the adapters some route leaves through one.
TEST(AdapterAddresses, AgreeWithIprouteOnTheHost) {
    const std::set<std::string> expected = test::helperLines("addresses");
    ASSERT_FALSE(expected.empty()) << "the helpers left no addresses";
    const std::set<std::string> routed = test::helperLines("gateway-adapters");
    const std::vector<AdapterAddress> addresses = adapterAddresses();
    std::set<std::string> got;
    int loopbacks = 0;
    for (const AdapterAddress& a : addresses) {
        got.insert(dotted(a.address) + "/" + std::to_string(a.prefixLength));
        if (a.address == 0x7F000001) {
            ++loopbacks;
            EXPECT_TRUE(a.loopback);
            EXPECT_TRUE(a.up);
            EXPECT_FALSE(a.hasGateway);
        } else {
            EXPECT_FALSE(a.loopback) << a.adapterName;
            EXPECT_EQ(a.hasGateway, routed.count(a.adapterName) == 1) << a.adapterName;
        }
        EXPECT_FALSE(a.adapterName.empty());
    }
    EXPECT_EQ(got, expected);
    EXPECT_EQ(loopbacks, 1);
}

std::set<std::string> described(const std::vector<AdapterAddress>& addresses) {
    std::set<std::string> texts;
    for (const AdapterAddress& a : addresses) {
        texts.insert(a.adapterName + " " + dotted(a.address) + "/" + std::to_string(a.prefixLength) +
                     (a.up ? " up" : "") + (a.loopback ? " loopback" : "") + (a.hasGateway ? " gateway" : ""));
    }
    return texts;
}

// A first buffer too small for even one adapter record is grown to the size the system asks
// for, and the answer is the one a large first buffer gets.
TEST(AdapterAddresses, GrowTheBufferWhenTheFirstIsTooSmall) {
    const std::set<std::string> large = described(windows::adapterAddresses(windows::kFirstAdapterBufferBytes));
    ASSERT_FALSE(large.empty());
    for (std::size_t first : {std::size_t{0}, std::size_t{1}, std::size_t{64}}) {
        EXPECT_EQ(described(windows::adapterAddresses(first)), large) << first;
    }
}

} // namespace
} // namespace bkw
