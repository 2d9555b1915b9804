#pragma once

// The player's settings, as "launcher.ini" holds them. The enumerations are stored in the file by
// name and in memory as small integers, the first name being 0.

#include <string>

namespace bkw {

enum class Renderer : int { Auto = 0, Gpu = 1, Cpu = 2 };
enum class AspectMode : int { FourByThree = 0, SixteenByNine = 1, Stretch = 2, Native = 3 };
enum class ScaleFilter : int { Sharp = 0, Linear = 1, Nearest = 2 };
enum class InterlaceMode : int { Sharp = 0, Tv = 1 };
enum class ButtonGlyphs : int { Auto = 0, Keyboard = 1, Xbox = 2, PlayStation = 3 };
enum class NetMode : int { Off = 0, Host = 1, Join = 2 };

struct LauncherSettings {
    std::string elf; // path of the game executable as code-page text (path_text.h)
    Renderer renderer = Renderer::Auto;
    int scale = 3; // 0..4, 0 is automatic
    bool fullscreen = false;
    bool windowFit = true;
    int windowWidth = 1280;
    int windowHeight = 960;
    AspectMode aspect = AspectMode::FourByThree;
    ScaleFilter filter = ScaleFilter::Sharp;
    bool vsync = true;
    bool framegen = true;
    InterlaceMode interlace = InterlaceMode::Sharp;
    bool hdTextures = true;
    bool branding = true;
    ButtonGlyphs glyphs = ButtonGlyphs::Auto;
    bool audio = true;
    int volume = 50; // 0..100
    bool rumble = true;
    bool steamInput = false;
    bool mods = true;
    bool fps60 = false;
    bool showConsole = false;
    NetMode netMode = NetMode::Off;
    std::string netName;
    std::string netCode;
    int netDelay = 3; // 1..10
    bool deckScale = false; // the Steam Deck first-run adjustment has been made

    bool operator==(const LauncherSettings&) const = default;
};

} // namespace bkw
