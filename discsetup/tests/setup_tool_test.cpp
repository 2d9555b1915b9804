#include "setup_tool.h"

#include "disc_folder.h"

#include "disc_test_support.h"

#include <cstring>

namespace {

using namespace disctest;
using bkw::DiscListing;

const std::string kUsage =
    "usage: bkw_setup <disc.iso | disc folder> <game folder>\n"
    "       bkw_setup --check <disc.iso | disc folder>\n";
const std::string kDiscOk = "Disc OK: The Ambrels 2 (Europe, SLES_912.07)\n";
const std::string kNoExecutable =
    "This disc has no SLES_912.07. Brackwen needs The Ambrels 2 for PlayStation 2, PAL (Europe) release.\n";
const std::string kOtherVersion = "SLES_912.07 on this disc is a different version than the one Brackwen supports.\n";

std::string notAnImage(const fs::path& source) {
    return "This is not a readable PS2 disc image (ISO 9660, 2048-byte sectors): " + source.string() + "\n";
}

// A small disc: the executable, a nested file, an empty file and a file larger than one copy
// chunk, as a folder and as an image of it.
struct SampleDisc {
    // Has to stay the first member: members are initialised in the order of declaration, and the
    // two paths below are built from it.
    ScratchFolder scratch;
    fs::path folder = scratch / "disc";
    fs::path image = scratch / "disc.iso";
    std::string digest;

    SampleDisc() {
        writeFile(folder / "SLES_912.07", randomBytes(200000, 11));
        // 3 * 0x400000 / 2 is 6291456 bytes, one and a half times 4 MiB, so the size is no whole
        // multiple of 0x400000 and the last piece of a copy in such steps is a short one.
        writeFile(folder / "DATA/SUB/LEVEL.BIN", randomBytes(3 * 0x400000 / 2, 12));
        writeFile(folder / "DATA/EMPTY.DAT", "");
        writeFile(folder / "SYSTEM.CNF", "BOOT2 = cdrom0:\\SLES_912.07;1\n");
        makeImage(image, folder);
        digest = sha1sumOf(folder / "SLES_912.07");
    }
};

// The newline that ends the last line adds no empty element. Empty text gives an empty vector, on
// which front() and back() must not be called.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        result.push_back(line);
    }
    return result;
}

// The tool's listing of a disc, in the order it extracts.
DiscListing listingOf(const fs::path& source) {
    DiscListing listing;
    if (fs::is_directory(source)) {
        EXPECT_TRUE(bkw::scanDiscFolder(source, listing));
        return listing;
    }
    bkw::IsoImage image;
    EXPECT_TRUE(image.openIsoImage(source));
    return image.entries();
}

// Works on its own copy of the map. Only the two folder entries go: something unexpected below
// them, such as "mc0/SAVE", stays in the map and still makes a comparison with the disc fail.
std::map<std::string, std::string> withoutMemoryCards(std::map<std::string, std::string> tree) {
    tree.erase("mc0");
    tree.erase("mc1");
    return tree;
}

TEST(SetupTool, WrongArgumentCountsPrintTheUsage) {
    // One and three plain arguments are wrong, and so is --check with none or two. The expected
    // error text is the usage alone, so the count has to be judged before a source is opened.
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {}, {"disc.iso"}, {"--check"}, {"a", "b", "c"}, {"--check", "a", "b"}}) {
        RunResult result = runSetup("0", arguments);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err, kUsage);
        EXPECT_EQ(result.out, "");
    }
}

TEST(SetupTool, CheckModeOnlyVerifies) {
    SampleDisc disc;
    for (const fs::path& source : {disc.image, disc.folder}) {
        const fs::path before = fs::current_path();
        RunResult result = runSetup(disc.digest, {"--check", source.string()});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, kDiscOk);
        EXPECT_EQ(result.err, "");
        EXPECT_FALSE(fs::exists(disc.scratch / "mc0"));
    }
}

