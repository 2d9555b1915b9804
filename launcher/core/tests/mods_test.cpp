// The mods folder read as the launcher lists it, checked against find, sort and diff.

#include "core_test_support.h"
#include "launcher_utilities.h"
#include "mods.h"
#include "path_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <set>

namespace {

using namespace coretest;

// What a shell command prints.
std::string commandOutput(const std::string& command) {
    std::string output;
    // The shell runs the command, so pipes and redirections in it work. Only its standard output
    // is gathered.
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot run " << command;
        return output;
    }
    char buffer[4096];
    // fread gives 0 at the end of the output. Appending by count keeps zero bytes, which appending
    // as a C string would not.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        output.append(buffer, n);
    }
    ::pclose(pipe);
    return output;
}

// Single quotes stop the shell from splitting or expanding the path. The path itself must hold no
// single quote.
std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// The count that the scan is measured against. With -L a link to a file counts as a file and a
// broken link does not; the two depths keep to entries directly inside the folder. For a missing
// folder the error text is dropped and wc still prints 0, so stoi always has a number to read.
int findCount(const fs::path& folder) {
    return std::stoi(commandOutput("find -L " + quoted(folder) + " -mindepth 1 -maxdepth 1 -type f 2>/dev/null | wc -l"));
}

// The names are f0, f1 and so on, which the links in the fixture rely on. The folder need not
// exist, as writeFile makes it.
void touchFiles(const fs::path& folder, int count) {
    for (int i = 0; i < count; ++i) {
        writeFile(folder / ("f" + std::to_string(i)), "x");
    }
}

// A mods folder with everything the scan must sort out: folders it skips, entries that are not
// folders, links, mixed-case names and mod.ini in its spellings.
void makeFixture(const fs::path& mods) {
    fs::create_directories(mods / "_disabled");
    fs::create_directories(mods / ".git");
    writeFile(mods / "extra.zip", "PK");
    writeFile(mods / "README.txt", "how to");
    // Link targets are relative to the folder the link is in. "dangling" leads to nothing and
    // "loop" leads to itself, so looking up either one fails, and the scan has to pass over both
    // and go on.
    fs::create_symlink("nowhere", mods / "dangling");
    fs::create_symlink("loop", mods / "loop");

    // The key in capitals must be found like any other, and the priority is read as 5, up to the
    // first character that is no digit.
    writeFile(mods / "beta" / "mod.ini", "; a comment\nName = beta\nENABLED = off\npriority = 5x\n");
    touchFiles(mods / "beta" / "files", 3);
    fs::create_directories(mods / "beta" / "files" / "sub"); // a folder is not a file
    fs::create_symlink("f0", mods / "beta" / "files" / "link"); // a link to a file is one
    fs::create_symlink("gone", mods / "beta" / "files" / "broken");

    // The blanks around "Kit" are to be trimmed and the control character removed. The blank after
    // \x07 also ends the hex escape in the literal.
    writeFile(mods / "a1" / "mod.ini", "name=Alpha\nversion = 1.2\nauthor= Kit \ndescription = Big\x07 sky\n"
                                       "enabled=\npriority = -3\n");
    writeFile(mods / "a1" / "mod.dll", "MZ");
    touchFiles(mods / "a1" / "files", 1);
    touchFiles(mods / "a1" / "textures", 2);

    // The library is named with a backslash, which is no separator on the platforms where this
    // fixture is used, so the mod counts as a code mod only if the value is converted.
    writeFile(mods / "alpha2" / "tools" / "hook.dll", "MZ");
    writeFile(mods / "alpha2" / "mod.ini", "code = tools\\hook.dll\nname =\n");

    fs::create_directories(mods / "Zeta");
    fs::create_symlink(mods / "beta" / "files", mods / "Zeta" / "textures"); // a linked folder counts
    fs::create_directories(mods / "outside");
    fs::create_symlink(mods / "a1", mods / "linked"); // a link to a mod folder is a mod
    // Both names exist but are of the wrong kind: a folder as mod.ini gives a mod with default
    // values, and a file as "files" counts 0.
    fs::create_directories(mods / "unread" / "mod.ini"); // a mod.ini that is no file
    writeFile(mods / "unread" / "files", "not a folder");
}

