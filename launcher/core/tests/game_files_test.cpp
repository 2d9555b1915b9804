/*
 * Checks how the game executable is recognised, searched for and chosen by hand, which folder
 * counts as the game's, and when the runner has to be built again. Searches and file times are
 * tried on real files in scratch folders, so they depend on what the file system supports: cases
 * with links are skipped where links cannot be made. The file dialog is replaced by a handler that
 * records each request and gives a prepared answer.
 */
#include "game_files.h"
#include "launcher_utilities.h"

#include "core_test_support.h"
#include "file_dialog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace {

using namespace bkw;
using coretest::ScratchFolder;
using coretest::writeFile;
namespace fs = std::filesystem;

TEST(DiscExecutableName, AcceptsOnlyWholeDiscExecutableNamesInAnyCase) {
    // Four letters, an underscore, three digits, a dot and two digits, with the letters in any
    // case.
    for (const char* name : {"SLES_912.07", "sles_912.07", "SCUS_123.45", "SlUs_000.99", "SCPS_100.01"}) {
        EXPECT_TRUE(isDiscExecutableName(name)) << name;
    }
    // Near misses, such as a missing dot, an unknown prefix, or text before or after the name. The
    // last one has a small letter L where a digit belongs.
    for (const char* name : {"SLES_91207", "SLES_912.07.bak", "SLUS_12.345", "SLES_912.07 (copy)", "SXES_912.07",
                             "SLE_912.07", "xSLES_912.07", "SLES-912.07", "SLES_912.0", "", "SLES_9l2.07"}) {
        EXPECT_FALSE(isDiscExecutableName(name)) << name;
    }
}

TEST(ElfFile, OnlyFilesBeginningWithTheMagic) {
    ScratchFolder scratch;
    // The literal is split because a hex escape takes every hex digit that follows: in "\x7fELF"
    // the E would become part of the number.
    writeFile(scratch / "elf", std::string("\x7f" "ELF", 4));
    writeFile(scratch / "three", std::string("\x7f" "EL", 3));
    // The beginning of a disc image: 0x8000 is 32768 bytes, or sixteen sectors of 2048, after
    // which ISO 9660 puts its first volume descriptor with the mark CD001. The file starts with
    // zeros, so it is no ELF file.
    std::string iso(0x8000, '\0');
    iso += "\x01" "CD001";
    writeFile(scratch / "disc.iso", iso);
    writeFile(scratch / "upper", "\x7f" "elf....");
    fs::create_directory(scratch / "folder");

    EXPECT_TRUE(isElfFile(scratch / "elf"));
    EXPECT_TRUE(isElfFile("/proc/self/exe")); // made by the linker
    EXPECT_FALSE(isElfFile(scratch / "three"));
    EXPECT_FALSE(isElfFile(scratch / "disc.iso"));
    EXPECT_FALSE(isElfFile(scratch / "upper"));
    // A folder and a missing path give a plain false, not an exception.
    EXPECT_FALSE(isElfFile(scratch / "folder"));
    EXPECT_FALSE(isElfFile(scratch / "missing"));
}

// A launcher folder seven levels deep: top/a6/a5/a4/a3/a2/a1/launcher. The launcher folder is
// level 0 and a6 level 6, the last searched; top is the seventh ancestor.
struct SearchCase {
    const char* what;
    std::vector<const char*> files;   // relative to top; a trailing "/" makes a folder
    std::vector<std::pair<const char*, const char*>> links; // link -> target, relative to top
    const char* expected;             // relative to top; empty when nothing is found
};

const fs::path kLauncher = "a6/a5/a4/a3/a2/a1/launcher";

