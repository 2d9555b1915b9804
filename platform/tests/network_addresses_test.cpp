/*
 * Compares the adapter list with what the ip command prints for the same machine. Both sides are
 * turned into sets of lines, so order plays no part; the gateway flag is then checked adapter by
 * adapter against the main routing table.
 */
#include "network_addresses.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

namespace bkw {
namespace {

std::string run(const char* command) {
    std::string output;
    FILE* pipe = ::popen(command, "r");
    char buffer[4096];
    size_t count = 0;
    while (pipe != nullptr && (count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        output.append(buffer, count);
    }
    if (pipe != nullptr) {
        ::pclose(pipe);
    }
    return output;
}

std::string dotted(uint32_t a) {
    return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 255) + "." + std::to_string((a >> 8) & 255) +
           "." + std::to_string(a & 255);
}

// iproute2's view of the same machine: "<adapter> <address>/<prefix>" per IPv4 address, and the
// adapters that some route leaves through a gateway on.
TEST(AdapterAddresses, AgreeWithIproute) {
    const std::string listed = run("ip -o -4 addr show | awk '{print $2, $4}'");
    ASSERT_FALSE(listed.empty()) << "ip printed nothing";
    std::set<std::string> expected;
    size_t start = 0;
    while (start < listed.size()) {
        const size_t end = listed.find('\n', start);
        expected.insert(listed.substr(start, end - start));
        // When the last line has no newline, end is npos: substr stops at the end of the text and
        // start jumps to the size, which ends the loop.
        start = end == std::string::npos ? listed.size() : end + 1;
    }
    std::set<std::string> got;
    const std::vector<AdapterAddress> addresses = adapterAddresses();
    for (const AdapterAddress& a : addresses) {
        got.insert(a.adapterName + " " + dotted(a.address) + "/" + std::to_string(a.prefixLength));
    }
    EXPECT_EQ(got, expected);

    const std::string gatewayLines = run("ip -4 route show table main | awk '/ via /{for(i=1;i<NF;i++) if($i==\"dev\") print $(i+1)}' | sort -u");
    for (const AdapterAddress& a : addresses) {
        // The newline closes the name, so "eth1" is not found in a line reading "eth10".
        const bool routed = gatewayLines.find(a.adapterName + "\n") != std::string::npos;
        EXPECT_EQ(a.hasGateway, routed) << a.adapterName;
        if (a.adapterName == "lo") {
            EXPECT_TRUE(a.loopback);
            EXPECT_TRUE(a.up);
        }
    }
}

} // namespace
} // namespace bkw