TEST(Mods, ScanListsTheModFoldersWithTheirIniAndCounts) {
    if (!kLinksHere) {
        GTEST_SKIP() << "the fixture is made of links, and find, tr and sort are the oracles";
    }
    ScratchFolder scratch;
    const fs::path mods = scratch / "mods";
    makeFixture(mods);
    const std::vector<bkw::ModInfo> list = bkw::scanModsIn(mods);

    std::set<std::string> folders;
    for (const bkw::ModInfo& mod : list) {
        folders.insert(mod.folderName);
        EXPECT_EQ(mod.folderPath, mods / mod.folderName);
        EXPECT_EQ(mod.fileCount, findCount(mod.folderPath / "files")) << mod.folderName;
        EXPECT_EQ(mod.textureCount, findCount(mod.folderPath / "textures")) << mod.folderName;
    }
    // Left out are the folders whose names start with "_" or ".", the two plain files, and the
    // links that lead nowhere.
    EXPECT_EQ(folders, (std::set<std::string>{"Zeta", "a1", "alpha2", "beta", "linked", "outside", "unread"}));

    // The order: the names lower-cased in A-Z only, as sort in the C locale orders bytes.
    std::string names, lowered;
    for (const bkw::ModInfo& mod : list) {
        names += mod.name + "\n";
    }
    // `lowered` keeps the order of the list, while the other side is sorted by the shell, so the
    // two texts agree only if the list was in order already. Two mods are called Alpha, "a1" and
    // the link to it; their lines are equal, so which comes first does not matter.
    for (const bkw::ModInfo& mod : list) {
        lowered += commandOutput("printf '%s' '" + mod.name + "' | tr A-Z a-z") + "\n";
    }
    writeFile(scratch / "names", names);
    EXPECT_EQ(lowered, commandOutput("tr A-Z a-z < " + quoted(scratch / "names") + " | LC_ALL=C sort"));

    const auto find = [&](const std::string& folder) {
        for (const bkw::ModInfo& mod : list) {
            if (mod.folderName == folder) {
                return mod;
            }
        }
        // A folder that is not listed fails the test here, and the default value returned lets the
        // remaining checks run.
        ADD_FAILURE() << folder << " is not listed";
        return bkw::ModInfo{};
    };
    const bkw::ModInfo beta = find("beta");
    EXPECT_EQ(beta.name, "beta");
    EXPECT_FALSE(beta.enabled);
    EXPECT_EQ(beta.priority, 5);
    // f0, f1, f2 and "link" make 4; the folder "sub" and the broken link do not count.
    EXPECT_EQ(beta.fileCount, 4);
    EXPECT_FALSE(beta.hasCode);

    const bkw::ModInfo alpha = find("a1");
    EXPECT_EQ(alpha.name, "Alpha");
    EXPECT_EQ(alpha.version, "1.2");
    EXPECT_EQ(alpha.author, "Kit");
    EXPECT_EQ(alpha.description, "Big sky"); // the bell is gone
    EXPECT_TRUE(alpha.enabled);               // an empty value is true
    EXPECT_EQ(alpha.priority, -3);
    EXPECT_TRUE(alpha.hasCode);
    // One file is written in the singular and two textures in the plural; below, 0 takes the
    // plural as well.
    EXPECT_EQ(bkw::modSummary(alpha), "Code mod (F2 in game), 1 file, 2 textures  -  mods/a1");

    const bkw::ModInfo hooked = find("alpha2");
    EXPECT_EQ(hooked.name, "alpha2"); // an empty name keeps the folder's
    EXPECT_TRUE(hooked.hasCode);

    const bkw::ModInfo plain = find("outside");
    EXPECT_TRUE(plain.enabled);
    EXPECT_EQ(plain.priority, 0);
    EXPECT_EQ(bkw::modSummary(plain), "0 files, 0 textures  -  mods/outside");
    // The linked folder is the "files" folder of beta, so it gives the same 4.
    EXPECT_EQ(find("Zeta").textureCount, 4);
    EXPECT_EQ(find("linked").name, "Alpha");
    EXPECT_EQ(find("unread").name, "unread");
    EXPECT_EQ(find("unread").fileCount, 0);
}

