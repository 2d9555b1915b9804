/*
 * Pins the runtime name tables and the lookups built on them. The table test hashes the names in
 * order, so a changed, added, removed or moved entry alters the digest, and it then checks the
 * number of distinct names. The other tests run findRuntimeSyscall, findRuntimeStub and
 * runtimeCallKind over chosen names and check that a found name points into the table itself.
 */
#include "runtime_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>

namespace quomp {
namespace {

// Digest of the names, each followed by a line end, computed by coreutils' sha256sum.
template <size_t N>
std::string sha256OfNames(const std::array<std::string_view, N>& names, const std::string& fileName) {
    // Writes the names to a file in the test binary directory and lets sha256sum read it. If the
    // command cannot be started the result is empty, which matches no digest.
    std::string path = std::string(BKW_TEST_BINARY_DIR) + "/" + fileName;
    {
        // The inner block closes the stream, so every name is in the file before sha256sum opens
        // it.
        std::ofstream out(path, std::ios::binary);
        for (std::string_view name : names) out << name << '\n';
    }
    std::string command = "sha256sum '" + path + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {};
    char digest[65] = {};
    // sha256sum prints 64 hex digits ahead of the file name, and only those are read. A shorter
    // read gives a shorter string and a failed comparison.
    size_t got = fread(digest, 1, 64, pipe);
    pclose(pipe);
    return std::string(digest, got);
}

TEST(RuntimeNames, TablesHoldExactlyTheRuntimeNames) {
    EXPECT_EQ(sha256OfNames(runtimeSyscallNames, "syscall_names.txt"),
              "11fd8246586373245389fc2db9a8efab28dda364e065c958bb92a39247e3e783");
    EXPECT_EQ(sha256OfNames(runtimeStubNames, "stub_names.txt"),
              "88041017675c81cd6800bad2ac4f345f3e909c84cd179bf1075f56c7fac38c73");

    std::set<std::string_view> syscalls(runtimeSyscallNames.begin(), runtimeSyscallNames.end());
    EXPECT_EQ(syscalls.size(), 121u);
    std::set<std::string_view> stubs(runtimeStubNames.begin(), runtimeStubNames.end());
    EXPECT_EQ(stubs.size(), 542u);
    // One name stands in the table twice, at 97 and 397, so the set above holds fewer names than
    // the array has entries.
    EXPECT_EQ(runtimeStubNames[97], "sceSifLoadElfPart");
    EXPECT_EQ(runtimeStubNames[397], "sceSifLoadElfPart");
}

struct LookupCase {
    std::string_view name;
    std::string_view syscall; // expected findRuntimeSyscall result
    std::string_view stub;    // expected findRuntimeStub result
    // Expected runtimeCallKind result: 0 when neither lookup finds the name, 2 when only the stub
    // lookup does, and 1 when a syscall is found, even if a stub matches too, as for
    // sceSifLoadElf.
    int kind;
};

TEST(RuntimeNames, LookupsFollowTheUnderscoreRules) {
    // A name matches as written or with one leading underscore removed, never two: "___divdi3"
    // finds "__divdi3", but "__memcpy" becomes "_memcpy" and finds nothing. Underscores are not
    // added either, so "divdi3" fails.
    const LookupCase cases[] = {
        {"memcpy", "", "memcpy", 2},
        {"_memcpy", "", "memcpy", 2},
        {"__memcpy", "", "", 0},
        {"_malloc_lock", "", "", 0},
        {"malloc_lock", "", "", 0},
        {"__malloc_lock", "", "__malloc_lock", 2},
        {"___malloc_lock", "", "__malloc_lock", 2},
        {"__divdi3", "", "__divdi3", 2},
        {"_divdi3", "", "", 0},
        {"divdi3", "", "", 0},
        {"___divdi3", "", "__divdi3", 2},
        {"sceSifLoadElf", "sceSifLoadElf", "sceSifLoadElf", 1},
        {"_sceSifSendCmd", "sceSifSendCmd", "sceSifSendCmd", 1},
        {"FlushCache", "FlushCache", "", 1},
        {"_FlushCache", "FlushCache", "", 1},
        {"printf", "", "printf", 2},
        {"Printf", "", "", 0},
        {"", "", "", 0},
        {"_", "", "", 0},
        {"sceWrite", "", "sceWrite", 2},
        {"mcSetTyepWriteMode", "", "mcSetTyepWriteMode", 2},
    };
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(std::string(c.name));
        EXPECT_EQ(findRuntimeSyscall(c.name), c.syscall);
        EXPECT_EQ(findRuntimeStub(c.name), c.stub);
        EXPECT_EQ(runtimeCallKind(c.name), c.kind);
    }
}

TEST(RuntimeNames, ResultIsTheTablesOwnText) {
    std::string caller = "_memcpy";
    std::string_view found = findRuntimeStub(caller);
    ASSERT_EQ(found, "memcpy");
    const auto* entry = std::find(runtimeStubNames.begin(), runtimeStubNames.end(), std::string_view("memcpy"));
    // Comparing text would not be enough, since the tail of caller also reads "memcpy". Equal
    // pointers show that the view stays valid after the caller's string is gone.
    EXPECT_EQ(found.data(), entry->data());
}

} // namespace
} // namespace quomp
