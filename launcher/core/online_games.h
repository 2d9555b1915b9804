#pragma once

// The launcher's one online session and the files around it, as the pages, Play and the frame
// loop use them. All of these run on the GUI thread.

#include "lan_game.h"
#include "network_addresses.h"
#include "online_services.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace bkw {

struct LauncherApp;

// Only the first call in a run starts the online thread, with this "eos.ini".
void startOnlineThread(const std::filesystem::path& eosIniPath);
// Stops the thread and waits for it; called once at exit.
void stopOnlineThread();
bool isLanSearchBusy();
void requestLanSearch();
std::string onlineStatus();
bool onlineStatusIsError();
std::vector<LanGame> copyLanGames();

// The online services and adapter addresses the session of this run works with: this platform's,
// unless a test program names others before the session is first used.
void useOnlineServices(const eos::OnlineServicesApi& api, std::function<std::vector<AdapterAddress>()> adapters);

// "eos.ini" in the launcher folder, else in the game folder of the game executable; empty when
// there is neither.
std::filesystem::path findEosIni(const LauncherApp& app);
// This PC's own join code from "netplay_code.txt" in the launcher folder; empty when missing.
std::string readNetplayCode();

} // namespace bkw