TEST(Mods, MissingOrNonFolderModsFolderGivesNoMods) {
    ScratchFolder scratch;
    EXPECT_TRUE(bkw::scanModsIn(scratch / "mods").empty());
    // Here the path exists but is a file, which must give an empty list just as a missing path
    // does.
    writeFile(scratch / "file", "x");
    EXPECT_TRUE(bkw::scanModsIn(scratch / "file").empty());
    EXPECT_EQ(bkw::countFiles(scratch / "file"), 0);
    EXPECT_EQ(bkw::countFiles(scratch / "missing"), 0);
}

TEST(Mods, TheModsFolderIsInTheLauncherFolder) {
    ScratchFolder scratch;
    // modsFolder and scanMods take no path, so the variable is what points them at the scratch
    // folder.
    ScopedVariable folder(bkw::kLauncherFolderVariable, scratch.path().string());
    EXPECT_EQ(bkw::modsFolder(), scratch / "mods");
    writeFile(scratch / "mods" / "one" / "mod.ini", "name = One\n");
    const std::vector<bkw::ModInfo> list = bkw::scanMods();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, "One");
}

TEST(Mods, FolderNamesBeyondAsciiAreListedAsTyped) {
    // One name the Western code page can spell and one it cannot: both are mods, named in UTF-8.
    ScratchFolder scratch;
    const std::set<std::string> names = {"Himmel \xC3\xA4", "\xCE\x9F\xCF\x85\xCF\x81\xCE\xB1\xCE\xBD\xCF\x8C\xCF\x82"};
    for (const std::string& name : names) {
        // On Windows a path made from a plain std::string is read in the code page, which would
        // spoil the Greek name; pathFromUtf8 takes the bytes as UTF-8.
        touchFiles(scratch / "mods" / bkw::pathFromUtf8(name) / "files", 1);
    }
    std::set<std::string> listed;
    for (const bkw::ModInfo& mod : bkw::scanModsIn(scratch / "mods")) {
        EXPECT_EQ(mod.name, mod.folderName);
        EXPECT_EQ(mod.fileCount, 1);
        listed.insert(mod.name);
    }
    EXPECT_EQ(listed, names);
}

TEST(Mods, CountingStopsAtItsLimit) {
    ScratchFolder scratch;
    const fs::path many = scratch / "many";
    touchFiles(many, 8);
    // A result equal to the limit means "at least so many": 8 files counted up to 5 give 5.
    EXPECT_EQ(bkw::countFilesUpTo(many, 5), 5);
    EXPECT_EQ(bkw::countFilesUpTo(many, 100), 8);
}

TEST(Mods, NameOrderLowerCasesOnlyAToZ) {
    struct Case {
        const char* a;
        const char* b;
        bool less;
    };
    // "abc" and "ABC" are not less than each other either way round, as a sort needs for equal
    // names. Bytes are compared as unsigned: 0xC3 comes after "z" (0x7A), whereas as a signed char
    // it would be -61 and come first.
    const Case cases[] = {
        {"Alpha", "alpha2", true}, {"alpha2", "beta", true}, {"beta", "Alpha", false}, {"abc", "ABC", false},
        {"ABC", "abc", false},     {"ab", "abc", true},      {"", "a", true},
        // As bytes Z < _ < a and A < [; lower-cased, _ < z and [ < a.
        {"Z", "_", false},         {"[", "A", true},
        {"\xc3\xa9", "z", false},  {"\xc3\x89", "\xc3\xa9", true}, // only A-Z change: É stays É
    };
    for (const Case& c : cases) {
        bkw::ModInfo a, b;
        a.name = c.a;
        b.name = c.b;
        EXPECT_EQ(bkw::modNameLess(a, b), c.less) << c.a << " < " << c.b;
    }
}

