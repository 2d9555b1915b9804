#include "setup_tool.h"

#include "disc_folder.h"
#include "error_text.h"
#include "path_text.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

namespace bkw {

namespace fs = std::filesystem;

namespace {

constexpr size_t kBufferAlignment = 32;

void writeLine(std::FILE* stream, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    // Flushed at once, so that a program reading through a pipe sees each progress line as it is
    // written.
    std::fflush(stream);
}

void out(const std::string& text) {
    writeLine(stdout, text);
}

void err(const std::string& text) {
    writeLine(stderr, text);
}

int failWith(int code, const std::string& message, const std::string& reason = {}) {
    err(message);
    if (!reason.empty()) {
        err("Reason: " + reason + ".\n");
    }
    return code;
}

// Data moves in pieces much smaller than a chunk: a piece that stays in the processor's cache
// between the read and its use copies several times faster than a 4 MiB one.
constexpr uint64_t kCopyPiece = 256 * 1024;

// Walks the entry in chunks of at most 4 MiB; `move` gets the entry-relative start and size of
// each chunk and answers whether it came whole.
template <typename Move>
bool forEachChunk(const DiscEntry& entry, Move&& move) {
    // An entry of 9 MiB gives chunks of 4, 4 and 1 MiB; an empty one gives none and counts as
    // whole.
    for (uint64_t done = 0; done < entry.size;) {
        const uint64_t chunk = std::min(entry.size - done, kCopyChunk);
        if (!move(done, chunk)) {
            return false;
        }
        done += chunk;
    }
    return true;
}

void reportProgress(CopyProgress& progress) {
    const uint32_t percent =
        progress.total == 0 ? 100u : static_cast<uint32_t>(progress.done * 100 / progress.total);
    // Small files seldom move the percentage, so repeats are dropped. `lastPercent` starts at a
    // value no percentage reaches, which lets a first 0 through.
    if (percent != progress.lastPercent) {
        progress.lastPercent = percent;
        out("PROGRESS " + std::to_string(percent) + "\n");
    }
}

// The game folder, whose folders are made one level at a time so that a link standing anywhere
// inside it is found before anything is written through it. Folders already made in this run
// are not looked at again.
class GameFolder {
public:
    explicit GameFolder(fs::path root) : root_(std::move(root)) {}

    const fs::path& root() const { return root_; }

    // Makes the folder a relative name gives and every folder above it. Returns 0 or the exit
    // code after its message.
    int makeFolder(std::string_view name) { return makeLevels(name, name.size(), true); }

    // Makes the folders above a file. A level that cannot be made is not reported (the file's
    // own creation then fails), unless a link stands there.
    int makeParents(std::string_view name) {
        const size_t last = name.rfind('/');
        return last == std::string_view::npos ? 0 : makeLevels(name, last, false);
    }

private:
    int makeLevels(std::string_view name, size_t last, bool reportFailures) {
        for (size_t end = name.find('/');; end = name.find('/', end + 1)) {
            const std::string level(name.substr(0, std::min(end, last)));
            if (!ready_.count(level)) {
                const fs::path path = root_ / pathFromUtf8(level);
                int errorNumber = 0;
                switch (makeRealFolder(path, errorNumber)) {
                case FolderOutcome::Ready:
                    ready_.insert(level);
                    break;
                case FolderOutcome::Link:
                    return failWith(1, "Could not create " + pathToUtf8(path) +
                                           ": a link stands there, and links inside the game folder are not "
                                           "followed\n");
                case FolderOutcome::Failed:
                    return reportFailures ? failWith(1, "Could not create " + pathToUtf8(path) + ": " +
                                                            systemErrorText(errorNumber) + "\n")
                                          : 0;
                }
            }
            if (end >= last) {
                return 0;
            }
        }
    }

    fs::path root_;
    std::unordered_set<std::string> ready_;
};

// The temporary file of a disc file: its name with ";part" and, when that is taken, a number
// appended. No name read from an image holds ";" (the version suffix is cut there), and a
// candidate that a folder source lists is passed over, so it is never the name of a disc file;
// the exclusive create passes over anything else that stands in the game folder (a temporary
// file an interrupted run left behind, a link).
constexpr int kTemporaryNameAttempts = 100;

std::string temporaryNameFor(const std::string& name, int attempt) {
    return name + ";part" + (attempt == 0 ? std::string() : std::to_string(attempt));
}

// Extracts one file through its temporary file. Returns 0 or the exit code after its message.
int extractFile(IsoImage* image, const DiscEntry& entry, GameFolder& game,
                const std::unordered_set<std::string_view>& discNames, CopyProgress& progress, CopyBuffer& buffer) {
    const fs::path target = game.root() / pathFromUtf8(entry.name);
    if (int code = game.makeParents(entry.name); code != 0) {
        return code;
    }
    fs::path part;
    DiscOutputFile output;
    for (int attempt = 0;; ++attempt) {
        const std::string partName = temporaryNameFor(entry.name, attempt);
        if (discNames.count(partName)) {
            continue;
        }
        part = game.root() / pathFromUtf8(partName);
        if (output.create(part)) {
            break;
        }
        if (!output.nameTaken() || attempt + 1 >= kTemporaryNameAttempts) {
            return failWith(1, "Could not write " + pathToUtf8(target) + "\n");
        }
    }
    if (!copyDiscEntry(image, entry, output, progress, buffer)) {
        err("Copying " + entry.name + " failed (disc image truncated or disk full?)\n");
        output.close();
        removeFile(part);
        return 1;
    }
    // The close is the last chance to hear of lost data; a file that did not close cleanly is
    // as broken as one whose write failed, so it never takes the target's place.
    if (!output.close()) {
        err("Could not write " + pathToUtf8(target) + ": " + systemErrorText(output.errorNumber()) + "\n");
        removeFile(part);
        return 1;
    }
    std::string renameError;
    if (!replaceFile(part, target, renameError)) {
        return failWith(1, "Could not write " + pathToUtf8(target) + ": " + renameError + "\n");
    }
    return 0;
}

// Which entries are written: of entries with one name (a second version of a file, names that
// differ only in what cleaning drops) the last in list order, alone, so that no name is written
// twice; and an entry only while every folder above it is, in the end, a folder: the files of a
// folder that a later file of its name replaces have nowhere to go.
std::vector<bool> entriesToWrite(const DiscListing& entries) {
    std::unordered_map<std::string_view, size_t> lastWithName;
    for (size_t i = 0; i < entries.size(); ++i) {
        lastWithName[entries[i].name] = i;
    }
    std::vector<bool> write(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::string_view name = entries[i].name;
        bool wins = lastWithName[name] == i;
        for (size_t slash = name.find('/'); wins && slash != std::string_view::npos;
             slash = name.find('/', slash + 1)) {
            const auto above = lastWithName.find(name.substr(0, slash));
            wins = above == lastWithName.end() || entries[above->second].isDirectory;
        }
        write[i] = wins;
    }
    return write;
}

} // namespace

CopyBuffer::CopyBuffer() {
    // A failed allocation gives null instead of an exception; `valid()` then turns it into a
    // failed hash or copy.
    auto* raw =
        static_cast<uint8_t*>(::operator new(kCopyChunk, std::align_val_t{kBufferAlignment}, std::nothrow));
    if (raw) {
        std::memset(raw, 0, kCopyChunk);
    }
    bytes.reset(raw);
}

// Memory from the aligned new has to go back through the delete with the same alignment, which the
// default deleter would not call.
void CopyBuffer::Release::operator()(uint8_t* p) const {
    ::operator delete(p, std::align_val_t{kBufferAlignment});
}

bool isSafeEntryName(std::string_view name) {
    if (name.empty() || name.front() == '/') {
        return false;
    }
    size_t start = 0;
    // The bound includes the end of the name, so that "A/" yields an empty last element and is
    // refused.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string_view::npos) {
            end = name.size();
        }
        const std::string_view element = name.substr(start, end - start);
        if (element.empty() || element == "." || element == "..") {
            return false;
        }
        start = end + 1;
    }
    return true;
}

bool hashDiscEntry(IsoImage* image, const DiscEntry& entry, Sha1& sha, CopyBuffer& buffer) {
    DiscInputFile file;
    if (!buffer.valid() || (!image && !file.open(entry.sourcePath))) {
        return false;
    }
    uint8_t* bytes = buffer.bytes.get();
    return forEachChunk(entry, [&](uint64_t start, uint64_t chunk) {
        for (uint64_t done = 0; done < chunk;) {
            const uint64_t piece = std::min(chunk - done, kCopyPiece);
            // An image is read at absolute offsets, a folder's file from start to end, so the
            // pieces have to be asked for in order; the hash needs that order too.
            const bool complete = image ? image->readIsoBytes(entry.offset + start + done, bytes, piece)
                                        : file.readNext(bytes, piece) == piece;
            if (!complete) {
                return false;
            }
            sha1Update(sha, bytes, piece);
            done += piece;
        }
        return true;
    });
}

bool copyDiscEntry(IsoImage* image, const DiscEntry& entry, DiscOutputFile& output, CopyProgress& progress,
                   CopyBuffer& buffer) {
    DiscInputFile file;
    if (!buffer.valid() || (!image && !file.open(entry.sourcePath))) {
        return false;
    }
    uint8_t* bytes = buffer.bytes.get();
    return forEachChunk(entry, [&](uint64_t start, uint64_t chunk) {
        // Only the first 256 KiB of the buffer serve as scratch space, while progress still
        // advances by whole chunks.
        const bool complete = image ? image->copyIsoBytes(entry.offset + start, output, chunk, bytes, kCopyPiece)
                                    : file.copyTo(output, nullptr, chunk, bytes, kCopyPiece);
        if (!complete) {
            return false;
        }
        progress.done += chunk;
        reportProgress(progress);
        return true;
    });
}

