#pragma once

// Which layout the launcher takes: desktop, couch (a borderless window filling the monitor,
// driven by a gamepad) or gamescope (couch, and the game always full screen).

#include "launcher_app.h"

#include <filesystem>
#include <string>

namespace bkw {

// Present, not empty and not exactly "0".
bool envIsSet(const char* name);
// Every byte through the C library's lower-case conversion in the C locale: only A-Z change.
std::string toLower(std::string text);
void detectUiMode(LauncherApp& app);

inline const std::filesystem::path dmiProductName = "/sys/devices/virtual/dmi/id/product_name";
bool isSteamDeck(const std::filesystem::path& productNameFile = dmiProductName);

} // namespace bkw
