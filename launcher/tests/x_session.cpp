/*
 * Runs the launcher on a virtual X screen and watches it through child processes: Xvfb is the
 * screen, and tools such as xdotool, xwininfo, import, convert and tesseract act on it and read
 * it. The constructor learns the display number, which run() hands to the tools; starting the
 * launcher then finds the window id that the geometry, property and closing calls need. Pictures
 * pass between the steps as files, with side files named after the screenshot they come from.
 * Waiting for the launcher to draw is polling: awaitScreen() takes a screenshot, asks a predicate
 * about it and tries again until its time is up.
 */
#include "x_session.h"

#include "environment.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

namespace bkw::test {

namespace {

const std::filesystem::path testFolder = BKW_TEST_BINARY_DIR;

void sleepSeconds(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }

// Reads until read() returns zero or less, so it blocks for as long as the child keeps its end of
// the pipe open.
std::string readAll(PipeReader reader)
{
    std::string text;
    char buffer[4096];
    for (std::ptrdiff_t n; (n = reader.read(buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    return text;
}

// The first whole number after `label`, or -1 when there is none: "Width: 1280" with the label
// "Width:" gives 1280. The label becomes part of a regular expression unescaped, so it must hold
// no special characters.
int intAfter(const std::string& text, const std::string& label)
{
    const std::regex pattern(label + R"(\s*(-?\d+))");
    std::smatch m;
    return std::regex_search(text, m, pattern) ? std::stoi(m[1]) : -1;
}

// Taken out of the inherited environment so that the desktop the tests run on has no say in the
// layout; a test puts back what it wants through `extra`, such as "SteamDeck=1".
const char* const layoutVariables[] = {"BRACKWEN_LAUNCHER_UI", "GAMESCOPE_WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP",
    "SteamDeck", "SteamTenfoot", "DISPLAY", "XAUTHORITY"};

} // namespace

// Deletes what an earlier run left under this name, so two tests that share a name would wipe each
// other's files.
std::filesystem::path freshFolder(const std::string& name)
{
    const std::filesystem::path folder = testFolder / "fixtures" / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

void writeText(const std::filesystem::path& path, const std::string& text, bool executable)
{
    std::filesystem::create_directories(path.parent_path());
    // Binary mode keeps line ends as given. The unnamed stream closes at the end of this
    // statement, so the file is complete before its permissions change.
    std::ofstream(path, std::ios::binary) << text;
    if (executable)
        std::filesystem::permissions(path, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                               std::filesystem::perms::others_read);
}

// A file that can't be opened reads as an empty string, which lets a test poll for contents that
// are still to be written. Line ends come back unchanged, "\r\n" included.
std::string readText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Failure doesn't throw: display_ stays empty, and ready() tells the caller.
XSession::XSession(int width, int height, int dpi)
{
    ProcessStart start;
    start.program = findProgramOnPath("Xvfb");
    // With -displayfd Xvfb picks a free display number itself and writes it to its standard output
    // once it takes connections, so sessions side by side don't collide. -noreset keeps the
    // server's state, the xrdb resources included, when the last client leaves; each tool run here
    // is such a short-lived client.
    start.arguments = {"-displayfd", "1", "-noreset", "-nolisten", "tcp", "-screen", "0",
        std::to_string(width) + "x" + std::to_string(height) + "x24"};
    start.output = ChildOutput::Pipe;
    start.discardErrors = true;
    std::string error;
    server_ = startProcess(start, error);
    if (!server_)
        return;
    PipeReader reader = server_->takeOutput();
    std::string number;
    char c;
    // Read byte by byte up to the line's end: the server keeps running, so waiting for the end of
    // its output would hang. This is also the wait for the server to be up.
    while (reader.read(&c, 1) == 1 && c != '\n')
        number += c;
    if (number.empty())
        return;
    display_ = ":" + number;
    if (dpi != 0) {
        // The display number keeps the files of parallel sessions apart: ":99" gives
        // "xresources99".
        const std::filesystem::path resources = testFolder / ("xresources" + display_.substr(1));
        std::ofstream(resources) << "Xft.dpi: " << dpi << "\n";
        run("xrdb", {"-nocpp", "-merge", resources.string()});
    }
}

XSession::~XSession()
{
    // The launcher is a client of the server, so it goes first. The test below is on server_, not
    // ready(), so a server that never reported its number is ended too.
    stopLauncher();
    if (server_) {
        run("kill", {std::to_string(server_->id())});
        server_->wait();
    }
}

// Blocks until the tool has ended. One that can't be started gives exit code -1 with the error
// message as its output; a started tool's own error stream is dropped.
CommandResult XSession::run(const std::string& tool, const std::vector<std::string>& arguments) const
{
    ProcessStart start;
    start.program = findProgramOnPath(tool);
    start.arguments = arguments;
    EnvironmentList environment = currentEnvironment();
    setEnvironmentEntry(environment, "DISPLAY", display_);
    setEnvironmentEntry(environment, "OMP_THREAD_LIMIT", "1"); // tesseract's threads only contend here
    start.environment = environment;
    start.output = ChildOutput::Pipe;
    start.discardErrors = true;
    std::string error;
    std::unique_ptr<Process> process = startProcess(start, error);
    if (!process)
        return {-1, error};
    CommandResult result;
    // The output is drained before the wait: a tool that fills the pipe would otherwise block on
    // writing and never end.
    result.output = readAll(process->takeOutput());
    result.exitCode = process->wait();
    return result;
}

bool XSession::startLauncher(const std::filesystem::path& folder, const std::vector<std::string>& extra)
{
    return startLauncherProgram(BKW_LAUNCHER_PROGRAM, folder, extra);
}

// The launcher runs as a copy inside `folder`, which is also its working folder. The folder must
// exist already, as copy_file throws otherwise.
bool XSession::startLauncherProgram(const std::filesystem::path& launcherProgram, const std::filesystem::path& folder,
    const std::vector<std::string>& extra)
{
    const std::filesystem::path program = folder / "BrackwenLauncher";
    std::filesystem::copy_file(launcherProgram, program, std::filesystem::copy_options::overwrite_existing);
    ProcessStart start;
    start.program = program;
    start.workingFolder = folder;
    EnvironmentList environment = currentEnvironment();
    for (const char* name : layoutVariables)
        removeEnvironmentEntry(environment, name);
    // Has to follow the removal, since DISPLAY is one of the removed names. The entries of `extra`
    // come last.
    setEnvironmentEntry(environment, "DISPLAY", display_);
    setEnvironmentEntry(environment, "LP_NUM_THREADS", "2"); // Mesa's renderer, on a shared machine
    for (const std::string& entry : extra) {
        // Only the first '=' divides, so "A=b=c" sets A to "b=c". Each entry must hold one.
        const auto equals = entry.find('=');
        setEnvironmentEntry(environment, entry.substr(0, equals), entry.substr(equals + 1));
    }
    start.environment = environment;
    // The launcher runs on while the test works, so its output goes to a file, which needs no
    // reader as a pipe would.
    start.output = ChildOutput::File;
    start.outputFile = folder / "launcher_output.txt";
    std::string error;
    launcher_ = startProcess(start, error);
    if (!launcher_)
        return false;
    // A busy machine takes its time to start the launcher, to show its window and to draw it at
    // its final size; each is awaited, for three minutes at most.
    const auto shownBy = std::chrono::steady_clock::now() + std::chrono::seconds(180);
    for (;;) {
        // xdotool takes the name as a regular expression; the anchors leave out windows whose
        // titles merely contain these words.
        const CommandResult found = run("xdotool", {"search", "--onlyvisible", "--name", "^Brackwen Launcher$"});
        if (found.exitCode == 0 && !found.output.empty()) {
            windowId_ = found.output.substr(0, found.output.find('\n'));
            break;
        }
        int exitCode = 0;
        // A launcher that has already ended fails the start at once instead of using up the three
        // minutes.
        if (!launcher_->isRunning(exitCode) || std::chrono::steady_clock::now() >= shownBy)
            return false;
        sleepSeconds(0.1);
    }
    // There is no window manager to give it the focus a player's desktop would.
    run("xdotool", {"windowfocus", "--sync", windowId_});
    // This wait has 180 seconds of its own, counted from here and not from the launcher's start.
    return awaitScreen(folder.filename().string() + "_started", [&](const std::filesystem::path& png) {
        return drawnWhole(png);
    }, 180.0);
}

// Ends the launcher with the signal `kill` sends by default rather than through its window as
// closeLauncher() does. Without a launcher it does nothing, so the destructor can call it after
// either.
void XSession::stopLauncher()
{
    if (!launcher_)
        return;
    int exitCode = 0;
    if (launcher_->isRunning(exitCode))
        run("kill", {std::to_string(launcher_->id())});
    launcher_->wait();
    launcher_.reset();
}

bool XSession::closeLauncher(double seconds)
{
    if (!launcher_)
        return true;
    run(BKW_X_CLOSE_PROGRAM, {windowId_});
    // Ten checks a second: the default 60 seconds make 600 rounds. When they run out launcher_
    // stays set, so stopLauncher() can still end the process.
    for (int waited = 0; waited < seconds * 10; ++waited) {
        int exitCode = 0;
        if (!launcher_->isRunning(exitCode)) {
            launcher_->wait();
            launcher_.reset();
            return true;
        }
        sleepSeconds(0.1);
    }
    return false;
}

// Fields that xwininfo doesn't report, as for a window that is gone, are -1; drawnWhole() checks
// the width for this.
XSession::Geometry XSession::launcherGeometry() const
{
    const std::string info = run("xwininfo", {"-id", windowId_}).output;
    return {intAfter(info, "Absolute upper-left X:"), intAfter(info, "Absolute upper-left Y:"), intAfter(info, "Width:"),
        intAfter(info, "Height:")};
}

std::string XSession::launcherProperties() const { return run("xprop", {"-id", windowId_}).output; }

bool XSession::launcherMapped() const
{
    return run("xwininfo", {"-id", windowId_}).output.find("Map State: IsViewable") != std::string::npos;
}

std::filesystem::path XSession::screenshotPath(const std::string& name) const
{
    return testFolder / "screens" / (name + ".png");
}

// Takes the root window, so a position in the picture is the screen position click() expects. A
// second screenshot of the same name replaces the first.
std::filesystem::path XSession::screenshot(const std::string& name) const
{
    std::filesystem::create_directories(testFolder / "screens");
    const std::filesystem::path png = screenshotPath(name);
    run("import", {"-window", "root", png.string()});
    return png;
}

// The area {10, 20, 300, 50} is cut out as "300x50+10+20" and, being less than 200 high, doubled
// in size.
std::string XSession::readText(const std::filesystem::path& png, Geometry area) const
{
    const std::filesystem::path crop = png.parent_path() / (png.stem().string() + "_text.png");
    // Light text on a dark ground reads best inverted, and small text enlarged.
    run("convert", {png.string(), "-crop",
                       std::to_string(area.width) + "x" + std::to_string(area.height) + "+" + std::to_string(area.x) +
                           "+" + std::to_string(area.y),
                       "+repage", "-negate", "-resize", area.height < 200 ? "200%" : "100%", crop.string()});
    // Mode 6 reads the crop as one even block of text, where findWord() uses mode 11 for words
    // scattered over a window.
    return run("tesseract", {crop.string(), "stdout", "--psm", "6"}).output;
}

// Leaves no picture behind, unlike screenshot(); the display number in the file's name keeps
// sessions apart.
XSession::Screen XSession::capture() const
{
    const std::filesystem::path png = testFolder / ("screen" + display_.substr(1) + ".png");
    run("import", {"-window", "root", png.string()});
    Screen screen = readScreen(png);
    std::filesystem::remove(png);
    return screen;
}

// Goes through a binary PPM, a short text header followed by plain RGB bytes, so no image library
// is needed. Whatever fails on the way gives a screen of 0 x 0.
XSession::Screen XSession::readScreen(const std::filesystem::path& png) const
{
    const std::filesystem::path ppm = png.parent_path() / (png.stem().string() + "_pixels.ppm");
    run("convert", {png.string(), "-depth", "8", ppm.string()});
    Screen screen;
    std::ifstream file(ppm, std::ios::binary);
    std::string magic;
    int maximum = 0;
    file >> magic >> screen.width >> screen.height >> maximum;
    // Exactly one whitespace byte parts the header from the pixels; left unread, it would shift
    // every colour by one byte.
    file.get();
    screen.rgb.resize(static_cast<std::size_t>(screen.width) * screen.height * 3);
    file.read(reinterpret_cast<char*>(screen.rgb.data()), static_cast<std::streamsize>(screen.rgb.size()));
    // A file with too few pixel bytes fails the read and is caught here as well.
    if (!file || magic != "P6" || maximum != 255)
        screen = {};
    file.close();
    std::filesystem::remove(ppm);
    return screen;
}

XSession::Span XSession::selectedTabColumns() const { return tabColumns(capture()); }

XSession::Span XSession::selectedTabColumns(const std::filesystem::path& png) const
{
    return tabColumns(readScreen(png));
}

XSession::Span XSession::tabColumns(const Screen& screen)
{
    // The selected tab's fill (0.20, 0.38, 0.22); the line under the tab bar has it too, but one
    // pixel high, so a column counts only when it holds many such pixels.
    std::vector<int> count(static_cast<std::size_t>(screen.width));
    for (int y = 0; y < screen.height; ++y)
        for (int x = 0; x < screen.width; ++x) {
            const unsigned char* p = screen.pixel(x, y);
            // The fill in bytes: 0.20 * 255 = 51, 0.38 * 255 = 96.9 and 0.22 * 255 = 56.1, with 2
            // either way for rounding.
            if (std::abs(p[0] - 51) <= 2 && std::abs(p[1] - 97) <= 2 && std::abs(p[2] - 56) <= 2)
                ++count[static_cast<std::size_t>(x)];
        }
    Span span;
    // Spans from the first such column to the last, so columns between them that the tab's label
    // covers don't split it. With none, both ends stay -1.
    for (int x = 0; x < screen.width; ++x)
        if (count[static_cast<std::size_t>(x)] >= 8) {
            if (span.first < 0)
                span.first = x;
            span.last = x;
        }
    return span;
}

bool XSession::drawnWhole(const std::filesystem::path& png) const
{
    // Asked after the screenshot was taken: if the window has grown since, the corner is looked
    // for at the new size and the old picture fails, which leads to another try.
    const Geometry g = launcherGeometry();
    const Screen screen = readScreen(png);
    if (g.width <= 0 || tabColumns(screen).first < 0)
        return false;
    // The window's last corner pixel is drawn (the screen around it is black) once the
    // drawing has caught up with the window's final size.
    const int x = g.x + g.width - 2, y = g.y + g.height - 2;
    // A window reaching past the screen has no such pixel in the picture.
    if (x >= screen.width || y >= screen.height)
        return false;
    const unsigned char* p = screen.pixel(x, y);
    return p[0] + p[1] + p[2] > 0;
}

// The keys are xdotool key names and go to whichever window has the focus, which the launcher was
// given at its start.
void XSession::pressKeys(const std::vector<std::string>& keys, bool quick) const
{
    for (std::size_t k = 0; k < keys.size(); ++k) {
        if (k > 0)
            sleepSeconds(0.6); // the pace of a typing hand, not a wait for the launcher
        if (quick) {
            run("xdotool", {"key", "--delay", "0", keys[k]});
        } else {
            run("xdotool", {"keydown", keys[k]});
            sleepSeconds(0.2);
            run("xdotool", {"keyup", keys[k]});
        }
    }
}

void XSession::click(int x, int y) const
{
    run("xdotool", {"mousemove", std::to_string(x), std::to_string(y)});
    // Gives the launcher time to draw with the pointer in its new place before the button goes
    // down.
    sleepSeconds(0.2);
    run("xdotool", {"mousedown", "1"});
    sleepSeconds(0.2);
    run("xdotool", {"mouseup", "1"});
}

void XSession::clickInOneFrame(int x, int y) const
{
    // One xdotool call carries all three events, so no process start comes between them.
    run("xdotool", {"mousemove", std::to_string(x), std::to_string(y), "mousedown", "1", "mouseup", "1"});
}

std::vector<XSession::Geometry> XSession::awaitWord(const std::string& name, const std::string& word,
                                                   double seconds) const
{
    std::vector<Geometry> boxes;
    // The result can be ignored: `boxes` is filled anew for each screenshot, so it is empty
    // exactly when the time ran out.
    awaitScreen(name, [&](const std::filesystem::path& png) {
        boxes = findWord(png, word);
        return !boxes.empty();
    }, seconds);
    return boxes;
}

// The clock is looked at only after a screenshot has been judged, so there is at least one try
// even with `seconds` at 0, and a slow predicate can overrun the limit.
bool XSession::awaitScreen(const std::string& name, const std::function<bool(const std::filesystem::path&)>& shows,
    double seconds) const
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        if (shows(screenshot(name)))
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        sleepSeconds(0.5);
    }
}

// Matches whole words, case included: "On" doesn't find "Only". The window's place is asked for
// now, so it must not have moved or changed size since the screenshot.
std::vector<XSession::Geometry> XSession::findWord(const std::filesystem::path& png, const std::string& word) const
{
    // Tesseract reads the window's small light text only cut out, inverted and enlarged.
    const Geometry window = launcherGeometry();
    const std::filesystem::path cut = png.parent_path() / (png.stem().string() + "_words.png");
    run("convert", {png.string(), "-crop",
                       std::to_string(window.width) + "x" + std::to_string(window.height) + "+" +
                           std::to_string(window.x) + "+" + std::to_string(window.y),
                       "+repage", "-negate", "-resize", "200%", cut.string()});
    // Columns of tesseract's tsv: level page block paragraph line word left top width height conf text.
    const std::string table = run("tesseract", {cut.string(), "stdout", "--psm", "11", "tsv"}).output;
    std::vector<Geometry> found;
    std::istringstream lines(table);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string column[12];
        int count = 0;
        while (count < 12 && std::getline(fields, column[count], '\t'))
            ++count;
        // Rows for pages, blocks and lines end in an empty text field, which getline doesn't
        // deliver, so they stop at 11 columns. A word's box is halved to undo the enlargement and
        // moved by the window's corner: left 300 in a window at x = 100 becomes 250.
        if (count == 12 && column[11] == word)
            found.push_back({window.x + std::stoi(column[6]) / 2, window.y + std::stoi(column[7]) / 2,
                std::stoi(column[8]) / 2, std::stoi(column[9]) / 2});
    }
    // Callers take the first box as the top-most one; the order of words at the same height is not
    // fixed.
    std::sort(found.begin(), found.end(), [](const Geometry& a, const Geometry& b) { return a.y < b.y; });
    return found;
}

} // namespace bkw::test
