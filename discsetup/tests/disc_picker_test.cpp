// bkw_discpick run whole, as a player starts it: copied into a folder whose name is full of
// quotes, blanks and shell syntax, with bkw_setup beside it, and stand-ins for the file dialog
// (zenity) and the terminal on its PATH that note what they were given.

#include "disc_test_support.h"

#include <gtest/gtest.h>

namespace {

using namespace disctest;

// Names a shell would read as code if a path ever passed through one.
const std::string kHostile = "it's \"quoted\" $(touch pwned) `touch pwned` ; & |";

// The stand-ins use shell built-ins only, so that they work on a PATH holding nothing else.
const std::string kFakeZenity = R"(#!/bin/sh
case "$1" in
  --file-selection)
    [ -n "$FAKE_CHOICE" ] || exit 1
    printf '%s\n' "$FAKE_CHOICE" ;;
  *)
    for a in "$@"; do case "$a" in --text=*) printf '%s %s\n' "$1" "${a#--text=}" >> "$FAKE_MESSAGES" ;; esac; done ;;
esac
)";
// Each argument is noted with a line "--" after it, then everything up to and including "-e" is
// dropped and the rest is run as the command. Its input is /dev/null, so a prompt that waits for
// Enter gets end of file instead of hanging the test. The command comes last, so its exit code
// becomes the terminal's own.
const std::string kFakeTerminal = R"(#!/bin/sh
for a in "$@"; do printf '%s\n--\n' "$a" >> "$FAKE_TERMINAL"; done
while [ "$#" -gt 0 ] && [ "$1" != "-e" ]; do shift; done
shift
"$@" < /dev/null > "$FAKE_TERMINAL.screen" 2>&1
)";

struct Picker {
    ScratchFolder scratch;
    fs::path folder = scratch.path() / ("Brackwen " + kHostile);
    fs::path bin = scratch / "bin";
    fs::path messages = scratch / "messages.txt";
    fs::path terminal = scratch / "terminal.txt";

    Picker() {
        fs::create_directories(folder);
        fs::copy_file(BKW_DISCPICK, folder / "bkw_discpick");
        writeScript(bin / "zenity", kFakeZenity);
        writeScript(bin / "x-terminal-emulator", kFakeTerminal);
    }
    static void writeScript(const fs::path& path, const std::string& text) {
        writeFile(path, text);
        // The execute bit is what lets the picker start these scripts as programs.
        fs::permissions(path, fs::perms::owner_all);
    }
    // bkw_setup beside the picker, checking discs against `digest`.
    void installSetup(const std::string& digest) const {
        // The tool takes the digest as its first argument, so a call "bkw_setup IMAGE FOLDER"
        // becomes "tool DIGEST IMAGE FOLDER". The quoted "$@" keeps each hostile path in one
        // piece, and exec hands the tool's exit code straight back.
        writeScript(folder / "bkw_setup", "#!/bin/sh\nexec '" + std::string(BKW_SETUP_WITH_DIGEST) + "' " + digest + " \"$@\"\n");
    }
    RunResult start(const std::string& choice, bool withTerminal = true) const {
        if (!withTerminal) {
            fs::remove(bin / "x-terminal-emulator");
        }
        // env -i drops the test's own environment, and PATH names only the scratch bin, so a real
        // zenity or terminal on the machine cannot be picked up.
        return run({"env", "-i", "PATH=" + bin.string(), "DISPLAY=:99", "FAKE_CHOICE=" + choice,
                    "FAKE_MESSAGES=" + messages.string(), "FAKE_TERMINAL=" + terminal.string(),
                    (folder / "bkw_discpick").string()});
    }
    std::vector<std::string> terminalArguments() const {
        std::vector<std::string> arguments;
        std::string text = readFile(terminal);
        for (size_t at = 0, end; (end = text.find("\n--\n", at)) != std::string::npos; at = end + 4) {
            arguments.push_back(text.substr(at, end - at));
        }
        return arguments;
    }
    bool anythingRanAsShellCode() const {
        for (const auto& item : fs::recursive_directory_iterator(scratch.path())) {
            // The whole file name is compared, since the picker's folder has "pwned" inside its
            // own name.
            if (item.path().filename() == "pwned") {
                return true;
            }
        }
        // "touch pwned" would create the file in the working directory of the shell that ran it,
        // which the picker inherits from the test.
        return fs::exists("pwned");
    }
};

// An image the way the player has one: the executable, and a file of its own in a folder.
fs::path makeDisc(const ScratchFolder& scratch, const std::string& name) {
    writeFile(scratch / "disc/SLES_912.07", randomBytes(100000, 7));
    writeFile(scratch / "disc/DATA/MOVIE.PSS", randomBytes(30000, 8));
    const fs::path image = scratch.path() / name;
    makeImage(image, scratch / "disc");
    return image;
}

