#pragma once

// What the Co-op and LAN pages do to the settings and files when the player picks something.

#include "lan_game.h"
#include "launcher_settings.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace bkw {

// Join mode with the listed game's code (its user id when the lobby gives no 8-character code)
// and the host's input delay.
void joinListedGame(LauncherSettings& settings, const LanGame& game);

// A pasted join code: white space removed, then normalised with the dash at four.
std::string pastedJoinCode(std::string_view clipboard);

// Copies a chosen "eos.ini" into the launcher folder, replacing the one there; false when the
// copy failed (the page then just shows what is there).
bool installEosIni(const std::filesystem::path& chosen, const std::filesystem::path& launcherFolder);

} // namespace bkw