TEST(SetupTool, ExtractsAnImageWithProgressAndMemoryCardFolders) {
    SampleDisc disc;
    const fs::path game = disc.scratch / "game/nested";
    RunResult result = runSetup(disc.digest, {disc.image.string(), game.string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");

    const std::vector<std::string> out = lines(result.out);
    // Stops the test here because the lines below index from the end. Four is the disc line, one
    // report from the copy, the closing 100 and the ready line.
    ASSERT_GE(out.size(), 4u);
    EXPECT_EQ(out.front() + "\n", kDiscOk);
    EXPECT_EQ(out.back(), "Game files ready in " + game.string());
    EXPECT_EQ(out[out.size() - 2], "PROGRESS 100");
    // Directory sizes count in the total, so the copy itself never reaches 100.
    int last = -1;
    // Skips the disc line in front and the last two lines, which were checked above. With six
    // lines, i runs from 1 to 3. Writing i + 2 on the left avoids a subtraction that could wrap
    // around in size_t.
    for (size_t i = 1; i + 2 < out.size(); ++i) {
        ASSERT_EQ(out[i].rfind("PROGRESS ", 0), 0u) << out[i];
        // "PROGRESS " is nine characters long, so the number starts at index 9.
        const int percent = std::stoi(out[i].substr(9));
        // The increase is strict: a percentage printed twice fails the test.
        EXPECT_GT(percent, last);
        EXPECT_LT(percent, 100);
        last = percent;
    }
    EXPECT_GE(out.size(), 6u) << "the chunks of the large file each report";

    // Compared inside EXPECT_TRUE, so a mismatch does not print both maps in full.
    EXPECT_TRUE(withoutMemoryCards(treeOf(game)) == treeOf(disc.folder));
    EXPECT_TRUE(fs::is_directory(game / "mc0"));
    EXPECT_TRUE(fs::is_directory(game / "mc1"));
}

TEST(SetupTool, ExtractsAFolderOverAnEarlierRun) {
    SampleDisc disc;
    const fs::path game = disc.scratch / "game";
    // The new file has only 30 bytes. If the tool wrote over the old one without truncating or
    // replacing it, the tail of this text would remain and the trees would differ.
    writeFile(game / "SYSTEM.CNF", "stale contents that are longer than the new ones........");
    // One memory card folder exists beforehand and the other does not, so the run has to cope with
    // both.
    fs::create_directories(game / "mc0");
    RunResult result = runSetup(disc.digest, {disc.folder.string(), game.string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(lines(result.out).back(), "Game files ready in " + game.string());
    EXPECT_TRUE(withoutMemoryCards(treeOf(game)) == treeOf(disc.folder));
    EXPECT_TRUE(fs::is_directory(game / "mc1"));
}

// A disc on another file system cannot be copied inside the kernel, so this takes the road
// through the buffer, from an image and from a folder.
TEST(SetupTool, ExtractsFromAnotherFileSystem) {
    // mkdtemp replaces the six X characters in place, so this must be a writable string, and
    // afterwards it holds the real folder name.
    std::string pattern = "/dev/shm/bkw-disc-XXXXXX";
    if (!fs::is_directory("/dev/shm") || !::mkdtemp(pattern.data())) {
        GTEST_SKIP() << "no /dev/shm";
    }
    const fs::path elsewhere = pattern;
    SampleDisc disc;
    fs::copy(disc.folder, elsewhere / "disc", fs::copy_options::recursive);
    fs::copy_file(disc.image, elsewhere / "disc.iso");
    for (const char* source : {"disc.iso", "disc"}) {
        // Each source gets a game folder of its own; otherwise the second run could pass on files
        // left by the first.
        const fs::path game = disc.scratch / "game" / source;
        RunResult result = runSetup(disc.digest, {(elsewhere / source).string(), game.string()});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_TRUE(withoutMemoryCards(treeOf(game)) == treeOf(disc.folder)) << source;
    }
    // This folder is not a ScratchFolder, so it is removed by hand. The checks in the loop are
    // EXPECT and not ASSERT, because an ASSERT that fails would return before this line.
    fs::remove_all(elsewhere);
}

TEST(SetupTool, MemoryCardFoldersExistEvenWhenTheDiscHasThem) {
    ScratchFolder scratch;
    writeFile(scratch / "disc/SLES_912.07", "exe");
    // The copy itself creates mc0 here. Making the memory card folders afterwards must neither
    // fail on it nor empty it, and mc1 must still be added.
    writeFile(scratch / "disc/mc0/SAVE", "save");
    RunResult result = runSetup(sha1sumOf(scratch / "disc/SLES_912.07"),
                                {(scratch / "disc").string(), (scratch / "game").string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(readFile(scratch / "game/mc0/SAVE"), "save");
    EXPECT_TRUE(fs::is_directory(scratch / "game/mc1"));
}

TEST(SetupTool, DiscsWithoutTheRightExecutableAreRefused) {
    SampleDisc disc;
    RunResult wrong = runSetup(std::string(40, '0'), {disc.image.string(), (disc.scratch / "game").string()});
    EXPECT_EQ(wrong.exitCode, 3);
    EXPECT_EQ(wrong.err, kOtherVersion);
    EXPECT_EQ(wrong.out, "");
    // A refused disc leaves no game folder, so the digest has to be checked before the folder is
    // created.
    EXPECT_FALSE(fs::exists(disc.scratch / "game"));

    struct Case {
        const char* label;
        const char* path;  // where the executable is put, relative to the disc
    };
    // The executable counts only as a file at the top of the disc with exactly this upper-case
    // name. The last case makes SLES_912.07 itself a folder.
    for (const Case& c : {Case{"empty", nullptr}, Case{"sub-folder", "DATA/SLES_912.07"},
                          Case{"lower case", "sles_912.07"}, Case{"a folder", "SLES_912.07/X"}}) {
        ScratchFolder scratch;
        // Needed for the empty case, where no file is written that would bring the folder into
        // being.
        fs::create_directories(scratch / "disc");
        if (c.path) {
            writeFile(scratch / "disc" / c.path, "exe");
        }
        for (bool asImage : {false, true}) {
            fs::path source = scratch / "disc";
            if (asImage) {
                source = scratch / "disc.iso";
                // The options keep the lower-case name as it is. Turned into upper case it would
                // be the name the tool looks for, and the disc would be accepted.
                makeImage(source, scratch / "disc", {"-allow-lowercase", "-relaxed-filenames"});
            }
            // The digest is that of the misplaced file itself, so its contents would pass and only
            // its name or place can be the ground for refusal.
            const std::string digest = c.path ? sha1sumOf(scratch / "disc" / c.path) : std::string(40, '0');
            RunResult result = runSetup(digest, {source.string(), (scratch / "game").string()});
            EXPECT_EQ(result.exitCode, 3) << c.label;
            EXPECT_EQ(result.err, kNoExecutable) << c.label;
        }
    }
}

// With the digest left at its default, the shipped program accepts no disc at all.
TEST(SetupTool, ShippedProgramWithoutADigestAcceptsNothing) {
    if (std::string(BKW_SHIPPED_SHA1) != "") {
        GTEST_SKIP() << "built with a release digest";
    }
    SampleDisc disc;
    RunResult result = run({BKW_SETUP_TOOL, "--check", disc.image.string()});
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(result.err, kOtherVersion);
    RunResult empty = runSetup("", {"--check", disc.image.string()});
    EXPECT_EQ(empty.exitCode, 3);
}

TEST(SetupTool, SourcesThatAreNoImage) {
    ScratchFolder scratch;
    writeFile(scratch / "random.iso", randomBytes(100000, 5));
    // The target is never created, so this link leads nowhere.
    fs::create_symlink(scratch / "elsewhere", scratch / "link");
    // Only a real folder is a disc folder; a link to one is read as an image.
    fs::create_directories(scratch / "folder");
    fs::create_directory_symlink(scratch / "folder", scratch / "folder-link");
    for (const fs::path& source :
         {scratch / "random.iso", scratch / "absent.iso", scratch / "link", scratch / "folder-link"}) {
        RunResult result = runSetup("0", {source.string(), (scratch / "game").string()});
        EXPECT_EQ(result.exitCode, 2) << source;
        // The whole text is compared, so no "Reason:" line may follow for these sources, unlike
        // for the damaged images below.
        EXPECT_EQ(result.err, notAnImage(source));
    }
    EXPECT_FALSE(fs::exists(scratch / "game"));
}

// A file that cannot be copied faithfully refuses the whole disc before anything is written.
TEST(SetupTool, DiscsWithFilesItCannotCopyFaithfullyAreRefused) {
    SampleDisc disc;
    std::string bytes = readFile(disc.image);
    // In an ISO 9660 directory record byte 25 holds the file flags, and 0x80 says that the file
    // goes on in a further extent. The executable's bytes are untouched, so the digest still
    // matches.
    bytes[findRecord(bytes, "LEVEL.BIN;1") + 25] |= 0x80;
    writeFile(disc.image, bytes);
    RunResult result = runSetup(disc.digest, {disc.image.string(), (disc.scratch / "game").string()});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err, notAnImage(disc.image) +
                              "Reason: DATA/SUB/LEVEL.BIN is stored in several extents, which this tool cannot copy.\n");
    EXPECT_FALSE(fs::exists(disc.scratch / "game"));
}

// Records that clean to one name: the last in list order alone is written, and the executable
// checked is the last one named exactly so. Where the earlier record is a file, its extent is
// made to run far past the end of the image: neither a hash nor a copy of it could succeed.
TEST(SetupTool, OfEntriesWithOneNameTheLastIsWrittenAlone) {
    struct Case {
        const char* label;
        const char* renamed;            // the new name of SYSTEM.CNF's record (it fits in the record)
        const char* result;             // where SYSTEM.CNF's contents end up
        const char* earlierFile;        // the earlier record of that name, when it is a file
        std::vector<std::string> gone;  // what the later record leaves out
    };
    const std::vector<Case> cases = {
        {"second version", "SLES_912.07;2", "SLES_912.07", "SLES_912.07;1", {"SYSTEM.CNF"}},
        {"trailing dot", "SLES_912.07.", "SLES_912.07", "SLES_912.07;1", {"SYSTEM.CNF"}},
        // A file after a folder of its name: the folder and what it holds have nowhere to go.
        {"file over folder", "DATA;1", "DATA", nullptr, {"SYSTEM.CNF", "DATA/EMPTY.DAT", "DATA/SUB"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SampleDisc disc;
        std::string bytes = readFile(disc.image);
        const size_t record = findRecord(bytes, "SYSTEM.CNF;1");
        bytes.replace(record + 33, std::strlen(c.renamed), c.renamed);
        bytes[record + 32] = static_cast<char>(std::strlen(c.renamed));
        if (c.earlierFile) {
            bytes.replace(findRecord(bytes, c.earlierFile) + 10, 4, "\xf0\xff\xff\x0f");
        }
        writeFile(disc.image, bytes);
        const fs::path game = disc.scratch / "game";
        const std::string winner = sha1sumOf(disc.folder / "SYSTEM.CNF");
        const std::string digest = c.result == std::string("SLES_912.07") ? winner : disc.digest;
        RunResult result = runSetup(digest, {disc.image.string(), game.string()});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(sha1sumOf(game / c.result), winner);
        for (const std::string& name : c.gone) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(game / name))) << name;
        }
        EXPECT_TRUE(fs::is_directory(game / "mc0"));
        // Nothing beside the disc's names: no second copy, no temporary file.
        for (const auto& item : fs::directory_iterator(game)) {
            const std::string name = item.path().filename().string();
            EXPECT_TRUE(name == "mc0" || name == "mc1" || fs::exists(disc.folder / name)) << name;
        }
    }
}

TEST(SetupTool, UnreadableExecutable) {
    SampleDisc disc;
    std::string bytes = readFile(disc.image);
    // The executable's extent now runs far past the end of the image.
    bytes.replace(findRecord(bytes, "SLES_912.07;1") + 10, 4, "\xf0\xff\xff\x0f");
    writeFile(disc.image, bytes);
    RunResult result = runSetup(disc.digest, {disc.image.string(), (disc.scratch / "game").string()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "Could not read SLES_912.07 from the disc.\n");
    EXPECT_FALSE(fs::exists(disc.scratch / "game"));
}

TEST(SetupTool, SameFolderIsRefused) {
    SampleDisc disc;
    // Three spellings of one folder: the same path, a detour through "..", and a symbolic link.
    // Comparing the paths as text would catch only the first.
    for (const fs::path& game : {disc.folder, disc.folder / "DATA/..", disc.scratch / "alias"}) {
        if (game == disc.scratch / "alias") {
            fs::create_directory_symlink(disc.folder, game);
        }
        RunResult result = runSetup(disc.digest, {disc.folder.string(), game.string()});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err, "The disc folder and the game folder are the same folder.\n");
    }
}

TEST(SetupTool, FolderWithALinkOutIsRefused) {
    SampleDisc disc;
    writeFile(disc.scratch / "private/KEY", "secret");
    fs::create_symlink(disc.scratch / "private/KEY", disc.folder / "DATA/KEY");
    const fs::path game = disc.scratch / "game";
    RunResult result = runSetup(disc.digest, {disc.folder.string(), game.string()});
    EXPECT_EQ(result.exitCode, 1);
    // Only the first line is compared, which leaves room for further lines about the cause.
    EXPECT_EQ(lines(result.err).front(), "Could not read the folder " + disc.folder.string());
    EXPECT_FALSE(fs::exists(game));
}

// The last file's extent runs past the end of the cut image: that file fails, its temporary
// file goes, and what was copied before it stays.
TEST(SetupTool, TruncatedImageFailsOnTheCutFileAndKeepsTheOthers) {
    SampleDisc disc;
    bkw::IsoImage reader;
    // The reader opens the image while it is still whole, since the uncut offsets and sizes are
    // needed to choose where to cut.
    ASSERT_TRUE(reader.openIsoImage(disc.image));
    const bkw::DiscEntry* last = nullptr;
    for (const bkw::DiscEntry& e : reader.entries()) {
        // The file with the highest offset is sought because a cut there leaves the others whole.
        // Empty files are passed over, as they have no byte to lose.
        if (!e.isDirectory && e.size > 0 && (!last || e.offset > last->offset)) {
            last = &e;
        }
    }
    ASSERT_NE(last, nullptr);
    const std::string lastName = last->name;
    const std::string bytes = readFile(disc.image);
    // Drops just the last byte of that file and all that follows. A file of 30 bytes at offset
    // 1000 would leave an image of 1029 bytes.
    writeFile(disc.image, bytes.substr(0, last->offset + last->size - 1));

    const fs::path game = disc.scratch / "game";
    RunResult result = runSetup(disc.digest, {disc.image.string(), game.string()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "Copying " + lastName + " failed (disc image truncated or disk full?)\n");
    EXPECT_FALSE(fs::exists(game / (lastName + ".part")));
    EXPECT_FALSE(fs::exists(game / lastName));
    size_t kept = 0;
    for (const bkw::DiscEntry& e : reader.entries()) {
        // Files are expected to be copied in the order of the entries, so only those listed before
        // the cut one are checked.
        if (&e == last) {
            break;
        }
        if (!e.isDirectory) {
            EXPECT_TRUE(readFile(game / e.name) == readFile(disc.folder / e.name)) << e.name;
            ++kept;
        }
    }
    // Guards against a loop that stopped at once and compared nothing.
    EXPECT_GE(kept, 1u);
}

// Writes stop at a file-size limit, as on a full disk: the failure is noticed, the temporary
// file is removed and the target never appears.
TEST(SetupTool, FailedWritesRemoveTheTemporaryFile) {
    SampleDisc disc;
    for (const fs::path& source : {disc.image, disc.folder}) {
        const fs::path game = disc.scratch / "game";
        fs::remove_all(game);
        // 1 MiB: the executable fits, the large file does not. The limit's signal is ignored, so
        // the write fails with an error instead of ending the tool.
        RunResult result = run({"sh", "-c", "trap '' XFSZ; ulimit -f 2048; exec \"$0\" \"$@\"", BKW_SETUP_WITH_DIGEST,
                                disc.digest, source.string(), game.string()});
        EXPECT_EQ(result.exitCode, 1) << source;
        EXPECT_EQ(result.err, "Copying DATA/SUB/LEVEL.BIN failed (disc image truncated or disk full?)\n");
        EXPECT_TRUE(fs::is_empty(game / "DATA/SUB"));
    }
}

// Names that a temporary file could take stand on the disc: a file named as another with
// ".part" or ";part" appended, created in either order so that the listing holds both orders,
// and a folder of such a name. Every file arrives whole.
TEST(SetupTool, TemporaryFilesNeverTakeTheNameOfADiscFile) {
    ScratchFolder scratch;
    const fs::path folder = scratch / "disc";
    writeFile(folder / "SLES_912.07", randomBytes(5000, 1));
    for (int i = 0; i < 20; ++i) {
        const std::string name = "F" + std::to_string(i);
        for (const std::string& each : i % 2 ? std::vector<std::string>{name, name + ".part"}
                                              : std::vector<std::string>{name + ".part", name}) {
            writeFile(folder / each, randomBytes(3000 + i, 100 + i) + each);
        }
    }
    writeFile(folder / "H.part/INSIDE", "inside");
    writeFile(folder / "H", "beside");
    // No name on an image holds ";" (it would be cut there); a folder's names may.
    const fs::path image = scratch / "disc.iso";
    makeImage(image, folder, {"-allow-lowercase", "-relaxed-filenames", "-allow-multidot", "-l"});
    const std::map<std::string, std::string> imageTree = treeOf(folder);
    for (const char* name : {"G", "G;part", "G;part1", "G;part;part", "I;part/INSIDE", "I"}) {
        writeFile(folder / name, randomBytes(100, 7) + name);
    }

    DiscListing listing;
    ASSERT_TRUE(bkw::scanDiscFolder(folder, listing));
    std::map<std::string, size_t> position;
    for (size_t i = 0; i < listing.size(); ++i) {
        position[listing[i].name] = i;
    }
    int partFirst = 0;
    for (int i = 0; i < 20; ++i) {
        const std::string name = "F" + std::to_string(i);
        partFirst += position[name + ".part"] < position[name];
    }
    ASSERT_GT(partFirst, 0) << "the listing holds no file after its \".part\" name";
    ASSERT_LT(partFirst, 20) << "the listing holds no file before its \".part\" name";

    for (const auto& [source, tree] : {std::pair{folder, treeOf(folder)}, std::pair{image, imageTree}}) {
        SCOPED_TRACE(source);
        const fs::path game = scratch / "game";
        fs::remove_all(game);
        RunResult result = runSetup(sha1sumOf(folder / "SLES_912.07"), {source.string(), game.string()});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_TRUE(withoutMemoryCards(treeOf(game)) == tree);
    }
}

// An image whose records stand in the order that caught the temporary file: a file's ".part"
// name before the file, and the other way round.
TEST(SetupTool, AnImageWithAFileAndItsPartNameInEitherOrder) {
    ScratchFolder scratch;
    const fs::path folder = scratch / "disc";
    writeFile(folder / "SLES_912.07", randomBytes(5000, 1));
    writeFile(folder / "MOVIE.PSS.part", randomBytes(70000, 2));
    writeFile(folder / "MOVIE.PSS.partX", randomBytes(90000, 3));
    const fs::path image = scratch / "disc.iso";
    makeImage(image, folder, {"-allow-lowercase", "-relaxed-filenames", "-allow-multidot", "-l"});
    const std::string original = readFile(image);
    // Shortening a record's name length takes characters off the end of its name.
    struct Case {
        const char* label;
        std::map<std::string, uint8_t> lengths;     // record as made -> its new name length
        std::map<std::string, std::string> result;  // name in the game folder -> source file
    };
    const std::vector<Case> cases = {
        {"part first",
         {{"MOVIE.PSS.partX;1", 9}},
         {{"MOVIE.PSS.part", "MOVIE.PSS.part"}, {"MOVIE.PSS", "MOVIE.PSS.partX"}}},
        {"part last",
         {{"MOVIE.PSS.part;1", 9}, {"MOVIE.PSS.partX;1", 14}},
         {{"MOVIE.PSS", "MOVIE.PSS.part"}, {"MOVIE.PSS.part", "MOVIE.PSS.partX"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string bytes = original;
        for (const auto& [record, length] : c.lengths) {
            bytes[findRecord(original, record) + 32] = static_cast<char>(length);
        }
        writeFile(image, bytes);
        const fs::path game = scratch / "game";
        fs::remove_all(game);
        RunResult result = runSetup(sha1sumOf(folder / "SLES_912.07"), {image.string(), game.string()});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        for (const auto& [name, from] : c.result) {
            EXPECT_EQ(sha1sumOf(game / name), sha1sumOf(folder / from)) << name;
        }
        EXPECT_EQ(withoutMemoryCards(treeOf(game)).size(), 3u);
    }
}

// Links standing in the game folder, to places outside it: none is followed. A link where the
// disc has a folder stops the run before anything goes through it; a link where the disc has a
// file, or where a temporary file would go, is replaced or passed over.
TEST(SetupTool, LinksInTheGameFolderAreNeverFollowed) {
    SampleDisc disc;
    const fs::path outside = disc.scratch / "outside";
    writeFile(outside / "KEEP.TXT", "outside file");
    fs::create_directories(outside / "FOLDER");
    const std::map<std::string, std::string> outsideBefore = treeOf(outside);
    const fs::path game = disc.scratch / "game";

    struct Link {
        std::string at;  // relative to the game folder
        fs::path to;
    };
    struct Case {
        const char* label;
        std::vector<Link> links;
        std::string refusedFolder;  // empty: the run succeeds
    };
    const std::vector<Case> cases = {
        {"folder link at a disc folder", {{"DATA", outside / "FOLDER"}}, "DATA"},
        {"folder link deeper down", {{"DATA/SUB", outside / "FOLDER"}}, "DATA/SUB"},
        {"file link at a disc folder", {{"DATA", outside / "KEEP.TXT"}}, "DATA"},
        {"links at disc files and their temporary names",
         {{"SYSTEM.CNF", outside / "KEEP.TXT"},
          {"SYSTEM.CNF.part", outside / "KEEP.TXT"},
          {"SYSTEM.CNF;part", outside / "KEEP.TXT"},
          {"SLES_912.07", outside / "FOLDER"},
          {"SLES_912.07;part", outside / "FOLDER"},
          {"DATA/EMPTY.DAT", outside / "NOWHERE"}},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(game);
        fs::create_directories(game);
        for (const Link& link : c.links) {
            fs::create_directories((game / link.at).parent_path());
            fs::create_symlink(link.to, game / link.at);
        }
        for (const fs::path& source : {disc.image, disc.folder}) {
            RunResult result = runSetup(disc.digest, {source.string(), game.string()});
            if (c.refusedFolder.empty()) {
                ASSERT_EQ(result.exitCode, 0) << result.err;
                for (const auto& item : fs::recursive_directory_iterator(disc.folder)) {
                    const fs::path name = item.path().lexically_relative(disc.folder);
                    EXPECT_EQ(fs::symlink_status(game / name).type(), fs::symlink_status(item.path()).type())
                        << name;
                    if (item.is_regular_file()) {
                        EXPECT_EQ(sha1sumOf(game / name), sha1sumOf(item.path())) << name;
                    }
                }
            } else {
                EXPECT_EQ(result.exitCode, 1);
                EXPECT_EQ(result.err, "Could not create " + (game / c.refusedFolder).string() +
                                          ": a link stands there, and links inside the game folder are not "
                                          "followed\n");
                // What came before the refused folder in list order stays.
                for (const bkw::DiscEntry& entry : listingOf(source)) {
                    if (entry.name == c.refusedFolder) {
                        break;
                    }
                    if (!entry.isDirectory) {
                        EXPECT_EQ(sha1sumOf(game / entry.name), sha1sumOf(disc.folder / entry.name)) << entry.name;
                    }
                }
            }
            EXPECT_TRUE(treeOf(outside) == outsideBefore);
        }
    }
}

TEST(SetupTool, FoldersAndFilesThatCannotBeCreated) {
    SampleDisc disc;
    const fs::path game = disc.scratch / "game";

    writeFile(disc.scratch / "plain-file", "x");
    RunResult destination = runSetup(disc.digest, {disc.image.string(), (disc.scratch / "plain-file/game").string()});
    EXPECT_EQ(destination.exitCode, 1);
    EXPECT_EQ(destination.err.rfind("Could not create " + (disc.scratch / "plain-file/game").string() + ": ", 0), 0u)
        << destination.err;

    writeFile(game / "DATA", "a file where the disc has a folder");
    RunResult folder = runSetup(disc.digest, {disc.image.string(), game.string()});
    EXPECT_EQ(folder.exitCode, 1);
    EXPECT_EQ(folder.err.rfind("Could not create " + (game / "DATA").string() + ": ", 0), 0u) << folder.err;

    fs::remove_all(game);
    fs::create_directories(game / "SYSTEM.CNF");  // a folder where the disc has a file
    RunResult rename = runSetup(disc.digest, {disc.image.string(), game.string()});
    EXPECT_EQ(rename.exitCode, 1);
    EXPECT_EQ(rename.err.rfind("Could not write " + (game / "SYSTEM.CNF").string() + ": ", 0), 0u) << rename.err;

    // The temporary file's name is longer than a name may be.
    fs::remove_all(game);
    const std::string longName(252, 'L');
    writeFile(disc.folder / longName, "x");
    RunResult open = runSetup(disc.digest, {disc.folder.string(), game.string()});
    EXPECT_EQ(open.exitCode, 1);
    EXPECT_EQ(open.err, "Could not write " + (game / longName).string() + "\n");
}

// Names are bytes as the disc holds them; one that is not UTF-8 is written as it stands.
TEST(SetupTool, NamesThatAreNotUtf8AreCopiedAsTheyStand) {
    SampleDisc disc;
    std::string bytes = readFile(disc.image);
    // "SYSTEM." takes the first seven bytes of the name, so this overwrites the "C" of "CNF".
    bytes[findRecord(bytes, "SYSTEM.CNF;1") + 33 + 7] = '\xff';
    writeFile(disc.image, bytes);
    const fs::path game = disc.scratch / "game";
    RunResult result = runSetup(disc.digest, {disc.image.string(), game.string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(readFile(game / "SYSTEM.\xff" "NF"), readFile(disc.folder / "SYSTEM.CNF"));
}

TEST(SetupTool, EntryNamesThatWouldLeaveTheGameFolder) {
    // A name is refused if an element between slashes is empty, "." or "..". A leading or trailing
    // slash counts as an empty element.
    for (const char* name : {"", "/etc/passwd", "..", "../x", "a/../../x", "a//b", "a/", "./a", "a/."}) {
        EXPECT_FALSE(bkw::isSafeEntryName(name)) << name;
    }
    // Dots inside a longer element are harmless, so looking for ".." anywhere in the name would
    // refuse too much.
    for (const char* name : {"a", "A/B/C.BIN", "..a", "a..", "a/...b"}) {
        EXPECT_TRUE(bkw::isSafeEntryName(name)) << name;
    }
}

} // namespace
