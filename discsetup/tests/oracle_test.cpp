// bkw_setup against tools nobody here wrote: images made by genisoimage and xorriso, the
// reference extraction by osirrox from the plain ISO 9660 tree, the digest by sha1sum.
#include "disc_test_support.h"

namespace {

using namespace disctest;

// File sizes around sector and copy-chunk edges, a deep folder chain and crowded folders.
void makeTree(const fs::path& root) {
    // The executable whose digest the test hands to bkw_setup.
    writeFile(root / "SLES_912.07", randomBytes(1500000, 21));
    // The middle three sizes of the first five lie around one sector of 2048 bytes, the last three
    // around 4 MiB; S0.BIN is empty.
    const size_t sizes[] = {0, 1, 2047, 2048, 2049, 0x400000 - 1, 0x400000, 0x400000 + 1};
    for (size_t i = 0; i < std::size(sizes); ++i) {
        writeFile(root / "SIZES" / ("S" + std::to_string(i) + ".BIN"), randomBytes(sizes[i], 100 + i));
    }
    fs::path deep = root / "DEEP";
    for (int level = 0; level < 12; ++level) {
        // The path grows with each pass, ending at DEEP/L0/.../L11, with a file at each level.
        // That is deeper than the eight levels plain ISO 9660 allows, so the makers must either
        // permit it or move folders.
        deep /= "L" + std::to_string(level);
        writeFile(deep / "AT.DAT", "level " + std::to_string(level));
    }
    for (int i = 0; i < 700; ++i) {
        // Records take 42 bytes or more, so the folder spans over 14 sectors. F5 and F305 are both
        // five bytes long, but their seeds differ, so swapped contents would show.
        writeFile(root / "CROWD" / ("F" + std::to_string(i) + ".DAT"), randomBytes(i % 300, 1000 + i));
    }
    for (int i = 0; i < 200; ++i) {
        writeFile(root / "TREE" / ("D" + std::to_string(i % 20)) / ("mixed_Case." + std::to_string(i)),
                  randomBytes(i * 11, 5000 + i));
    }
    writeFile(root / "NOEXT", "no extension");
}

struct Maker {
    const char* label;
    std::vector<std::string> command;  // "@image" and "@tree" are filled in
};

void PrintTo(const Maker& maker, std::ostream* out) {
    *out << maker.label;
}

class Oracle : public ::testing::TestWithParam<Maker> {};

TEST_P(Oracle, ExtractionEqualsOsirroxByteForByte) {
    ScratchFolder scratch;
    const fs::path tree = scratch / "tree";
    const fs::path image = scratch / "disc.iso";
    makeTree(tree);
    std::vector<std::string> command = GetParam().command;
    for (std::string& part : command) {
        if (part == "@image") part = image.string();
        if (part == "@tree") part = tree.string();
    }
    runTool(command);

    const fs::path reference = scratch / "osirrox";
    // Reading as ecma119 ignores Joliet and Rock Ridge, and "stripped" drops version numbers and
    // closing dots. The result is compared instead of the source tree, because the makers may
    // change names such as mixed_Case.7 or move folders.
    runTool({"osirrox", "-read_fs", "ecma119", "-ecma119_map", "stripped", "-indev", image.string(), "-extract", "/",
             reference.string()});

    const fs::path game = scratch / "game";
    RunResult result = runSetup(sha1sumOf(tree / "SLES_912.07"), {image.string(), game.string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string ending = "PROGRESS 100\nGame files ready in " + game.string() + "\n";
    ASSERT_TRUE(result.out.ends_with(ending)) << result.out;

    std::map<std::string, std::string> extracted = treeOf(game);
    // The two names are not on the disc and would count as extra. Only the entries themselves are
    // dropped, so anything inside them would still be reported.
    extracted.erase("mc0");
    extracted.erase("mc1");
    const std::map<std::string, std::string> expected = treeOf(reference);
    // The tree has 922 files and 36 folders. The bound keeps an empty or partial reference from
    // making the comparison pass.
    ASSERT_GT(expected.size(), 900u);
    // Differences are collected first, so one failure names all affected paths instead of printing
    // megabytes of contents.
    std::vector<std::string> missing, extra, different;
    for (const auto& [name, bytes] : expected) {
        auto it = extracted.find(name);
        if (it == extracted.end()) {
            missing.push_back(name);
        } else if (it->second != bytes) {
            different.push_back(name);
        }
    }
    // The loop above looks up only the expected names, so surplus files need this pass the other
    // way.
    for (const auto& [name, bytes] : extracted) {
        if (!expected.count(name)) {
            extra.push_back(name);
        }
    }
    EXPECT_EQ(missing, std::vector<std::string>{});
    EXPECT_EQ(extra, std::vector<std::string>{});
    EXPECT_EQ(different, std::vector<std::string>{});
}

// The -D and deep_paths options keep the DEEP chain in place. Joliet and Rock Ridge images must
// still be extracted by their plain ISO names, since the reference is read that way.
INSTANTIATE_TEST_SUITE_P(
    Makers, Oracle,
    ::testing::Values(
        Maker{"genisoimage_plain", {"genisoimage", "-quiet", "-D", "-o", "@image", "@tree"}},
        Maker{"genisoimage_joliet", {"genisoimage", "-quiet", "-D", "-J", "-o", "@image", "@tree"}},
        // Rock Ridge without deep paths moves the deepest folders into RR_MOVED.
        Maker{"genisoimage_rockridge", {"genisoimage", "-quiet", "-R", "-J", "-o", "@image", "@tree"}},
        Maker{"genisoimage_relaxed",
              {"genisoimage", "-quiet", "-D", "-l", "-allow-lowercase", "-relaxed-filenames", "-o", "@image", "@tree"}},
        Maker{"xorriso", {"xorriso", "-outdev", "@image", "-map", "@tree", "/", "-commit"}},
        Maker{"xorriso_plain",
              {"xorriso", "-rockridge", "off", "-compliance", "deep_paths", "-outdev", "@image", "-map", "@tree", "/",
               "-commit"}},
        Maker{"xorriso_joliet",
              {"xorriso", "-joliet", "on", "-outdev", "@image", "-map", "@tree", "/", "-commit"}}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace
