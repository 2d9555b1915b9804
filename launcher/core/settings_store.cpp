/*
 * Converts the player's settings to and from the key and value lines of the settings file. Reading
 * starts from default settings and lets each key that is present override its own field, so an
 * empty or partial file still gives a full set. Writing puts out every key the reader knows, under
 * the same spelling. A new setting therefore needs a read in settingsFromIni and a line in
 * settingsFileText, or it is lost between two runs.
 */
#include "settings_store.h"

#include "launcher_app.h"
#include "launcher_utilities.h"
#include "setting_names.h"
#include "text_numbers.h"
#include "whole_file.h"
#include "path_text.h"

#include <algorithm>

namespace bkw {

namespace {

constexpr int kMinimumWindowWidth = 320;
constexpr int kMinimumWindowHeight = 224;

// A missing key keeps what the setting already holds, but a key with an unknown name overwrites it
// with the enumeration's value 0, which need not be the default.
template <typename Enum>
void readName(const IniMap& map, std::string_view key, Enum& setting) {
    if (std::optional<std::string> value = findIniValue(map, key)) {
        setting = settingFromName<Enum>(*value);
    }
}

void readBool(const IniMap& map, std::string_view key, bool& setting) {
    if (std::optional<std::string> value = findIniValue(map, key)) {
        setting = parseIniBool(*value);
    }
}

void readText(const IniMap& map, std::string_view key, std::string& setting) {
    if (std::optional<std::string> value = findIniValue(map, key)) {
        setting = *value;
    }
}

void readNumber(const IniMap& map, std::string_view key, int low, int high, int& setting) {
    if (std::optional<std::string> value = findIniValue(map, key)) {
        // Out-of-range numbers are pulled to the nearer bound instead of being refused: a volume
        // of 250 becomes 100, a net_delay of 0 becomes 1.
        setting = std::clamp(readCInteger(*value), low, high);
    }
}

// "WIDTHxHEIGHT" as scanf's "%dx%d" reads it; anything else, or a size below the least the
// game window takes, means fitting the screen.
void readWindow(const IniMap& map, LauncherSettings& settings) {
    std::optional<std::string> value = findIniValue(map, "window");
    if (!value) {
        return;
    }
    size_t position = 0;
    int width = 0;
    int height = 0;
    // The order matters: the first scan moves the position past the width, the bounds check guards
    // the index, and the increment steps over the "x" so that the second scan starts at the
    // height. For "1280x720" the position goes 0, 4, 5. What follows the height is not looked at.
    const bool size = scanCInteger(*value, position, width) && position < value->size() &&
                      (*value)[position++] == 'x' && scanCInteger(*value, position, height);
    // Both sides must reach their minimum: "1280x200" fits the screen because 200 is below 224.
    if (size && width >= kMinimumWindowWidth && height >= kMinimumWindowHeight) {
        settings.windowFit = false;
        settings.windowWidth = width;
        settings.windowHeight = height;
    } else {
        // Width and height go back to the defaults together, so no part of a refused size stays in
        // the settings.
        const LauncherSettings defaults;
        settings.windowFit = true;
        settings.windowWidth = defaults.windowWidth;
        settings.windowHeight = defaults.windowHeight;
    }
}

const char* boolText(bool value) {
    return value ? "true" : "false";
}

} // namespace

LauncherSettings settingsFromIni(const IniMap& map) {
    // Default-constructed, so each field already has a value before its key is looked up.
    LauncherSettings s;
    readText(map, "elf", s.elf);
    readName(map, "renderer", s.renderer);
    // The lower bound 0 is the automatic scale, which the runner's environment spells "auto".
    readNumber(map, "scale", 0, 4, s.scale);
    readBool(map, "fullscreen", s.fullscreen);
    readWindow(map, s);
    readName(map, "aspect", s.aspect);
    readName(map, "filter", s.filter);
    readBool(map, "vsync", s.vsync);
    readBool(map, "framegen", s.framegen);
    readName(map, "interlace", s.interlace);
    readBool(map, "hd_textures", s.hdTextures);
    readBool(map, "branding", s.branding);
    readName(map, "glyphs", s.glyphs);
    readBool(map, "audio", s.audio);
    readNumber(map, "volume", 0, 100, s.volume);
    readBool(map, "rumble", s.rumble);
    readBool(map, "steam_input", s.steamInput);
    readBool(map, "mods", s.mods);
    readBool(map, "fps60", s.fps60);
    readBool(map, "show_console", s.showConsole);
    readName(map, "net_mode", s.netMode);
    readText(map, "net_name", s.netName);
    readText(map, "net_code", s.netCode);
    readNumber(map, "net_delay", 1, 10, s.netDelay);
    readBool(map, "deck_scale", s.deckScale);
    return s;
}

std::string settingsFileText(const LauncherSettings& s) {
    // "auto" holds no number, so readWindow takes it as fitting the screen. The width and height
    // are not stored in that case and come back as the defaults.
    const std::string window =
        s.windowFit ? std::string("auto") : std::to_string(s.windowWidth) + "x" + std::to_string(s.windowHeight);
    // The array order is the line order in the file. These 25 entries and the heading line make up
    // the 26 lines that the header promises, so adding a key changes that count.
    const std::pair<std::string_view, std::string> lines[] = {
        {"elf", s.elf},
        {"renderer", std::string(settingName(s.renderer))},
        {"scale", std::to_string(s.scale)},
        {"fullscreen", boolText(s.fullscreen)},
        {"window", window},
        {"aspect", std::string(settingName(s.aspect))},
        {"filter", std::string(settingName(s.filter))},
        {"vsync", boolText(s.vsync)},
        {"framegen", boolText(s.framegen)},
        {"interlace", std::string(settingName(s.interlace))},
        {"hd_textures", boolText(s.hdTextures)},
        {"branding", boolText(s.branding)},
        {"glyphs", std::string(settingName(s.glyphs))},
        {"audio", boolText(s.audio)},
        {"volume", std::to_string(s.volume)},
        {"rumble", boolText(s.rumble)},
        {"steam_input", boolText(s.steamInput)},
        {"mods", boolText(s.mods)},
        {"fps60", boolText(s.fps60)},
        {"show_console", boolText(s.showConsole)},
        {"net_mode", std::string(settingName(s.netMode))},
        {"net_name", s.netName},
        {"net_code", s.netCode},
        {"net_delay", std::to_string(s.netDelay)},
        {"deck_scale", boolText(s.deckScale)},
    };
    std::string text = "; Brackwen launcher settings (written by BrackwenLauncher.exe)\r\n";
    for (const auto& [key, value] : lines) {
        text += std::string(key) + " = " + value + "\r\n";
    }
    return text;
}

LauncherSettings loadSettings() {
    return settingsFromIni(readIniFile(launcherFolder() / kSettingsFileName));
}

bool saveSettings(const LauncherApp& app, std::string* error) {
    const std::filesystem::path path = launcherFolder() / kSettingsFileName;
    std::string reason;
    // The reason is collected locally because the caller may pass no error string.
    if (!replaceWholeFile(path, settingsFileText(app.settings), reason)) {
        if (error) {
            *error = "Cannot write " + pathToUtf8(path) + ": " + reason;
        }
        return false;
    }
    return true;
}

} // namespace bkw
