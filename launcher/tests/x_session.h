#pragma once

// A virtual X screen of a given size for window tests, with the launcher started on it from a
// folder of its own, and the X tools that look at the result.

#include "process.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace bkw::test {

struct CommandResult {
    int exitCode = -1;
    std::string output;
};

class XSession {
public:
    // Starts Xvfb with one screen of width x height; `dpi` other than 0 goes into Xft.dpi.
    XSession(int width, int height, int dpi = 0);
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    bool ready() const { return !display_.empty(); }
    const std::string& display() const { return display_; }

    // Runs an X tool (found on PATH) on this screen and collects its output.
    CommandResult run(const std::string& tool, const std::vector<std::string>& arguments) const;

    // Starts the launcher copied into `folder` with the layout variables removed and `extra`
    // ("NAME=value") added; waits until its window is shown and drawn whole at its final size.
    // False when that does not happen within three minutes; the screenshot judged last is kept as
    // "<folder name>_started".
    bool startLauncher(const std::filesystem::path& folder, const std::vector<std::string>& extra = {});
    // The same with another build of the launcher.
    bool startLauncherProgram(const std::filesystem::path& launcherProgram, const std::filesystem::path& folder,
        const std::vector<std::string>& extra = {});
    void stopLauncher();
    // Closes the launcher's window as a window manager's close button does and waits until the
    // launcher has ended; false when it is still running after `seconds`.
    bool closeLauncher(double seconds = 60.0);

    // The window's geometry as xwininfo reports it.
    struct Geometry {
        int x = -1, y = -1, width = -1, height = -1;
    };
    Geometry launcherGeometry() const;
    std::string launcherProperties() const; // xprop
    // Whether the launcher's window is mapped now, as xwininfo's "Map State" says.
    bool launcherMapped() const;
    // Saves the whole screen as a PNG under the test folder's "screens" and returns its path.
    std::filesystem::path screenshot(const std::string& name) const;
    // Where the screenshot of that name is kept.
    std::filesystem::path screenshotPath(const std::string& name) const;
    // The text tesseract reads in a part of a screenshot.
    std::string readText(const std::filesystem::path& png, Geometry area) const;
    // The screen's pixels, 8-bit RGB.
    struct Screen {
        int width = 0, height = 0;
        std::vector<unsigned char> rgb;
        const unsigned char* pixel(int x, int y) const { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
    };
    Screen capture() const;
    // Columns whose pixels show the selected tab's colour: the selected tab.
    struct Span {
        int first = -1, last = -1;
    };
    Span selectedTabColumns() const;
    Span selectedTabColumns(const std::filesystem::path& png) const;
    // Sends keys with xdotool to the launcher's window at a typing pace: `quick` presses and
    // releases each within one frame, otherwise each is held for 0.2 s. What they do shows some
    // frames later: callers wait for it.
    void pressKeys(const std::vector<std::string>& keys, bool quick) const;
    // A left click at a screen position: the pointer moved there, and 0.2 s later the button
    // pressed and held for 0.2 s. What it does shows some frames later: callers wait for it.
    void click(int x, int y) const;
    // The move to a screen position, the press and the release sent at once, as a quick hand
    // does on a launcher whose frames come slowly: all three arrive within one frame.
    void clickInOneFrame(int x, int y) const;
    // Where tesseract reads `word` in a screenshot, top to bottom; each a word's box.
    std::vector<Geometry> findWord(const std::filesystem::path& png, const std::string& word) const;
    // Screenshots under `name` until tesseract reads `word` in one or `seconds` have passed: a
    // busy machine may draw a click's effect some frames late. The boxes read in the last one.
    std::vector<Geometry> awaitWord(const std::string& name, const std::string& word, double seconds = 120.0) const;
    // Screenshots under `name` until `shows` holds for one or `seconds` have passed; whether it
    // held. The last one stays, the one judged.
    bool awaitScreen(const std::string& name, const std::function<bool(const std::filesystem::path&)>& shows,
        double seconds = 120.0) const;

private:
    // The tab bar shows in the screenshot, and the window is drawn out to its bottom right corner.
    bool drawnWhole(const std::filesystem::path& png) const;
    Screen readScreen(const std::filesystem::path& png) const;
    static Span tabColumns(const Screen& screen);

    std::string display_;
    std::unique_ptr<Process> server_;
    std::unique_ptr<Process> launcher_;
    std::string windowId_;
};

std::filesystem::path freshFolder(const std::string& name);

// Files the tests lay out for the launcher, and read back from it.
void writeText(const std::filesystem::path& path, const std::string& text, bool executable = false);
std::string readText(const std::filesystem::path& path);

// Polls until `done` holds, at most `seconds`; whether it came.
template <typename Done> bool waitFor(Done done, double seconds = 120.0)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

} // namespace bkw::test