TEST(DiscPicker, AnAcceptedImageIsExtractedBesideThePickerAndReported) {
    Picker picker;
    const fs::path image = makeDisc(picker.scratch, "my disc " + kHostile + ".ISO");
    // The digest is taken from the very executable on the image, so bkw_setup accepts it.
    picker.installSetup(sha1sumOf(picker.scratch / "disc/SLES_912.07"));

    const RunResult result = picker.start(image.string());
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(readFile(picker.messages), "--info The game files are ready. Start Brackwen from its launcher.\n");
    EXPECT_EQ(readFile(picker.folder / "extracted/SLES_912.07"), readFile(picker.scratch / "disc/SLES_912.07"));
    EXPECT_EQ(readFile(picker.folder / "extracted/DATA/MOVIE.PSS"), readFile(picker.scratch / "disc/DATA/MOVIE.PSS"));

    // The paths reach bkw_setup as arguments of their own, behind a script that names none of them.
    const std::vector<std::string> arguments = picker.terminalArguments();
    // Guards the fixed indices below; with 11 or more arguments the last three also stand clear of
    // the script at index 5.
    ASSERT_GE(arguments.size(), 11u);
    EXPECT_EQ(arguments[2], "-e");
    EXPECT_EQ(arguments[3], "/bin/sh");
    EXPECT_EQ(arguments[4], "-c");
    EXPECT_EQ(arguments[5].find(picker.folder.string()), std::string::npos);
    EXPECT_EQ(std::vector<std::string>(arguments.end() - 3, arguments.end()),
              (std::vector<std::string>{(picker.folder / "bkw_setup").string(), image.string(),
                                        (picker.folder / "extracted").string()}));
    EXPECT_NE(readFile(picker.terminal.string() + ".screen").find("PROGRESS "), std::string::npos);
    EXPECT_FALSE(picker.anythingRanAsShellCode());
}

TEST(DiscPicker, ARefusedImageKeepsItsWindowOpenAndPassesTheCodeOn) {
    Picker picker;
    const fs::path image = makeDisc(picker.scratch, "other.iso");
    const std::string otherDigest(40, 'a');
    picker.installSetup(otherDigest);
    // The tool is run directly first, into a folder of its own, to learn its code for this
    // refusal, so the test need not hold the number. A zero here would make the comparison below
    // meaningless.
    const int toolsOwnCode = runSetup(otherDigest, {image.string(), (picker.scratch / "direct").string()}).exitCode;
    ASSERT_NE(toolsOwnCode, 0);

    const RunResult result = picker.start(image.string());
    EXPECT_EQ(result.exitCode, toolsOwnCode);
    EXPECT_FALSE(fs::exists(picker.messages)) << readFile(picker.messages);
    const std::string screen = readFile(picker.terminal.string() + ".screen");
    EXPECT_NE(screen.find("different version"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Press Enter to close this window."), std::string::npos) << screen;
}

TEST(DiscPicker, ACancelledDialogStartsNothing) {
    Picker picker;
    picker.installSetup(std::string(40, 'a'));
    EXPECT_EQ(picker.start("").exitCode, 1);
    EXPECT_FALSE(fs::exists(picker.terminal));
    EXPECT_FALSE(fs::exists(picker.messages));
}

TEST(DiscPicker, AMissingSetupToolIsTheWindowsToReport) {
    Picker picker;
    // The image need not exist, because no bkw_setup is installed to read it.
    const RunResult result = picker.start((picker.scratch / "any.iso").string());
    EXPECT_EQ(result.exitCode, 127); // the shell's "not found", shown in the window
    EXPECT_FALSE(fs::exists(picker.messages));
    EXPECT_NE(readFile(picker.terminal.string() + ".screen").find("Press Enter"), std::string::npos);
}

TEST(DiscPicker, WithoutATerminalTheToolRunsInThePickersOwnOutput) {
    Picker picker;
    const fs::path image = makeDisc(picker.scratch, "plain.iso");
    picker.installSetup(sha1sumOf(picker.scratch / "disc/SLES_912.07"));
    const RunResult result = picker.start(image.string(), false);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("PROGRESS "), std::string::npos) << result.out;
    EXPECT_TRUE(fs::exists(picker.folder / "extracted/SLES_912.07"));
    EXPECT_EQ(readFile(picker.messages), "--info The game files are ready. Start Brackwen from its launcher.\n");

    fs::remove(picker.folder / "bkw_setup");
    fs::remove(picker.messages);
    // With neither terminal nor tool the picker exits with 1 and warns through the dialog, unlike
    // the 127 that the window reports above.
    EXPECT_EQ(picker.start(image.string(), false).exitCode, 1);
    EXPECT_EQ(readFile(picker.messages), "--warning Cannot start " + (picker.folder / "bkw_setup").string() + "\n");
}

} // namespace
