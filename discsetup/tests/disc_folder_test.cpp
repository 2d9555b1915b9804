/*
 * Checks the folder scan against real trees built in a scratch folder, with symbolic links and a
 * named pipe among them. One test covers what a good folder yields, a table of cases covers what
 * is refused and with which reason, and the last covers a folder that is not there. The pipe comes
 * from mkfifo, so the tests need a POSIX system.
 */
#include "disc_folder.h"

#include "disc_test_support.h"

#include <functional>

#include <sys/stat.h>

namespace {

using namespace disctest;

// Points into `list`, which must outlive the map and not grow meanwhile. Two entries of one name
// would collapse into one key, which the size comparison in the test below brings out.
std::map<std::string, const bkw::DiscEntry*> byName(const bkw::DiscListing& list) {
    std::map<std::string, const bkw::DiscEntry*> names;
    for (const bkw::DiscEntry& e : list) {
        names[e.name] = &e;
    }
    return names;
}

TEST(DiscFolder, ListsEveryEntryRelativeToTheFolder) {
    ScratchFolder scratch;
    writeFile(scratch / "disc/SLES_912.07", "exe");
    writeFile(scratch / "disc/A/B/FILE.BIN", std::string(12345, 'x'));
    writeFile(scratch / "disc/EMPTY", "");
    fs::create_directories(scratch / "disc/A/EMPTYDIR");
    // A link that stays inside the disc folder is fine.
    fs::create_symlink("B/FILE.BIN", scratch / "disc/A/ALIAS.BIN");

    bkw::DiscListing list;
    // Given through a path that is not canonical, the names are still relative to the folder.
    ASSERT_TRUE(bkw::scanDiscFolder(scratch / "disc/A/..", list));
    const auto names = byName(list);
    ASSERT_EQ(names.size(), list.size());
    std::vector<std::string> keys;
    for (const auto& [name, entry] : names) {
        keys.push_back(name);
    }
    // The map sorts its keys, so the check does not depend on the order in which the file system
    // returns the entries.
    EXPECT_EQ(keys, (std::vector<std::string>{"A", "A/ALIAS.BIN", "A/B", "A/B/FILE.BIN", "A/EMPTYDIR", "EMPTY",
                                              "SLES_912.07"}));
    EXPECT_TRUE(names.at("A")->isDirectory);
    EXPECT_EQ(names.at("A")->size, 0u);
    EXPECT_FALSE(names.at("A/B/FILE.BIN")->isDirectory);
    EXPECT_EQ(names.at("A/B/FILE.BIN")->size, 12345u);
    // A link counts with the size of the file it points at, not the length of its own text.
    EXPECT_EQ(names.at("A/ALIAS.BIN")->size, 12345u);
    EXPECT_EQ(names.at("EMPTY")->size, 0u);
    EXPECT_EQ(names.at("A/B/FILE.BIN")->offset, 0u);
    EXPECT_EQ(readFile(names.at("A/B/FILE.BIN")->sourcePath), std::string(12345, 'x'));
    // Depth first: a directory comes before what it holds.
    for (size_t i = 0; i < list.size(); ++i) {
        const size_t slash = list[i].name.rfind('/');
        if (slash != std::string::npos) {
            const std::string parent = list[i].name.substr(0, slash);
            bool before = false;
            for (size_t j = 0; j < i; ++j) {
                before = before || list[j].name == parent;
            }
            EXPECT_TRUE(before) << list[i].name;
        }
    }
}

// Whatever a link points at outside the folder would be copied into the game folder, so the
// folder is refused rather than read past its edge.
TEST(DiscFolder, RefusesLinksLeadingOutAndSpecialFiles) {
    ScratchFolder scratch;
    writeFile(scratch / "outside/SECRET", "not on the disc");
    struct Case {
        const char* label;
        std::function<void(const fs::path&)> make;
        const char* reason;
    };
    // The dangling link shares the message of the others because resolving its target fails in the
    // same check; the pipe is no link and is caught by the later test on the file kind.
    const std::vector<Case> cases = {
        {"file link", [&](const fs::path& d) { fs::create_symlink(scratch / "outside/SECRET", d / "S"); }, "outside"},
        {"relative link", [&](const fs::path& d) { fs::create_symlink("../../outside/SECRET", d / "SUB/S"); }, "outside"},
        {"folder link", [&](const fs::path& d) { fs::create_directory_symlink(scratch / "outside", d / "S"); }, "outside"},
        {"dangling link", [&](const fs::path& d) { fs::create_symlink("NOWHERE", d / "S"); }, "outside"},
        {"device link", [&](const fs::path& d) { fs::create_symlink("/dev/zero", d / "S"); }, "outside"},
        {"pipe", [&](const fs::path& d) { ::mkfifo((d / "S").c_str(), 0644); }, "neither a file nor a folder"},
    };
    for (const Case& c : cases) {
        // Rebuilt for each case, so that what an earlier one left behind cannot cause the refusal.
        const fs::path disc = scratch / "disc";
        fs::remove_all(disc);
        writeFile(disc / "SLES_912.07", "exe");
        fs::create_directories(disc / "SUB");
        c.make(disc);
        bkw::DiscListing list;
        std::string reason;
        EXPECT_FALSE(bkw::scanDiscFolder(disc, list, &reason)) << c.label;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.label << ": " << reason;
    }
}

TEST(DiscFolder, MissingFolderFails) {
    ScratchFolder scratch;
    bkw::DiscListing list;
    // No reason is passed, so this also takes the path where the text is dropped.
    EXPECT_FALSE(bkw::scanDiscFolder(scratch / "absent", list));
    EXPECT_TRUE(list.empty());
}

} // namespace
