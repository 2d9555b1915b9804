// The disc-setup tool's file services on the platform at hand (the Windows build runs this under
// Wine): names outside ASCII survive the round trip through the system, positional and
// sequential reads keep apart, copies stop at the end of the input, replacing and removing
// files, new files and folders that never follow a link, and the system's error texts.
#include "disc_files.h"
#include "error_text.h"
#include "path_text.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace bkw;
namespace fs = std::filesystem;

namespace {

// A fresh folder inside the working folder (the test's binary folder), removed afterwards.
class Scratch {
public:
    explicit Scratch(const std::string& what) {
        // The clock's count keeps folders of runs that follow each other apart, even when an
        // earlier one was left behind.
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        path_ = fs::current_path() / ("scratch-" + what + "-" + std::to_string(stamp));
        fs::create_directories(path_);
    }
    // The tests declare their Scratch first, so it is destroyed after the file objects declared
    // later; Windows would not remove a file that is still open without delete sharing. The
    // error_code overload keeps a failed removal from throwing out of the destructor.
    ~Scratch() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Needs a free name, since create() refuses one that is taken. A failing ASSERT leaves only this
// helper, not the test that called it, and is the reason why it returns void.
void write(const fs::path& path, const std::string& bytes) {
    DiscOutputFile out;
    ASSERT_TRUE(out.create(path)) << pathToUtf8(path);
    ASSERT_TRUE(out.write(bytes.data(), bytes.size()));
    ASSERT_TRUE(out.close());
}

// A link to `to` (a folder link where `to` is a folder); false where the system allows none.
bool makeLink(const fs::path& to, const fs::path& at) {
    std::error_code error;
    // Windows has separate kinds of links for files and folders. A target that does not exist
    // counts as no folder here and gets a file link.
    if (fs::is_directory(to)) {
        fs::create_directory_symlink(to, at, error);
    } else {
        fs::create_symlink(to, at, error);
    }
    return !error;
}

std::string pattern(size_t count) {
    std::string bytes(count, '\0');
    // Multiplying by 7 alone would repeat every 256 bytes; the i / 251 term shifts the sequence,
    // so that data from a wrong offset shows. Byte 0 is 0, while byte 256 is (1792 + 1) & 0xFF =
    // 1.
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

} // namespace

TEST(DiscFiles, NamesOutsideAsciiSurviveTheSystem) {
    Scratch scratch("names");
    // Latin, Greek, CJK and a character beyond the 16-bit plane (a surrogate pair in UTF-16).
    const std::vector<std::string> names = {"Spiel \xC3\x84\xC3\x96\xC3\x9C.bin", "\xCE\xB5\xCE\xBB\xCE\xBB.txt",
                                            "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0", "\xF0\x9F\x8E\xAE.dat"};
    const fs::path folder = scratch.path() / pathFromUtf8("Ordner \xC3\x9F");
    fs::create_directories(folder);
    for (const std::string& name : names) write(folder / pathFromUtf8(name), name);

    std::vector<std::string> listed;
    for (const auto& item : fs::directory_iterator(folder)) {
        const std::string name = pathToUtf8(item.path().filename());
        listed.push_back(name);
        DiscInputFile in;
        ASSERT_TRUE(in.open(item.path())) << name;
        std::string back(name.size(), '\0');
        // The size counts UTF-8 bytes, not characters, and so matches the bytes written.
        EXPECT_EQ(in.readNext(back.data(), back.size()), name.size());
        EXPECT_EQ(back, name); // each file holds its own name
    }
    // A directory is listed in no particular order, so both lists are sorted before they are
    // compared.
    std::sort(listed.begin(), listed.end());
    std::vector<std::string> expected = names;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);
    // The generic form has a forward slash between the parts on Windows too.
    EXPECT_EQ(genericPathToUtf8(pathFromUtf8("Ordner \xC3\x9F") / pathFromUtf8(names[0])),
              "Ordner \xC3\x9F/" + names[0]);
    EXPECT_TRUE(isRealDirectory(folder));
}

TEST(DiscFiles, PositionalAndSequentialReadsKeepApart) {
    Scratch scratch("reads");
    const fs::path path = scratch.path() / "data.bin";
    const std::string bytes = pattern(300000);
    write(path, bytes);
    DiscInputFile in;
    ASSERT_TRUE(in.open(path));
    EXPECT_TRUE(in.isOpen());
    EXPECT_EQ(in.size(), bytes.size());

    std::string first(1000, '\0'), middle(5000, '\0'), next(1000, '\0');
    EXPECT_EQ(in.readNext(first.data(), first.size()), 1000u);
    // Reads far from the sequential position. If this moved it, the next sequential read would
    // start at 205000 instead of 1000.
    EXPECT_EQ(in.readAt(200000, middle.data(), middle.size()), 5000u);
    EXPECT_EQ(in.readNext(next.data(), next.size()), 1000u); // continues after the first read
    EXPECT_EQ(first, bytes.substr(0, 1000));
    EXPECT_EQ(middle, bytes.substr(200000, 5000));
    EXPECT_EQ(next, bytes.substr(1000, 1000));

    // Reads that run past the end give what there is; past the end, nothing.
    std::string tail(5000, '\0');
    // Starts at 299900 and asks for 5000 bytes, of which only 100 are there.
    EXPECT_EQ(in.readAt(bytes.size() - 100, tail.data(), tail.size()), 100u);
    EXPECT_EQ(tail.substr(0, 100), bytes.substr(bytes.size() - 100));
    EXPECT_EQ(in.readAt(bytes.size() + 10, tail.data(), tail.size()), 0u);

    DiscInputFile missing;
    EXPECT_FALSE(missing.open(scratch.path() / "missing.bin"));
    EXPECT_FALSE(missing.isOpen());
    // With no file open the size is the largest 64-bit value, which cannot be mistaken for the 0
    // of an empty file.
    EXPECT_EQ(missing.size(), ~uint64_t{0});
}

TEST(DiscFiles, CopiesTakeTheirBytesAndStopAtTheEndOfTheInput) {
    Scratch scratch("copies");
    const fs::path source = scratch.path() / "source.bin";
    const std::string bytes = pattern(1 << 20);
    write(source, bytes);
    // Much smaller than the copies, so that they take many rounds: 300001 bytes are 73 full
    // buffers and 993 bytes more, and 4097 are one buffer and a single byte.
    std::vector<uint8_t> buffer(4096);
    struct Case {
        const char* name;
        // Chooses between a copy from `offset` and one from the sequential position. In the
        // sequential cases `offset` is 0, where a newly opened file starts, and serves only to
        // work out the expected bytes.
        bool positional;
        uint64_t offset, count;
        bool complete;
    } cases[] = {
        {"whole", false, 0, bytes.size(), true},
        {"middle", true, 12345, 300001, true},
        {"to_the_end", true, bytes.size() - 4097, 4097, true},
        {"past_the_end", true, bytes.size() - 100, 200, false},
        {"sequential_past_the_end", false, 0, bytes.size() + 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DiscInputFile in;
        ASSERT_TRUE(in.open(source));
        const fs::path target = scratch.path() / (std::string(c.name) + ".bin");
        DiscOutputFile out;
        ASSERT_TRUE(out.create(target));
        // A null offset asks for the sequential copy. The result is true only when all `count`
        // bytes were copied: "past_the_end" asks for 200 where 100 are left and has to give false.
        EXPECT_EQ(in.copyTo(out, c.positional ? &c.offset : nullptr, c.count, buffer.data(), buffer.size()),
                  c.complete);
        EXPECT_TRUE(out.close());
        // What a copy that came up short leaves in the target is not checked, only that it reports
        // so.
        if (c.complete) {
            EXPECT_EQ(contents(target), bytes.substr(c.offset, c.count));
        }
    }
}

TEST(DiscFiles, ReplacingAndRemovingFiles) {
    Scratch scratch("replace");
    const fs::path part = scratch.path() / "game.bin.part", target = scratch.path() / "game.bin";
    write(target, "old contents");
    write(part, "new");
    std::string error;
    ASSERT_TRUE(replaceFile(part, target, error)) << error;
    EXPECT_EQ(contents(target), "new");
    EXPECT_FALSE(fs::exists(part));

    // The first call moved the part file away, so the same call now has no source and must fail
    // with a text.
    EXPECT_FALSE(replaceFile(part, target, error)); // the temporary file is gone now
    EXPECT_FALSE(error.empty());
    // Texts from the Windows message tables end in a line break, which must not reach the
    // messages.
    EXPECT_NE(error.back(), '\n');

    EXPECT_TRUE(removeFile(target));
    EXPECT_FALSE(fs::exists(target));
    // Removing a name that is already gone counts as a failure, not as done.
    EXPECT_FALSE(removeFile(target));
    EXPECT_FALSE(isRealDirectory(target));
    write(target, "x");
    EXPECT_FALSE(isRealDirectory(target));
    EXPECT_TRUE(isRealDirectory(scratch.path()));
}

TEST(DiscFiles, FailuresCarryTheSystemsErrorText) {
    Scratch scratch("errors");
    DiscOutputFile out;
    // The parent folder does not exist, and create() does not make it.
    EXPECT_FALSE(out.create(scratch.path() / "no such folder" / "file.bin"));
    EXPECT_TRUE(out.failed());
    ASSERT_NE(out.errorNumber(), 0);
    // The failure sticks: after a failed create, writing and closing fail too instead of reporting
    // success.
    EXPECT_FALSE(out.write("x", 1));
    EXPECT_FALSE(out.close());
    const std::string text = systemErrorText(out.errorNumber());
    EXPECT_FALSE(text.empty());
    EXPECT_NE(text.back(), '\n');
    // The number is read again after the failed write and close; a text unlike that of error 0
    // shows that it still names a failure.
    EXPECT_NE(text, systemErrorText(0));

    std::error_code error;
    write(scratch.path() / "plain.bin", "x"); // a file stands where a folder is asked for
    // This overload reports through `error` instead of throwing, which gives errorCodeText a real
    // error code from the library to turn into text.
    fs::create_directories(scratch.path() / "plain.bin" / "below", error);
    ASSERT_TRUE(error);
    EXPECT_FALSE(errorCodeText(error).empty());
}

// Nothing that holds the name already is written through or truncated: a file, a folder, a link
// to a file outside, a link that leads nowhere.
TEST(DiscFiles, CreatingAFileNeverTouchesWhatHoldsItsName) {
    Scratch scratch("create");
    const fs::path outside = scratch.path() / "outside.txt";
    write(outside, "outside");
    const fs::path taken = scratch.path() / "taken.bin";
    write(taken, "earlier");
    fs::create_directory(scratch.path() / "folder");
    // The file and the folder are tried everywhere; the two links join only where the system lets
    // both be made.
    std::vector<fs::path> names = {taken, scratch.path() / "folder"};
    if (makeLink(outside, scratch.path() / "link.bin") &&
        makeLink(scratch.path() / "nowhere", scratch.path() / "dangling")) {
        names.push_back(scratch.path() / "link.bin");
        names.push_back(scratch.path() / "dangling");
    }
    for (const fs::path& name : names) {
        SCOPED_TRACE(pathToUtf8(name));
        DiscOutputFile out;
        EXPECT_FALSE(out.create(name));
        EXPECT_TRUE(out.nameTaken());
    }
    EXPECT_EQ(contents(taken), "earlier");
    EXPECT_EQ(contents(outside), "outside");
    // A create that followed the dangling link would have made this file.
    EXPECT_FALSE(fs::exists(scratch.path() / "nowhere"));

    DiscOutputFile elsewhere;
    EXPECT_FALSE(elsewhere.create(scratch.path() / "no such folder" / "file.bin"));
    // Tells the two kinds of failure apart: with the parent folder missing nothing holds the name,
    // so a caller must not take it for a taken name.
    EXPECT_FALSE(elsewhere.nameTaken());
}

TEST(DiscFiles, FoldersAreMadeWithoutFollowingLinks) {
    Scratch scratch("folders");
    const fs::path outside = scratch.path() / "outside";
    fs::create_directory(outside);
    write(scratch.path() / "file.bin", "x");
    int error = 0;
    EXPECT_EQ(makeRealFolder(scratch.path() / "new", error), FolderOutcome::Ready);
    EXPECT_TRUE(isRealDirectory(scratch.path() / "new"));
    // A real folder that is already there is as good as a new one, so the call can be repeated.
    EXPECT_EQ(makeRealFolder(scratch.path() / "new", error), FolderOutcome::Ready);
    EXPECT_EQ(makeRealFolder(scratch.path() / "file.bin", error), FolderOutcome::Failed);
    EXPECT_NE(error, 0);
    // Only the last part of the path is made; a missing parent is a failure.
    EXPECT_EQ(makeRealFolder(scratch.path() / "absent" / "new", error), FolderOutcome::Failed);
    if (makeLink(outside, scratch.path() / "folder-link") &&
        makeLink(scratch.path() / "nowhere", scratch.path() / "dangling")) {
        // A link is reported as one even though it leads to a real folder, so that nothing gets
        // written outside through it.
        EXPECT_EQ(makeRealFolder(scratch.path() / "folder-link", error), FolderOutcome::Link);
        EXPECT_EQ(makeRealFolder(scratch.path() / "dangling", error), FolderOutcome::Link);
        EXPECT_FALSE(fs::exists(scratch.path() / "nowhere"));
    }
    EXPECT_TRUE(fs::is_empty(outside));
}

// A link that holds the target's name is replaced by the file; what it pointed at stays.
TEST(DiscFiles, ReplacingALinkReplacesOnlyTheLink) {
    Scratch scratch("links");
    const fs::path outsideFile = scratch.path() / "outside.txt";
    const fs::path outsideFolder = scratch.path() / "outside";
    write(outsideFile, "outside");
    fs::create_directory(outsideFolder);
    // Covers a link to a file, to a folder and to nothing. The folder is the case where a plain
    // move could put the part file inside it instead of replacing the link.
    for (const fs::path& to : {outsideFile, outsideFolder, scratch.path() / "nowhere"}) {
        SCOPED_TRACE(pathToUtf8(to));
        const fs::path target = scratch.path() / "target.bin", part = scratch.path() / "target.bin;part";
        if (!makeLink(to, target)) {
            GTEST_SKIP() << "no links here";
        }
        write(part, "new");
        std::string error;
        ASSERT_TRUE(replaceFile(part, target, error)) << error;
        // symlink_status looks at the name itself; fs::status would follow a link that was left in
        // place and could report a regular file as well.
        EXPECT_EQ(fs::symlink_status(target).type(), fs::file_type::regular);
        EXPECT_EQ(contents(target), "new");
        // Frees the name, since the next round puts its own link there.
        ASSERT_TRUE(removeFile(target));
    }
    EXPECT_EQ(contents(outsideFile), "outside");
    EXPECT_TRUE(fs::is_empty(outsideFolder));
    EXPECT_FALSE(fs::exists(scratch.path() / "nowhere"));
}

#ifndef _WIN32
// A file-size limit fails writes as a full disk does (its signal ignored, the write reports it).
TEST(DiscFiles, AFailedWriteIsNoticed) {
    Scratch scratch("full");
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    const struct rlimit before = limit;
    // Lowers only the soft limit to 32768 bytes, half of what is written below. The hard limit
    // stays, so an ordinary user can raise the soft one again.
    limit.rlim_cur = 1 << 15;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    DiscOutputFile out;
    ASSERT_TRUE(out.create(scratch.path() / "large.bin"));
    const std::string bytes = pattern(1 << 16);
    // Both results are kept and checked only after the limit is restored, because it holds for the
    // whole process, including any file the test's own output goes to.
    const bool written = out.write(bytes.data(), bytes.size());
    const bool closed = out.close();
    ::setrlimit(RLIMIT_FSIZE, &before);
    EXPECT_FALSE(written);
    // Closing reports the earlier failure again, so a caller that checks only close() still learns
    // that the file is incomplete.
    EXPECT_FALSE(closed);
    EXPECT_EQ(out.errorNumber(), EFBIG);
}
#endif
