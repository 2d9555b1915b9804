/*
 * Holds the single OnlineSession of the run and forwards the free functions to it. The session is
 * built on the first call that reaches session(), from the services and adapter source known at
 * that moment, so useOnlineServices has to come before it. The last two functions do not touch the
 * session and only look up files near the launcher and the game.
 */
#include "online_games.h"

#include "eos_ini.h"
#include "game_files.h"
#include "launcher_app.h"
#include "launcher_utilities.h"
#include "netplay_code.h"
#include "online_session.h"

#include <memory>

namespace bkw {

namespace {

// Kept as a pointer, so the object given to useOnlineServices must outlive the session.
const eos::OnlineServicesApi* servicesOfThisRun = nullptr;
std::function<std::vector<AdapterAddress>()> adaptersOfThisRun;

OnlineSession& session() {
    // The lambda runs once, when the static is built; a later change of the two variables above
    // has no effect.
    static OnlineSession instance([] {
        OnlineEnvironment environment;
        environment.api = servicesOfThisRun != nullptr ? servicesOfThisRun : &eos::platformOnlineServices();
        environment.launcherFolder = launcherFolder();
        environment.adapterAddresses = adaptersOfThisRun ? adaptersOfThisRun : [] { return adapterAddresses(); };
        return environment;
    }());
    return instance;
}

} // namespace

void useOnlineServices(const eos::OnlineServicesApi& api, std::function<std::vector<AdapterAddress>()> adapters) {
    servicesOfThisRun = &api;
    adaptersOfThisRun = std::move(adapters);
}

void startOnlineThread(const std::filesystem::path& eosIniPath) {
    session().start(eosIniPath);
}

void stopOnlineThread() {
    session().stop();
}

bool isLanSearchBusy() {
    return session().isSearchBusy();
}

void requestLanSearch() {
    session().requestSearch();
}

std::string onlineStatus() {
    return session().status();
}

bool onlineStatusIsError() {
    return session().statusIsError();
}

std::vector<LanGame> copyLanGames() {
    return session().games();
}

std::filesystem::path findEosIni(const LauncherApp& app) {
    const std::filesystem::path gameFolder =
        app.gameExecutable.empty() ? std::filesystem::path() : gameFolderFor(app.gameExecutable);
    return findEosIniIn(launcherFolder(), gameFolder);
}

std::string readNetplayCode() {
    return readNetplayCodeIn(launcherFolder());
}

} // namespace bkw
