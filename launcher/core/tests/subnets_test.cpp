/*
 * Tests the overlap, parsing and adapter functions of subnets.h. Overlap answers are checked both
 * against a hand-written table and against Python's ipaddress module, which one script run per
 * test answers for a whole file of pairs. The helper net turns text into a Subnet through
 * parseSubnets, and dotted turns a Subnet back into text for that file, for comparisons and for
 * failure messages. The parsing and adapter tests use fixed tables alone.
 */
#include "subnets.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace bkw {
namespace {

std::string dotted(const Subnet& net) {
    const uint32_t a = net.address;
    return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 255) + "." + std::to_string((a >> 8) & 255) +
           "." + std::to_string(a & 255) + "/" + std::to_string(net.prefix);
}

// For text that must hold exactly one network. The check is an EXPECT because an ASSERT cannot be
// used in a function that returns a value; on a parse failure the test goes on with a default
// Subnet and is already marked as failed.
Subnet net(const char* text) {
    const std::vector<Subnet> parsed = parseSubnets(text);
    EXPECT_EQ(parsed.size(), 1u) << text;
    return parsed.empty() ? Subnet{} : parsed[0];
}

// Python's ipaddress answers for each pair, asked in one run of the interpreter.
std::vector<int> pythonOverlaps(const std::vector<std::pair<Subnet, Subnet>>& pairs) {
    // CTest runs the cases of this file as parallel processes: one input file per case.
    const std::string input = std::string(BKW_TEST_BINARY_DIR) + "/subnet_pairs_" +
                              ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
    FILE* file = std::fopen(input.c_str(), "w");
    for (const auto& [h, l] : pairs) {
        std::fprintf(file, "%s %s\n", dotted(h).c_str(), dotted(l).c_str());
    }
    // Closing writes out the buffered lines, so it has to come before the command below reads the
    // file.
    std::fclose(file);
    const std::string command =
        "python3 " + std::string(BKW_SOURCE_DIR) + "/launcher/core/tests/subnet_overlap_oracle.py < " + input;
    // popen runs the command through the shell, which carries out the "<" redirection.
    FILE* pipe = ::popen(command.c_str(), "r");
    std::vector<int> answers;
    int answer = 0;
    // Reading ends at the first item that is not a number, so a script that breaks off gives a
    // shorter list. The callers compare the sizes before they index into it.
    while (pipe != nullptr && std::fscanf(pipe, "%d", &answer) == 1) {
        answers.push_back(answer);
    }
    // pclose waits for the command and returns its status, where 0 is a normal end. A pipe that
    // never opened counts as -1 and fails too.
    EXPECT_EQ(pipe != nullptr ? ::pclose(pipe) : -1, 0);
    return answers;
}

// Both texts are single items for parseSubnets, with host bits left in on purpose.
struct OverlapCase {
    const char* host;
    const char* local;
    bool overlap;
};

// A host's network against one of this PC's; the shorter prefix decides.
constexpr OverlapCase overlapCases[] = {
    {"192.168.1.20/24", "192.168.1.7/24", true},
    {"192.168.1.20/24", "192.168.2.7/24", false},
    {"192.168.1.20/24", "192.168.2.7/16", true},
    {"192.168.2.7/16", "192.168.1.20/24", true},
    {"10.0.0.5/8", "10.200.3.4/24", true},
    {"10.0.0.5/8", "11.0.0.5/24", false},
    {"172.16.5.1/12", "172.31.255.254/24", true},
    {"172.16.5.1/12", "172.32.0.1/24", false},
    {"192.168.1.20/32", "192.168.1.20/32", true},
    {"192.168.1.20/32", "192.168.1.21/32", false},
    {"192.168.1.21/31", "192.168.1.20/32", true},
    {"192.168.1.22/31", "192.168.1.21/32", false},
    {"128.0.0.1/1", "255.1.2.3/24", true},
    {"128.0.0.1/1", "127.255.255.255/32", false},
    {"192.168.1.255/25", "192.168.1.129/30", true},
    {"192.168.1.127/25", "192.168.1.128/25", false},
};

TEST(SubnetMatching, TableAgreesWithPythonIpaddress) {
    std::vector<std::pair<Subnet, Subnet>> pairs;
    for (const OverlapCase& c : overlapCases) {
        pairs.emplace_back(net(c.host), net(c.local));
    }
    const std::vector<int> python = pythonOverlaps(pairs);
    // The loop indexes both lists with one counter, so a short answer must end the test here.
    ASSERT_EQ(python.size(), pairs.size());
    for (size_t i = 0; i < pairs.size(); ++i) {
        const OverlapCase& c = overlapCases[i];
        // The table is held against Python first, which tells a wrong row from a wrong
        // subnetsOverlap.
        EXPECT_EQ(python[i] == 1, c.overlap) << c.host << " " << c.local << ": the table disagrees with Python";
        EXPECT_EQ(subnetsOverlap(pairs[i].first, pairs[i].second), c.overlap) << c.host << " " << c.local;
    }
}

