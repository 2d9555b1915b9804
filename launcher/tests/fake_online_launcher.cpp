// The launcher with the online-services stand-in in place of this platform's implementation, on
// a home network of its own: three lobbies to list, one of them this PC's and one with a rude,
// very long name.

#include "launcher_main.h"
#include "online_games.h"
#include "online_services_fake.h"

#include <string>

int main() {
    namespace fake = bkw::eos::fake;
    fake::Script script;

    fake::Lobby own;
    own.ownerId = script.userId;
    own.attributes = {fake::textAttribute("NAME", "Mira"), fake::numberAttribute("DELAY", 4)};

    fake::Lobby anna;
    anna.ownerId = "0002a1b2c3d4e5f6a7b8c9d0e1f2a3b4";
    anna.availableSlots = 1;
    anna.attributes = {fake::textAttribute("NAME", "Anna"), fake::textAttribute("CODE", "ab12cd34"),
                       fake::numberAttribute("DELAY", 5), fake::textAttribute("LAN", "192.168.1.20/24")};

    std::string rudeName = "Zed\x1b[31m\t\r\nthe %s%n";
    for (int i = 0; i < 20; ++i) {
        rudeName += " very long name";
    }
    fake::Lobby rude;
    rude.ownerId = "0002ffeeddccbbaa9988776655443322";
    rude.availableSlots = 3;
    rude.attributes = {fake::textAttribute("NAME", rudeName), fake::numberAttribute("DELAY", 99),
                       fake::textAttribute("LAN", "10.0.0.9/8,192.168.1.0/24")};

    script.lobbies = {own, anna, rude};
    fake::installScript(script);
    bkw::useOnlineServices(fake::api(), [] {
        bkw::AdapterAddress home;
        home.adapterName = "eth0";
        home.up = home.hasGateway = true;
        home.address = 0xC0A80107; // 192.168.1.7/24
        home.prefixLength = 24;
        return std::vector<bkw::AdapterAddress>{home};
    });
    return bkw::launcherMain();
}
