/*
 * Derives the layout flags and the Steam Deck answer from environment variables and one system
 * file.
 */
#include "ui_mode.h"

#include <cstdlib>
#include <fstream>

namespace bkw {

bool envIsSet(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value && std::string(value) != "0";
}

std::string toLower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

void detectUiMode(LauncherApp& app)
{
    // The desktop name is a fallback, asked when the display variable is not set.
    app.gamescope = envIsSet("GAMESCOPE_WAYLAND_DISPLAY");
    if (!app.gamescope)
        if (const char* desktop = std::getenv("XDG_CURRENT_DESKTOP"))
            app.gamescope = toLower(desktop) == "gamescope";
    app.couch = app.gamescope || envIsSet("SteamDeck") || envIsSet("SteamTenfoot");
    // Presence alone overrides the detection, so "desktop", an empty value or an unknown word
    // clears both flags.
    if (const char* forced = std::getenv("BRACKWEN_LAUNCHER_UI")) {
        const std::string mode = toLower(forced);
        app.gamescope = mode == "gamescope";
        app.couch = mode == "gamescope" || mode == "couch";
    }
}

bool isSteamDeck(const std::filesystem::path& productNameFile)
{
    if (envIsSet("SteamDeck"))
        return true;
    std::ifstream file(productNameFile, std::ios::binary);
    std::string line;
    // An empty file opens but yields no line, so both checks are needed.
    if (!file || !std::getline(file, line))
        return false;
    return line == "Jupiter" || line == "Galileo";
}

} // namespace bkw