TEST(SubnetMatching, RandomPairsAgreeWithPythonIpaddress) {
    // Pairs that share a random number of leading bits, so that both answers occur often.
    std::mt19937 random(20261226);
    // The seed is fixed, so each run draws the same pairs and a failure can be repeated.
    std::vector<std::pair<Subnet, Subnet>> pairs;
    for (int i = 0; i < 3000; ++i) {
        const uint32_t a = random();
        const int shared = static_cast<int>(random() % 33);
        // Mask of the shared leading bits: shared 8 gives 0xFF000000 and shared 0 gives 0. The
        // value 32 is handled apart because shifting a 32-bit number by 32 is undefined.
        const uint32_t keep = shared == 32 ? 0xFFFFFFFFu : ~(0xFFFFFFFFu >> shared);
        // The leading bits come from a and the rest are drawn afresh.
        const uint32_t b = (a & keep) | (static_cast<uint32_t>(random()) & ~keep);
        // Prefixes run from 1 to 32. Braces evaluate their items from left to right, which keeps
        // the order of the draws fixed.
        pairs.push_back({Subnet{a, 1 + static_cast<int>(random() % 32)}, Subnet{b, 1 + static_cast<int>(random() % 32)}});
    }
    const std::vector<int> python = pythonOverlaps(pairs);
    ASSERT_EQ(python.size(), pairs.size());
    int overlapping = 0;
    for (size_t i = 0; i < pairs.size(); ++i) {
        overlapping += python[i];
        // An ASSERT stops at the first mismatch instead of printing up to 3000 of them.
        ASSERT_EQ(subnetsOverlap(pairs[i].first, pairs[i].second), python[i] == 1)
            << dotted(pairs[i].first) << " " << dotted(pairs[i].second);
    }
    // Checks the generator itself: if nearly all pairs had the same answer, agreeing with Python
    // would prove little.
    EXPECT_GT(overlapping, 500);
    EXPECT_LT(overlapping, 2500);
}

TEST(SubnetMatching, AnyHostNetworkAgainstAnyLocalOne) {
    const std::vector<Subnet> locals = {net("10.1.2.3/24"), net("192.168.2.7/24")};
    EXPECT_TRUE(anySubnetsOverlap(parseSubnets("172.16.0.1/16,192.168.2.200/24"), locals));
    EXPECT_FALSE(anySubnetsOverlap(parseSubnets("172.16.0.1/16,192.168.3.1/24"), locals));
    EXPECT_FALSE(anySubnetsOverlap({}, locals));
    EXPECT_FALSE(anySubnetsOverlap(parseSubnets("10.1.2.3/24"), {}));
}

TEST(SubnetParsing, KeepsOnlyWellFormedItems) {
    struct Case {
        const char* text;
        std::vector<std::string> nets;
    };
    const Case cases[] = {
        {"10.0.0.5/8,300.1.1.1/24,bad", {"10.0.0.5/8"}},
        {"", {}},
        {",,192.168.1.20/24,", {"192.168.1.20/24"}},
        {" 192.168.1.20/24, 10.0.0.1/32", {"192.168.1.20/24", "10.0.0.1/32"}},
        {"192.168.1.20/24trailing", {"192.168.1.20/24"}},
        {"192.168.1.20/0,192.168.1.20/33,192.168.1.20/-1", {}},
        {"192.168.1.20,192.168.1/24,192.168.1.256/24", {}},
        {"255.255.255.255/32,0.0.0.0/1", {"255.255.255.255/32", "0.0.0.0/1"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        for (const Subnet& s : parseSubnets(c.text)) {
            got.push_back(dotted(s));
        }
        EXPECT_EQ(got, c.nets) << '"' << c.text << '"';
    }
}

TEST(LocalSubnets, OnlyPrivateAddressesOnUpAdaptersWithAGateway) {
    struct Case {
        AdapterAddress address;
        bool kept;
    };
    auto adapter = [](uint32_t address, int prefix) {
        AdapterAddress a;
        a.adapterName = "eth0";
        a.up = true;
        a.hasGateway = true;
        a.address = address;
        a.prefixLength = prefix;
        return a;
    };
    // Each of these differs from the accepted first row in one flag only, so a rejection can come
    // from nothing else.
    AdapterAddress down = adapter(0xC0A80107, 24), loopback = adapter(0xC0A80107, 24),
                   noGateway = adapter(0xC0A80107, 24);
    down.up = false;
    loopback.loopback = true;
    noGateway.hasGateway = false;
    const Case cases[] = {
        {adapter(0xC0A80107, 24), true},  // 192.168.1.7
        {adapter(0x0A000001, 8), true},   // 10.0.0.1
        {adapter(0xAC100001, 12), true},  // 172.16.0.1
        {adapter(0xAC1FFFFE, 20), true},  // 172.31.255.254
        {adapter(0xAC200001, 16), false}, // 172.32.0.1
        {adapter(0xAC0F0001, 16), false}, // 172.15.0.1
        {adapter(0xA9FE0102, 16), false}, // 169.254.1.2
        {adapter(0xC0000202, 24), false}, // 192.0.2.2
        {adapter(0x0B000001, 8), false},  // 11.0.0.1
        {adapter(0xC0A80107, 0), false},
        {adapter(0xC0A80107, 32), true},
        {down, false},
        {loopback, false},
        {noGateway, false},
    };
    for (const Case& c : cases) {
        const std::vector<Subnet> nets = localSubnets(std::vector<AdapterAddress>{c.address});
        // Each call passes a single address, so the result has one entry or none. The ASSERT also
        // guards the nets[0] below.
        ASSERT_EQ(nets.size(), c.kept ? 1u : 0u) << std::hex << c.address.address << "/" << std::dec
                                                 << c.address.prefixLength;
        if (c.kept) {
            // The adapter's address comes back whole, host part included.
            EXPECT_EQ(nets[0].address, c.address.address);
            EXPECT_EQ(nets[0].prefix, c.address.prefixLength);
        }
    }
}

} // namespace
} // namespace bkw
