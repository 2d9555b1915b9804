/*
 * Checks the ISO 9660 reader against isoinfo, against fixed tables and against images damaged on
 * purpose. For the listings, a sample tree is turned into an image by genisoimage or xorriso, and
 * both isoinfo's text and the reader's flat entries are brought into one map from directory to
 * entries, so that names, kinds, offsets, sizes and order are compared at once. The refusal tests
 * patch or cut the bytes of a good image, write them to a second file and open that with a new
 * reader. Tests that need files work in a scratch folder of their own.
 */
#include "iso_image.h"

#include "disc_test_support.h"

#include <regex>

namespace {

using namespace disctest;

// The common form of both listings. The offset is in bytes, not sectors, and the defaulted
// comparison covers all four fields.
struct ListedEntry {
    std::string name;
    bool isDirectory;
    uint64_t offset;
    uint64_t size;
    bool operator==(const ListedEntry&) const = default;
};

// Lets a failed comparison print readable entries, such as "DIR/SUB @40960 +2048" with a slash
// after the name of a directory.
std::ostream& operator<<(std::ostream& out, const ListedEntry& e) {
    return out << e.name << (e.isDirectory ? "/" : "") << " @" << e.offset << " +" << e.size;
}

// Turns "README.;1" into "README." and then "README"; a name without a semicolon is kept whole, as
// find gives npos. It does not call bkw::cleanIsoName, so the expected names do not depend on the
// code under test.
std::string withoutVersion(std::string name) {
    name = name.substr(0, name.find(';'));
    if (!name.empty() && name.back() == '.') {
        name.pop_back();
    }
    return name;
}

// isoinfo's listing, grouped by directory in the order the records stand in each extent.
std::map<std::string, std::vector<ListedEntry>> isoinfoListing(const fs::path& image) {
    const std::string text = runTool({"isoinfo", "-l", "-i", image.string()});
    const std::regex header(R"(^Directory listing of /(.*)$)");
    // The groups are the type letter, the size, the extent's sector and the name. Two blanks
    // before the name and one after it are matched outside the group, so they do not end up in the
    // name.
    const std::regex line(R"(^(.)\S*\s+\d+\s+\d+\s+\d+\s+(\d+)\s+\S+\s+\d+\s+\d+\s+\[\s*(\d+)\s+\S+\]\s\s(.*) $)");
    std::map<std::string, std::vector<ListedEntry>> listing;
    std::string directory;
    std::istringstream lines(text);
    for (std::string row; std::getline(lines, row);) {
        std::smatch m;
        if (std::regex_match(row, m, header)) {
            directory = m[1].str();
            // The heading's path loses its closing slash, so "/DIR/SUB/" becomes "DIR/SUB" and the
            // root becomes the empty string, the same keys that readerListing uses.
            if (!directory.empty() && directory.back() == '/') {
                directory.pop_back();
            }
            // Creates the key even if no row follows, so an empty directory is compared too.
            listing[directory];
        } else if (std::regex_match(row, m, line)) {
            const std::string name = m[4].str();
            // The records for the directory itself and its parent are not among the reader's
            // entries.
            if (name == "." || name == "..") {
                continue;
            }
            const std::string full = (directory.empty() ? "" : directory + "/") + withoutVersion(name);
            // isoinfo gives the extent as a sector number, so sector 24 becomes byte 49152.
            listing[directory].push_back({full, m[1].str() == "d", std::stoull(m[3].str()) * 2048,
                                          std::stoull(m[2].str())});
        }
    }
    return listing;
}

// Regroups the reader's flat list by parent: "DIR/SUB/A.TXT" goes under "DIR/SUB". Entries keep
// their order within each parent, so a reader that listed records in another order than the disc
// would fail the comparison.
std::map<std::string, std::vector<ListedEntry>> readerListing(const bkw::IsoImage& image) {
    std::map<std::string, std::vector<ListedEntry>> listing;
    listing[""];
    std::set<std::string> seenDirectories = {""};
    for (const bkw::DiscEntry& e : image.entries()) {
        const size_t slash = e.name.rfind('/');
        const std::string parent = slash == std::string::npos ? "" : e.name.substr(0, slash);
        // Depth-first pre-order: a directory is listed before anything inside it.
        EXPECT_TRUE(seenDirectories.count(parent)) << e.name << " listed before its directory";
        if (e.isDirectory) {
            seenDirectories.insert(e.name);
            listing[e.name];
        }
        listing[parent].push_back({e.name, e.isDirectory, e.offset, e.size});
        EXPECT_TRUE(e.sourcePath.empty());
    }
    return listing;
}

void makeSampleTree(const fs::path& root) {
    writeFile(root / "SLES_912.07", randomBytes(300000, 1));
    writeFile(root / "DIR/SUB/A.TXT", "hello\n");
    writeFile(root / "README", "no extension\n");
    writeFile(root / "EMPTY.BIN", "");
    // Enough records that the directory spans several sectors, leaving padding at their ends.
    for (int i = 0; i < 150; ++i) {
        // Sizes grow from 0 bytes for MOD0.IRX to 5513 for MOD149.IRX, so entries that were mixed
        // up would differ in size.
        writeFile(root / "MODULES" / ("MOD" + std::to_string(i) + ".IRX"), randomBytes(i * 37, i));
    }
}

struct ImageRecipe {
    const char* label;
    std::vector<std::string> command;  // the image path and the folder are appended
};

void PrintTo(const ImageRecipe& recipe, std::ostream* out) {
    *out << recipe.label;
}

class ImageListing : public ::testing::TestWithParam<ImageRecipe> {};

TEST_P(ImageListing, MatchesIsoinfo) {
    ScratchFolder scratch;
    makeSampleTree(scratch / "tree");
    std::vector<std::string> command = GetParam().command;
    const fs::path image = scratch / "disc.iso";
    // The placeholders are replaced where they stand, because the tools want the paths in
    // different places: genisoimage takes the tree last, while xorriso has it between "-map" and
    // "/".
    for (std::string& part : command) {
        if (part == "@image") part = image.string();
        if (part == "@tree") part = (scratch / "tree").string();
    }
    runTool(command);

    bkw::IsoImage reader;
    ASSERT_TRUE(reader.openIsoImage(image)) << reader.failureReason();
    EXPECT_EQ(readerListing(reader), isoinfoListing(image));
    // 154 files (four single ones and 150 modules) and the three directories DIR, DIR/SUB and
    // MODULES. The fixed count keeps two equally short listings from passing.
    EXPECT_EQ(reader.entries().size(), 157u);
}

// isoinfo is run without its Joliet and Rock Ridge options, so the reader must give the plain ISO
// names even for images that carry those extensions.
INSTANTIATE_TEST_SUITE_P(
    Makers, ImageListing,
    ::testing::Values(
        ImageRecipe{"genisoimage", {"genisoimage", "-quiet", "-o", "@image", "@tree"}},
        ImageRecipe{"genisoimage_joliet", {"genisoimage", "-quiet", "-J", "-o", "@image", "@tree"}},
        ImageRecipe{"genisoimage_rockridge", {"genisoimage", "-quiet", "-R", "-J", "-o", "@image", "@tree"}},
        ImageRecipe{"xorriso", {"xorriso", "-outdev", "@image", "-map", "@tree", "/", "-commit"}},
        ImageRecipe{"xorriso_mkisofs", {"xorriso", "-as", "mkisofs", "-quiet", "-R", "-J", "-o", "@image", "@tree"}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(IsoImage, ReadsByteRangesAndRefusesShortOnes) {
    ScratchFolder scratch;
    makeSampleTree(scratch / "tree");
    makeImage(scratch / "disc.iso", scratch / "tree");
    const std::string bytes = readFile(scratch / "disc.iso");
    bkw::IsoImage reader;
    ASSERT_TRUE(reader.openIsoImage(scratch / "disc.iso"));
    std::string got(5000, '\0');
    // The range starts and ends inside sectors and crosses several of them, so it needs no
    // alignment.
    ASSERT_TRUE(reader.readIsoBytes(30000, got.data(), got.size()));
    EXPECT_EQ(got, bytes.substr(30000, 5000));
    // The last ten bytes can be read; asking for one more from the same place must fail rather
    // than give a short read.
    EXPECT_TRUE(reader.readIsoBytes(bytes.size() - 10, got.data(), 10));
    EXPECT_FALSE(reader.readIsoBytes(bytes.size() - 10, got.data(), 11));
    // The offset is 2^64 - 5, so adding the count of 10 wraps round to 5. A bounds check that
    // simply added the two would let this through.
    EXPECT_FALSE(reader.readIsoBytes(~uint64_t{0} - 4, got.data(), 10));
}

TEST(CleanIsoName, Table) {
    // The name is changed in place. Everything from the first semicolon goes, as "A;1;2" shows,
    // then a closing dot; bytes above 0x7F are kept.
    const std::vector<std::pair<std::string, std::string>> usable = {
        {"SLES_912.07;1", "SLES_912.07"}, {"README.;1", "README"}, {"DIR", "DIR"},
        {"NAME.", "NAME"},               {"A;1;2", "A"},          {"\xC3\xA9T\xC3\xA9", "\xC3\xA9T\xC3\xA9"},
    };
    for (auto [raw, clean] : usable) {
        std::string name = raw;
        EXPECT_TRUE(bkw::cleanIsoName(name)) << raw;
        EXPECT_EQ(name, clean);
    }
    // Refused are names with nothing left, names made of dots, and names holding a separator, a
    // colon or a control character. The NUL needs its explicit length, since a plain literal would
    // end before it.
    for (std::string raw : std::vector<std::string>{";1", ".", "..", "..;1", "...", "A/B", "/ETC", "C:", "A\\B", "TAB\tX", std::string("\0", 1),
                            std::string("A\x1f"), std::string("")}) {
        EXPECT_FALSE(bkw::cleanIsoName(raw)) << raw;
    }
}

// Images that must not open, each made by damaging one field of a good image.
struct Damage {
    const char* label;
    const char* record;  // the record to damage, or nullptr for the volume descriptor
    // Counted from the start of the record or of the volume descriptor. The bytes overwrite what
    // stands there, so the image keeps its length and other offsets stay valid.
    size_t offset;
    std::string bytes;
    const char* reason;  // expected part of the failure reason, or "" when none is given
};

void PrintTo(const Damage& damage, std::ostream* out) {
    *out << damage.label;
}

class DamagedImage : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedImage, IsRefused) {
    ScratchFolder scratch;
    writeFile(scratch / "tree/SLES_912.07", "executable");
    writeFile(scratch / "tree/DIR/DATA.BIN", randomBytes(5000, 2));
    makeImage(scratch / "good.iso", scratch / "tree");
    std::string bytes = readFile(scratch / "good.iso");
    bkw::IsoImage good;
    // Proves that the undamaged image opens, so the refusal below comes from the patch alone.
    ASSERT_TRUE(good.openIsoImage(scratch / "good.iso"));

    const Damage& damage = GetParam();
    // The volume descriptor starts at sector 16, which is byte 0x8000. For "root_past_end" the
    // patch lands at 0x8000 + 158, two bytes into the root's record, where its extent is stored.
    const size_t at = (damage.record ? findRecord(bytes, damage.record) : 0x8000) + damage.offset;
    bytes.replace(at, damage.bytes.size(), damage.bytes);
    writeFile(scratch / "bad.iso", bytes);
    bkw::IsoImage reader;
    EXPECT_FALSE(reader.openIsoImage(scratch / "bad.iso"));
    // An empty expected reason is found in any string, so those cases check the refusal only.
    EXPECT_NE(reader.failureReason().find(damage.reason), std::string::npos) << reader.failureReason();
}

// Least significant byte first: 0x4000001 becomes 01 00 00 04. Numbers in a directory record are
// stored in both byte orders with this one first, so the patches leave the second copy as it was.
std::string le32(uint32_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}

// The values sit just beyond a limit or break a single rule. 0x4000001 is 64 MiB plus one byte,
// and sector 0x100000 begins at 2 GiB. A record length of 0x21 is 33, the fixed part with no room
// for a name. With a directory length of 80, the records for itself and its parent take 68 bytes,
// so the file's record starts inside the extent and ends outside it.
INSTANTIATE_TEST_SUITE_P(
    Fields, DamagedImage,
    ::testing::Values(
        Damage{"descriptor_type", nullptr, 0, "\x02", ""},
        Damage{"identifier", nullptr, 1, "CD002", ""},
        Damage{"block_size", nullptr, 128, std::string("\x00\x10", 2), ""},
        Damage{"root_over_64MiB", nullptr, 166, le32(0x4000001), "larger than 64 MiB"},
        Damage{"root_past_end", nullptr, 158, le32(0x100000), "past the end"},
        Damage{"record_length_33", "DATA.BIN;1", 0, "\x21", "damaged"},
        // The directory's extent now ends inside the record of its one file.
        Damage{"record_past_extent", "DIR", 10, le32(80), "damaged"},
        Damage{"name_past_record", "DATA.BIN;1", 32, "\x30", "damaged"},
        Damage{"only_a_version", "DATA.BIN;1", 33, ";", "cannot be used"},
        Damage{"dot_dot_name", "DATA.BIN;1", 32, std::string("\x02..", 3), "cannot be used"},
        Damage{"separator_in_name", "DATA.BIN;1", 33, "../", "cannot be used"},
        Damage{"absolute_name", "DATA.BIN;1", 33, "/", "cannot be used"},
        Damage{"multi_extent", "DATA.BIN;1", 25, "\x80", "several extents"},
        Damage{"extended_attributes", "DATA.BIN;1", 1, "\x01", "extended attribute"},
        Damage{"interleaved_unit", "DATA.BIN;1", 26, "\x01", "interleaved"},
        Damage{"interleaved_gap", "DATA.BIN;1", 27, "\x01", "interleaved"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(IsoImage, DirectoryPointingBackAtAnAncestorIsRefused) {
    ScratchFolder scratch;
    writeFile(scratch / "tree/SLES_912.07", "executable");
    writeFile(scratch / "tree/DIR/DATA.BIN", "data");
    makeImage(scratch / "good.iso", scratch / "tree");
    std::string bytes = readFile(scratch / "good.iso");
    // The root's record lies at byte 156 of the volume descriptor. In a directory record the
    // extent starts at byte 2 and the length at byte 10, which is why the same offsets serve both
    // records below.
    const size_t rootRecord = 0x8000 + 156;
    const size_t dirRecord = findRecord(bytes, std::string("DIR"));
    // The sub-directory now claims the root's extent and length.
    bytes.replace(dirRecord + 2, 4, bytes.substr(rootRecord + 2, 4));
    bytes.replace(dirRecord + 10, 4, bytes.substr(rootRecord + 10, 4));
    writeFile(scratch / "loop.iso", bytes);
    bkw::IsoImage reader;
    EXPECT_FALSE(reader.openIsoImage(scratch / "loop.iso"));
    // The reason is checked as well, so that a refusal by the nesting limit does not pass for
    // finding the loop.
    EXPECT_NE(reader.failureReason().find("already listed"), std::string::npos) << reader.failureReason();
}

TEST(IsoImage, NestingOf32DirectoriesOpensAnd33DoNot) {
    for (int levels : {32, 33}) {
        ScratchFolder scratch;
        fs::path deepest = scratch / "tree";
        for (int i = 0; i < levels; ++i) {
            deepest /= "D";
        }
        writeFile(deepest / "F", "deep");
        // With -D genisoimage leaves deep directories where they are; otherwise it would move them
        // and the image would be less deep than the tree.
        makeImage(scratch / "deep.iso", scratch / "tree", {"-D"});
        bkw::IsoImage reader;
        EXPECT_EQ(reader.openIsoImage(scratch / "deep.iso"), levels == 32) << levels;
        if (levels == 32) {
            // The only file comes last in pre-order. Its name is 32 times "D/" and then "F", 65
            // characters.
            EXPECT_EQ(reader.entries().back().name.size(), 32u * 2 + 1);
        }
    }
}

TEST(IsoImage, MissingOrTinyFilesAreNoImage) {
    ScratchFolder scratch;
    bkw::IsoImage reader;
    EXPECT_FALSE(reader.openIsoImage(scratch / "absent.iso"));
    // One byte short of a complete descriptor sector at 0x8000.
    writeFile(scratch / "short.iso", std::string(0x8000 + 2047, '\0'));
    EXPECT_FALSE(reader.openIsoImage(scratch / "short.iso"));
    // A folder exists but is no image, so it must be refused like the absent file.
    EXPECT_FALSE(reader.openIsoImage(scratch.path()));
}

// Every truncation of an image, and random damage to its directory sectors, must end in a clean
// answer: either no image, or a listing whose names are all usable and whose directories lie in
// the file. The sanitizer build turns any bad access into a failure.
TEST(IsoImage, TruncatedAndCorruptedImagesNeverMisbehave) {
    ScratchFolder scratch;
    writeFile(scratch / "tree/SLES_912.07", randomBytes(9000, 3));
    for (int i = 0; i < 60; ++i) {
        // Sixty files spread over D0 to D3, fifteen in each, so there are several directories to
        // cut or damage.
        writeFile(scratch / "tree" / ("D" + std::to_string(i % 4)) / ("F" + std::to_string(i) + ".DAT"),
                  randomBytes(i, i));
    }
    makeImage(scratch / "good.iso", scratch / "tree", {"-R"});
    const std::string good = readFile(scratch / "good.iso");

    // Steps are 1024 bytes over the first 18 sectors and 512 after that, which cuts inside sectors
    // as well as between them.
    for (size_t length = 0; length <= good.size(); length += length < 0x9000 ? 1024 : 512) {
        writeFile(scratch / "cut.iso", good.substr(0, length));
        bkw::IsoImage reader;
        const bool opened = reader.openIsoImage(scratch / "cut.iso");
        if (opened) {
            for (const bkw::DiscEntry& e : reader.entries()) {
                // Only directories must lie within the cut file; a file entry may still point past
                // its end.
                EXPECT_TRUE(!e.isDirectory || e.offset + e.size <= length) << e.name << " at " << length;
            }
        }
    }

    // The fixed seed repeats the same damage in each run, so a failing round can be reproduced.
    std::mt19937 generator(7);
    const size_t directoryStart = 18 * 2048;
    // The range runs from sector 18 to 2048 bytes past the start of the executable's record.
    const size_t directoryEnd = findRecord(good, "SLES_912.07;1") + 2048;
    for (int round = 0; round < 400; ++round) {
        std::string bytes = good;
        for (int hit = 0; hit < 4; ++hit) {
            bytes[directoryStart + generator() % (directoryEnd - directoryStart)] = static_cast<char>(generator());
        }
        writeFile(scratch / "bad.iso", bytes);
        bkw::IsoImage reader;
        // Opening and refusing are both acceptable here; the names are checked only if a listing
        // was given.
        if (reader.openIsoImage(scratch / "bad.iso")) {
            for (const bkw::DiscEntry& e : reader.entries()) {
                EXPECT_FALSE(e.name.empty());
                EXPECT_EQ(e.name.find(".."), std::string::npos);
                EXPECT_NE(e.name.front(), '/');
            }
        }
    }
}

} // namespace