TEST(Mods, ACodeValueOutsideTheModFolderMakesNoCodeMod) {
    ScratchFolder scratch;
    const fs::path mod = scratch / "mods" / "m";
    writeFile(mod / "tools" / "hook.dll", "MZ");
    writeFile(mod / "mod.dll", "MZ");
    // This file and top.dll do exist, so the cases that name them fail because they lie outside
    // the mod folder and not because nothing is there.
    writeFile(scratch / "mods" / "other" / "x.dll", "MZ");
    writeFile(scratch / "top.dll", "MZ");
    struct Case {
        std::string code;
        fs::path library; // empty: not a file of the mod
    };
    // Slash and backslash both separate, and "." and doubled slashes are dropped. ".." is allowed
    // while the result stays inside the mod: "tools/../mod.dll" is its mod.dll, but
    // "tools/../../other/x.dll" climbs one folder too far. A value with a drive, a leading
    // separator or a colon gives no library on any platform, and neither does ".", which names the
    // folder itself.
    const Case cases[] = {
        {"", mod / "mod.dll"},
        {"tools\\hook.dll", mod / "tools" / "hook.dll"},
        {"tools/hook.dll", mod / "tools" / "hook.dll"},
        {"./tools//hook.dll", mod / "tools" / "hook.dll"},
        {"tools/../mod.dll", mod / "mod.dll"},
        {(scratch / "top.dll").string(), {}},
        {"\\top.dll", {}},
        {"C:\\Windows\\x.dll", {}},
        {"C:x.dll", {}},
        {"../other/x.dll", {}},
        {"tools/../../other/x.dll", {}},
        {"..\\..\\top.dll", {}},
        {"mod.dll:stream", {}},
        {".", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bkw::modCodeLibrary(mod, c.code), c.library) << c.code;
        writeFile(mod / "mod.ini", "code = " + c.code + "\n");
        const std::vector<bkw::ModInfo> list = bkw::scanModsIn(scratch / "mods");
        ASSERT_EQ(list.size(), 2u);
        // "m" sorts before "other", so the first entry is the mod under test. The scan must agree
        // with modCodeLibrary on the same value.
        EXPECT_EQ(list[0].hasCode, !c.library.empty()) << c.code;
    }
}

// What a mod's maker wrote is kept cut, with a mark, while its mod.ini keeps the whole text.
TEST(Mods, LongTextsAreKeptCutAndTheirModIniWhole) {
    ScratchFolder scratch;
    const fs::path ini = scratch / "mods" / "long" / "mod.ini";
    const std::string description(900000, 'd');
    const std::string text = "name = " + std::string(500, 'n') + "\nversion = " + std::string(100, '1') +
                             "\nauthor = Kit\ndescription = " + description + "\n";
    writeFile(ini, text);
    const std::vector<bkw::ModInfo> mods = bkw::scanModsIn(scratch / "mods");
    ASSERT_EQ(mods.size(), 1u);
    // The three dots count towards the limit, so the kept text is exactly kModNameBytes long.
    EXPECT_EQ(mods[0].name, std::string(bkw::kModNameBytes - 3, 'n') + "...");
    EXPECT_EQ(mods[0].version, std::string(bkw::kModVersionBytes - 3, '1') + "...");
    EXPECT_EQ(mods[0].author, "Kit");
    EXPECT_EQ(mods[0].description, std::string(bkw::kModDescriptionBytes - 3, 'd') + "...");
    // The ModInfo holds only the cut texts, so saving has to take the other lines from the file;
    // writing them from the ModInfo would shorten them for good. The file had no "enabled" key, so
    // it is added at the end, and all lines now end with CR LF.
    EXPECT_TRUE(bkw::saveModEnabled(mods[0]));
    EXPECT_EQ(readFile(ini), "name = " + std::string(500, 'n') + "\r\nversion = " + std::string(100, '1') +
                                 "\r\nauthor = Kit\r\ndescription = " + description + "\r\nenabled = true\r\n");
}