// Each level is finished, the folder and then its extracted folder, before the walk goes up one. A
// search through all the plain folders first would give a1/SLES_912.07 in the third case instead
// of launcher/extracted/SLES_912.07.
TEST(GameExecutableSearch, WalksSevenLevelsFolderBeforeItsExtractedFolder) {
    const std::vector<SearchCase> cases = {
        {"the parent's extracted folder", {"a6/a5/a4/a3/a2/a1/extracted/SLES_912.07"}, {},
         "a6/a5/a4/a3/a2/a1/extracted/SLES_912.07"},
        {"the folder's own file before its extracted folder",
         {"a6/a5/a4/a3/a2/a1/launcher/SLES_912.07", "a6/a5/a4/a3/a2/a1/launcher/extracted/SCUS_123.45"}, {},
         "a6/a5/a4/a3/a2/a1/launcher/SLES_912.07"},
        {"the nearer extracted folder before a farther folder",
         {"a6/a5/a4/a3/a2/a1/launcher/extracted/SLES_912.07", "a6/a5/a4/a3/a2/a1/SLES_912.07"}, {},
         "a6/a5/a4/a3/a2/a1/launcher/extracted/SLES_912.07"},
        {"the sixth ancestor's extracted folder, lower case", {"a6/extracted/sles_912.07"}, {},
         "a6/extracted/sles_912.07"},
        {"not the seventh ancestor", {"SLES_912.07"}, {}, ""},
        {"not the seventh ancestor's extracted folder", {"extracted/SLES_912.07"}, {}, ""},
        {"a folder named like the executable is passed over",
         {"a6/a5/a4/a3/a2/a1/launcher/SLES_912.07/", "a6/a5/a4/a3/a2/a1/launcher/extracted/SLES_912.07/",
          "a6/a5/a4/SLES_912.07"}, {},
         "a6/a5/a4/SLES_912.07"},
        {"a link to a file counts under its own name, a dangling link does not",
         {"elsewhere/disc.bin"},
         {{"a6/a5/a4/a3/a2/a1/launcher/SLES_000.00", "nowhere"}, {"a6/a5/a4/a3/a2/a1/SLUS_123.45", "elsewhere/disc.bin"}},
         "a6/a5/a4/a3/a2/a1/SLUS_123.45"},
        {"an extracted folder reached through a link", {"elsewhere/SLES_912.07"},
         {{"a6/a5/extracted", "elsewhere"}}, "a6/a5/extracted/SLES_912.07"},
        {"a file named extracted is no folder",
         {"a6/a5/a4/a3/a2/a1/launcher/extracted", "a6/a5/a4/a3/extracted/SLES_912.07"}, {},
         "a6/a5/a4/a3/extracted/SLES_912.07"},
        {"names that only look alike",
         {"a6/a5/a4/a3/a2/a1/launcher/SLES_912.07.bak", "a6/a5/a4/a3/a2/a1/launcher/SLES_912.07 (copy)",
          "a6/a5/a4/a3/a2/a1/extracted/SLES_91207"}, {}, ""},
    };
    for (const SearchCase& c : cases) {
        // Leaves out just this case; those without links still run.
        if (!c.links.empty() && !bkwtest::kLinksHere) {
            continue;
        }
        SCOPED_TRACE(c.what);
        ScratchFolder scratch;
        const fs::path top = scratch.path();
        // Made for every case, because the search starts here and create_symlink does not make the
        // folders its links lie in.
        fs::create_directories(top / kLauncher);
        // Turned into a std::string for ends_with, which a plain character pointer lacks.
        for (const std::string file : c.files) {
            if (file.ends_with('/')) {
                fs::create_directories(top / file);
            } else {
                writeFile(top / file, "\x7f" "ELF");
            }
        }
        for (const auto& [link, target] : c.links) {
            // The target is joined with top, since a relative one would be looked up from the
            // link's own folder. "nowhere" is never made, which leaves that link dangling.
            fs::create_symlink(top / target, top / link);
        }
        // Nothing found is an empty path. Joining top with an empty text would give top with a
        // slash at its end, which is not equal to that.
        const fs::path expected = *c.expected ? top / c.expected : fs::path();
        EXPECT_EQ(findGameExecutableFrom(top / kLauncher), expected);
    }
}

TEST(GameExecutableSearch, MissingFoldersAndRootsCountAsEmpty) {
    ScratchFolder scratch;
    EXPECT_EQ(findGameExecutableIn(scratch / "missing"), fs::path());
    writeFile(scratch / "file", "x");
    // A file given in place of a folder has no entries to search and gives an empty path.
    EXPECT_EQ(findGameExecutableIn(scratch / "file"), fs::path());
    // Neither of the two lowest folders exists, yet the walk goes on upwards. The scratch folder
    // is level 2, so the levels above it lie outside what the test made.
    EXPECT_EQ(findGameExecutableFrom(scratch / "missing" / "deeper"), fs::path());
    // The walk stops at the root instead of looping there.
    EXPECT_EQ(findGameExecutableFrom("/proc/self/fdinfo"), fs::path());
}

TEST(GameFolder, ParentOfAnExtractedFolderInAnyCase) {
    // Only the folder directly around the executable is looked at, and its whole name has to
    // match: "extracted2" and "my extracted" are game folders themselves. An extracted folder at
    // the root gives the root.
    const std::vector<std::pair<fs::path, fs::path>> cases = {
        {"/games/Extracted/SLES_912.07", "/games"},
        {"/games/EXTRACTED/SLES_912.07", "/games"},
        {"/games/extracted/SLES_912.07", "/games"},
        {"/games/disc/SLES_912.07", "/games/disc"},
        {"/games/extracted2/SLES_912.07", "/games/extracted2"},
        {"/games/my extracted/SLES_912.07", "/games/my extracted"},
        {"/extracted/SLES_912.07", "/"},
        {"/SLES_912.07", "/"},
    };
    for (const auto& [executable, folder] : cases) {
        EXPECT_EQ(gameFolderFor(executable), folder) << executable;
    }
}

TEST(RebuildNeeded, OnlyWhenTheRunnerIsStrictlyOlderThanTheScript) {
    using std::chrono::hours;
    struct Case {
        const char* what;
        int runnerAge;  // hours before now; -1: no runner
        int scriptAge;  // hours before now; -1: no script
        bool runnerIsLink;
        bool expected;
    };
    // Ages count backwards: a runner of age 2 was written an hour before a script of age 1, so it
    // is out of date. When either file is missing there is nothing to compare, and the answer is
    // false.
    const Case cases[] = {
        {"older runner", 2, 1, false, true},
        {"equal times", 1, 1, false, false},
        {"newer runner", 1, 2, false, false},
        {"runner missing", -1, 1, false, false},
        {"script missing", 2, -1, false, false},
        {"an older runner reached through a fresh link", 2, 1, true, true},
    };
    for (const Case& c : cases) {
        if (c.runnerIsLink && !bkwtest::kLinksHere) {
            continue;
        }
        SCOPED_TRACE(c.what);
        ScratchFolder scratch;
        // Read once for both files. Two readings would differ a little, and "equal times" would no
        // longer be equal.
        const auto now = fs::file_time_type::clock::now();
        if (c.runnerAge >= 0) {
            const fs::path file = c.runnerIsLink ? scratch / "built" / "runner" : runnerPathIn(scratch.path());
            writeFile(file, "runner");
            fs::last_write_time(file, now - hours(c.runnerAge));
            if (c.runnerIsLink) {
                // The link is new while the runner behind it is two hours old. Taking the link's
                // own time would make it newer than the script and give false, so the expected
                // true shows that the target's time counts.
                fs::create_symlink(file, runnerPathIn(scratch.path()));
            }
        }
        if (c.scriptAge >= 0) {
            writeFile(scratch / "build_game.ps1", "script");
            fs::last_write_time(scratch / "build_game.ps1", now - hours(c.scriptAge));
        }
        EXPECT_EQ(isRebuildNeededIn(scratch.path()), c.expected);
    }
}

TEST(GameExecutableDialog, OffersEveryFileAndGivesOnlyAChosenPath) {
    std::vector<FileDialogRequest> shown;
    FileDialogResult answer;
    // The handler holds `answer` by reference, so each assignment below sets what the next dialog
    // returns. The requests are copied, to be checked at the end.
    replaceFileDialogHandler([&](const FileDialogRequest& request) {
        shown.push_back(request);
        return answer;
    });
    answer = {FileDialogStatus::Chosen, "/media/disc/SLES_912.07", ""};
    EXPECT_EQ(chooseGameExecutable("Choose the game executable"), fs::path("/media/disc/SLES_912.07"));
    setMessageOwnerWindow(77); // the launcher's window, once it exists
    // A path is filled in although nothing was chosen: the status alone decides whether it is
    // used.
    answer = {FileDialogStatus::Cancelled, "/ignored", ""};
    EXPECT_EQ(chooseGameExecutable("Choose eos.ini"), fs::path());
    setMessageOwnerWindow(0);
    answer = {FileDialogStatus::Unavailable, "/ignored", "No file dialog is available"};
    EXPECT_EQ(chooseGameExecutable("Choose eos.ini"), fs::path());
    // Has to happen before the test returns, because the handler refers to its local variables.
    replaceFileDialogHandler(nullptr);

    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].title, "Choose the game executable");
    EXPECT_EQ(shown[1].title, "Choose eos.ini");
    // The owner window is read anew for each dialog: 0 before it is set, 77 while it is, and 0
    // again after the reset.
    EXPECT_EQ(shown[0].owner, 0u);
    EXPECT_EQ(shown[1].owner, 77u);
    EXPECT_EQ(shown[2].owner, 0u);
    ASSERT_EQ(shown[0].filters.size(), 1u);
    EXPECT_EQ(shown[0].filters[0].description, "PS2 game executable (SLES_*, SLUS_*, ...)");
    EXPECT_EQ(shown[0].filters[0].patterns, std::vector<std::string>{"*.*"});
}

} // namespace