int setupMain(int argc, char** argv, std::string_view expectedDigest) {
    const bool checkOnly = argc == 3 && std::strcmp(argv[1], "--check") == 0;
    if (argc != 3) {
        return failWith(1, "usage: bkw_setup <disc.iso | disc folder> <game folder>\n"
                           "       bkw_setup --check <disc.iso | disc folder>\n");
    }
    const fs::path source = pathFromUtf8(checkOnly ? argv[2] : argv[1]);
    const fs::path destination = checkOnly ? fs::path() : pathFromUtf8(argv[2]);

    const bool folderMode = isRealDirectory(source);
    const std::string unreadableImage =
        "This is not a readable PS2 disc image (ISO 9660, 2048-byte sectors): " + pathToUtf8(source) + "\n";
    const std::string unreadableFolder = "Could not read the folder " + pathToUtf8(source) + "\n";
    IsoImage image;
    DiscListing folderEntries;
    if (folderMode) {
        std::error_code sameError;
        if (!checkOnly && fs::equivalent(source, destination, sameError) && !sameError) {
            return failWith(1, "The disc folder and the game folder are the same folder.\n");
        }
        std::string reason;
        if (!scanDiscFolder(source, folderEntries, &reason)) {
            return failWith(1, unreadableFolder, reason);
        }
    } else if (!image.openIsoImage(source)) {
        return failWith(2, unreadableImage, image.failureReason());
    }
    IsoImage* imageSource = folderMode ? nullptr : &image;
    const DiscListing& entries = folderMode ? folderEntries : image.entries();
    // The readers only hand out clean names; this is the last line of defence before names from
    // the disc are joined to the game folder.
    for (const DiscEntry& entry : entries) {
        if (!isSafeEntryName(entry.name)) {
            return failWith(folderMode ? 1 : 2, folderMode ? unreadableFolder : unreadableImage,
                            "the entry \"" + entry.name + "\" cannot be written inside the game folder");
        }
    }

    CopyProgress progress;
    for (const DiscEntry& entry : entries) {
        progress.total += entry.size;
    }

    const DiscEntry* executable = nullptr;
    for (const DiscEntry& entry : entries) {
        if (!entry.isDirectory && entry.name == kGameExecutable) {
            executable = &entry;
        }
    }
    if (!executable) {
        return failWith(3, std::string("This disc has no ") + kGameExecutable +
                               ". Brackwen needs The Ambrels 2 for PlayStation 2, PAL (Europe) release.\n");
    }

    CopyBuffer buffer;
    Sha1 sha;
    if (!hashDiscEntry(imageSource, *executable, sha, buffer)) {
        return failWith(1, std::string("Could not read ") + kGameExecutable + " from the disc.\n");
    }
    if (sha1FinalHex(sha) != expectedDigest) {
        return failWith(3, std::string(kGameExecutable) +
                               " on this disc is a different version than the one Brackwen supports.\n");
    }
    out(std::string("Disc OK: The Ambrels 2 (Europe, ") + kGameExecutable + ")\n");
    if (checkOnly) {
        return 0;
    }

    std::error_code createError;
    fs::create_directories(destination, createError);
    if (createError) {
        return failWith(1,
                        "Could not create " + pathToUtf8(destination) + ": " + errorCodeText(createError) + "\n");
    }
    // Inside the game folder nothing is followed: the player chose where it lies, but a link
    // inside it leads anywhere.
    GameFolder game(destination);
    std::unordered_set<std::string_view> discNames;  // which no temporary file may take
    for (const DiscEntry& entry : entries) {
        discNames.insert(entry.name);
    }
    const std::vector<bool> write = entriesToWrite(entries);
    for (size_t i = 0; i < entries.size(); ++i) {
        const DiscEntry& entry = entries[i];
        if (!write[i]) {
            continue;
        }
        const int code = entry.isDirectory ? game.makeFolder(entry.name)
                                           : extractFile(imageSource, entry, game, discNames, progress, buffer);
        if (code != 0) {
            return code;
        }
    }
    // Unreported, like any failure here: a player may well have linked the cards elsewhere.
    for (const char* card : {"mc0", "mc1"}) {
        int ignored = 0;
        makeRealFolder(destination / card, ignored);
    }
    out("PROGRESS 100\n");
    out("Game files ready in " + pathToUtf8(destination) + "\n");
    return 0;
}

int setupMain(std::vector<std::string> arguments, std::string_view expectedDigest) {
    std::vector<char*> pointers;
    // `arguments` is held by value, so the pointers into its strings last for the whole call; the
    // closing null matches what main receives.
    for (std::string& argument : arguments) {
        pointers.push_back(argument.data());
    }
    pointers.push_back(nullptr);
    return setupMain(static_cast<int>(arguments.size()), pointers.data(), expectedDigest);
}

} // namespace bkw