// A priority is read as atoi reads it, but a number past the range of int stops at its end
// instead of wrapping around.
TEST(Mods, PriorityIsReadAsACIntegerThatSaturates) {
    struct PriorityCase {
        const char* value;
        int priority;
    };
    // A blank after the sign ends the number, so "- 4" is 0, and "0x10" stops at the x. 2147483648
    // is one past INT_MAX and stays at INT_MAX. Leading zeros must not count as size, so the last
    // case is 42 in spite of its many digits.
    const PriorityCase cases[] = {
        {"5x", 5},
        {"  -3", -3},
        {"+7", 7},
        {"", 0},
        {"high", 0},
        {"0x10", 0},
        {"- 4", 0},
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"99999999999999999999", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-99999999999999999999", INT_MIN},
        {"000000000000000000000042", 42},
    };
    ScratchFolder scratch;
    for (const PriorityCase& c : cases) {
        writeFile(scratch / "mods" / "m" / "mod.ini", std::string("priority = ") + c.value + "\n");
        const std::vector<bkw::ModInfo> list = bkw::scanModsIn(scratch / "mods");
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].priority, c.priority) << c.value;
    }
}

TEST(Mods, SwitchingAndPriorityRewriteOnlyTheirLines) {
    ScratchFolder scratch;
    const fs::path fixtures = fs::path(BKW_SOURCE_DIR) / "launcher/core/tests/fixtures/mod_ini";
    const fs::path mod = scratch / "mods" / "m";
    fs::create_directories(mod);
    fs::copy_file(fixtures / "commented.before.ini", mod / "mod.ini");
    std::vector<bkw::ModInfo> list = bkw::scanModsIn(scratch / "mods");
    ASSERT_EQ(list.size(), 1u);
    // `m` refers into `list` and is valid only until the list is scanned anew further down.
    bkw::ModInfo& m = list[0];
    EXPECT_TRUE(m.enabled);
    m.enabled = false;
    EXPECT_TRUE(bkw::saveModEnabled(m));
    m.priority = -12;
    // The second save reads what the first one wrote, so the file must end up with both changes.
    EXPECT_TRUE(bkw::saveModPriority(m));
#ifdef _WIN32
    EXPECT_EQ(readFile(mod / "mod.ini"), readFile(fixtures / "commented.after.ini")); // no diff there
#else
    // diff prints nothing for equal files, so the output is just "same"; otherwise the failure
    // message shows the lines that differ.
    EXPECT_EQ(commandOutput("diff " + quoted(fixtures / "commented.after.ini") + " " + quoted(mod / "mod.ini") +
                            " && echo same"),
              "same\n");
#endif

    // Without a mod.ini both keys are appended to a new one.
    const fs::path bare = scratch / "mods" / "bare";
    fs::create_directories(bare);
    list = bkw::scanModsIn(scratch / "mods");
    // The name of the other mod comes from its mod.ini, so the order of the two is not taken for
    // granted here.
    bkw::ModInfo& b = list[0].folderName == "bare" ? list[0] : list[1];
    b.enabled = false;
    bkw::saveModEnabled(b);
    b.priority = 7;
    // The first save has made the file by now, so this one adds its key below the one already
    // there.
    bkw::saveModPriority(b);
    EXPECT_EQ(readFile(bare / "mod.ini"), "enabled = false\r\npriority = 7\r\n");
}

} // namespace
