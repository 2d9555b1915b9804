#pragma once

// The online thread: signs in to the online services with this PC's device ID, searches the
// package's lobbies, and keeps those whose host shares a private network with this PC. The GUI
// thread only starts it, asks for searches, copies out the status and the list, and stops it.
//
// Every SDK call and callback happens on the online thread. The status and the list sit under
// one mutex that no SDK call is made inside; the requests between the threads are atomic flags.

#include "lan_game.h"
#include "network_addresses.h"
#include "online_services.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace bkw {

// What the online thread takes from outside: the SDK, the folder for its cache, and this PC's
// adapter addresses (asked anew for every search).
struct OnlineEnvironment {
    const eos::OnlineServicesApi* api = nullptr;
    std::filesystem::path launcherFolder;
    std::function<std::vector<AdapterAddress>()> adapterAddresses;
};

class OnlineSession {
public:
    explicit OnlineSession(OnlineEnvironment environment);
    OnlineSession(const OnlineSession&) = delete;
    OnlineSession& operator=(const OnlineSession&) = delete;
    ~OnlineSession(); // stops and joins the thread

    // GUI thread.
    void start(const std::filesystem::path& eosIniPath); // only the first call starts the thread
    void stop();
    bool isSearchBusy() const;
    void requestSearch();
    std::string status() const;
    bool statusIsError() const;
    std::vector<LanGame> games() const;

private:
    void threadMain();
    void setStatus(std::string text, bool isError);
    bool signInWithDeviceId();
    bool waitForCallback();
    void searchLanGames();
    std::string productUserIdText(eos::ProductUserId id) const;
    std::string lobbyAttributeText(eos::LobbyDetailsHandle details, const char* key) const;
    int64_t lobbyAttributeNumber(eos::LobbyDetailsHandle details, const char* key, int64_t fallback) const;
    std::string resultName(eos::Result result) const;

    static void onCreateDeviceIdDone(const eos::ResultCallbackInfo* info);
    static void onLoginDone(const eos::LoginCallbackInfo* info);
    static void onCreateUserDone(const eos::CreateUserCallbackInfo* info);

    const OnlineEnvironment environment_;
    const eos::OnlineServicesApi& api_;

    mutable std::mutex mutex_;
    std::string status_ = "Not connected.";
    bool statusIsError_ = false;
    std::vector<LanGame> games_;

    std::atomic<bool> busy_{false};
    std::atomic<bool> searchRequested_{false};
    std::atomic<bool> stop_{false};

    // GUI thread; the path is written before the thread starts and only read by it afterwards.
    std::thread thread_;
    bool started_ = false;
    std::filesystem::path eosIniPath_;

    // Online thread alone.
    eos::PlatformHandle platform_ = nullptr;
    eos::ConnectHandle connect_ = nullptr;
    eos::LobbyHandle lobby_ = nullptr;
    eos::ProductUserId localUserId_ = nullptr;
    eos::ContinuanceToken continuanceToken_ = nullptr;
    eos::Result lastResult_ = eos::Result::Success;
    bool done_ = false;
};

} // namespace bkw
