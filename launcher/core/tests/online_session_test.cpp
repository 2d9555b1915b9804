/*
 * Runs OnlineSession against a scripted fake of the online services and checks what the launcher
 * sees of it: the status, the busy flag and the list of games. A test that needs certain answers
 * installs its script before it starts the session, because the session's thread begins its calls
 * at once. The tests then poll the session until it shows the result, and may change the script
 * between searches. The fake's record and call list show what was passed and in which order, and
 * after the session has stopped its counts show whether everything taken was given back.
 */
#include "online_session.h"

#include "online_services_fake.h"
#include "test_files.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace bkw {
namespace {

namespace fs = std::filesystem;
namespace fake = eos::fake;
using namespace std::chrono_literals;

constexpr auto patience = 20s; // only a hang runs into it

// The quotes around the secret are not part of it, while the blank inside them is; the session
// must pass on `s3cret value`.
const char* const fullIni = "ProductId=prod\nSandboxId=sand\nDeploymentId=dep\nClientId=client\n"
                            "ClientSecret=\"s3cret value\"\n";

// An adapter that meets the conditions for a home network, as long as the address is a private
// one. The address is a number with its first part in the highest byte: 0xC0A80107 is 192.168.1.7.
AdapterAddress homeAdapter(uint32_t address, int prefix) {
    AdapterAddress a;
    a.adapterName = "eth0";
    a.up = true;
    a.hasGateway = true;
    a.address = address;
    a.prefixLength = prefix;
    return a;
}

// An empty name or LAN text leaves the attribute out altogether, which is how the tests get a
// lobby without it. An attribute with an empty text would be a different case.
fake::Lobby lobby(std::string owner, std::string name, std::string lan) {
    fake::Lobby l;
    l.ownerId = std::move(owner);
    if (!name.empty()) {
        l.attributes.push_back(fake::textAttribute("NAME", std::move(name)));
    }
    if (!lan.empty()) {
        l.attributes.push_back(fake::textAttribute("LAN", std::move(lan)));
    }
    return l;
}

// Holds one session together with the things it works on. The session calls back into this object
// for the adapters, so it must be gone before the other members are.
class OnlineSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        scratch_ = std::make_unique<bkwtest::ScratchFolder>();
        folder_ = scratch_->path();
        writeIni(fullIni);
        // The environment goes before eos.ini, so variables set on the machine running the tests
        // would change the keys they expect.
        for (const char* variable : {"TAVX_EOS_PRODUCT_ID", "TAVX_EOS_SANDBOX_ID", "TAVX_EOS_DEPLOYMENT_ID",
                                     "TAVX_EOS_CLIENT_ID", "TAVX_EOS_CLIENT_SECRET"}) {
            unsetVariables_.push_back(std::make_unique<bkwtest::ScopedVariable>(variable, std::nullopt));
        }
        setAdapters({homeAdapter(0xC0A80107, 24)}); // 192.168.1.7/24
    }
    void TearDown() override {
        // Some tests return with the session still running, so it is destroyed first, while its
        // cache folder and the adapter list still exist.
        session_.reset();
        scratch_.reset();
        unsetVariables_.clear();
    }

    // The stream is a temporary, so the file is written and closed before this returns and a
    // session started next reads it whole.
    void writeIni(const std::string& text) { std::ofstream(folder_ / "eos.ini") << text; }

    // The session may ask for the adapters from its own thread at any time, so the list is changed
    // and read under the lock.
    void setAdapters(std::vector<AdapterAddress> adapters) {
        std::lock_guard lock(adaptersMutex_);
        adapters_ = std::move(adapters);
    }

    // The environment holds only a pointer to `api`, which has to outlive the session. A further
    // call replaces the session, and a reference returned earlier is then no longer valid.
    OnlineSession& start(const eos::OnlineServicesApi& api = fake::api()) {
        OnlineEnvironment environment;
        environment.api = &api;
        environment.launcherFolder = folder_;
        environment.adapterAddresses = [this] {
            std::lock_guard lock(adaptersMutex_);
            return adapters_;
        };
        session_ = std::make_unique<OnlineSession>(std::move(environment));
        session_->start(folder_ / "eos.ini");
        return *session_;
    }

    // Polls the GUI-side view until `done` holds; false when it never does.
    template <typename Done>
    bool waitUntil(Done done) {
        const auto deadline = std::chrono::steady_clock::now() + patience;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(2ms);
        }
        return true;
    }

    // The text alone could still be that of the search before. requestSearch sets the busy flag at
    // once, so idle together with the text means that the new search has ended. The flag is read
    // first, so the status is one set by the time the session was idle.
    bool waitForIdleStatus(const std::string& status) {
        return waitUntil([&] { return !session_->isSearchBusy() && session_->status() == status; });
    }

    // Stops the session on another thread and tells whether it finished in time.
    bool stopsWithoutHanging() {
        auto stopped = std::async(std::launch::async, [this] { session_->stop(); });
        return stopped.wait_for(patience) == std::future_status::ready;
    }

    // To be called after the session has stopped; until then it rightly holds the platform and the
    // SDK is initialised.
    static void expectEverythingGivenBack() {
        const fake::Outstanding left = fake::outstanding();
        EXPECT_EQ(left.platforms, 0);
        EXPECT_EQ(left.searches, 0);
        EXPECT_EQ(left.details, 0);
        EXPECT_EQ(left.infos, 0);
        EXPECT_EQ(left.attributes, 0);
        EXPECT_FALSE(left.initialized) << "the SDK was not shut down";
        EXPECT_EQ(fake::record().releasedUnknown, 0);
    }

    std::unique_ptr<bkwtest::ScratchFolder> scratch_;
    std::vector<std::unique_ptr<bkwtest::ScopedVariable>> unsetVariables_;
    fs::path folder_;
    std::mutex adaptersMutex_;
    std::vector<AdapterAddress> adapters_;
    std::unique_ptr<OnlineSession> session_;
};

TEST_F(OnlineSessionTest, SignsInSearchesOnceByItselfAndPassesTheSdkWhatItNeeds) {
    fake::Script script;
    script.lobbies = {lobby("0002host1", "Anna", "192.168.1.20/24")};
    fake::installScript(script);
    OnlineSession& session = start();
    // The session is busy from the start on, before its thread has got as far as a search, so the
    // button does not flicker on during the sign-in.
    EXPECT_TRUE(session.isSearchBusy());

    ASSERT_TRUE(waitForIdleStatus("1 game on your network."));
    EXPECT_FALSE(session.statusIsError());
    const std::vector<LanGame> games = session.games();
    ASSERT_EQ(games.size(), 1u);
    EXPECT_EQ(games[0].ownerId, "0002host1");
    EXPECT_EQ(games[0].name, "Anna");
    // The lobby has no CODE and no DELAY attribute, so the code is empty and the delay is the
    // default of 3.
    EXPECT_EQ(games[0].code, "");
    EXPECT_EQ(games[0].delay, 3);
    EXPECT_EQ(games[0].availableSlots, 1);
    EXPECT_FALSE(games[0].isOwn);

    const fake::Record r = fake::record();
    EXPECT_EQ(r.initialize.apiVersion, 5);
    EXPECT_EQ(r.productName, "Brackwenhold");
    EXPECT_EQ(r.productVersion, "1.0");
    EXPECT_EQ(r.platformApiVersion, 15);
    EXPECT_EQ(r.productId, "prod");
    EXPECT_EQ(r.sandboxId, "sand");
    EXPECT_EQ(r.deploymentId, "dep");
    EXPECT_EQ(r.clientId, "client");
    EXPECT_EQ(r.clientSecret, "s3cret value");
    EXPECT_FALSE(r.isServer);
    EXPECT_EQ(r.platformFlags, 2u);
    EXPECT_EQ(fs::path(r.cacheDirectory), folder_ / "eos_cache");
    EXPECT_TRUE(fs::is_directory(folder_ / "eos_cache"));
    EXPECT_EQ(r.deviceModel, "PC Windows");
    EXPECT_EQ(r.loginApiVersion, 2);
    EXPECT_EQ(r.loginType, eos::ExternalCredentialType::DeviceIdAccessToken);
    EXPECT_TRUE(r.loginTokenNull);
    EXPECT_EQ(r.loginDisplayName, "Player");
    EXPECT_EQ(r.maxResults, 100u);
    EXPECT_EQ(r.parameterKey, "bucket");
    EXPECT_EQ(r.parameterValue, "bkw:v1");
    EXPECT_EQ(r.parameterType, eos::AttributeType::String);
    EXPECT_EQ(r.parameterOp, eos::ComparisonOp::Equal);
    // The search has to run as the user that the login returned.
    EXPECT_TRUE(r.findWithSignedInUser);

    // The order of the steps, with the ticks and the per-lobby calls left out.
    std::vector<std::string> steps;
    for (const std::string& call : fake::calls()) {
        if (call == "EOS_Initialize" || call == "EOS_Platform_Create" || call == "EOS_Connect_CreateDeviceId" ||
            call == "EOS_Connect_Login" || call == "EOS_Lobby_CreateLobbySearch" ||
            call == "EOS_LobbySearch_SetParameter" || call == "EOS_LobbySearch_Find" ||
            call == "EOS_LobbySearch_Release") {
            steps.push_back(call);
        }
    }
    // The device ID comes before the login that uses it, and the bucket is set before the search
    // is sent. The search object is given back once its results are read.
    EXPECT_EQ(steps, (std::vector<std::string>{"EOS_Initialize", "EOS_Platform_Create", "EOS_Connect_CreateDeviceId",
                                               "EOS_Connect_Login", "EOS_Lobby_CreateLobbySearch",
                                               "EOS_LobbySearch_SetParameter", "EOS_LobbySearch_Find",
                                               "EOS_LobbySearch_Release"}));
    // The login gave a user straight away, so there was none to create.
    EXPECT_EQ(fake::callCount("EOS_Connect_CreateUser"), 0);

    // Searches after the first one run only on request.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(fake::callCount("EOS_LobbySearch_Find"), 1);
    ASSERT_TRUE(stopsWithoutHanging());
    expectEverythingGivenBack();
}

TEST_F(OnlineSessionTest, KeepRuleAttributesDefaultsAndPlainTexts) {
    auto number = fake::numberAttribute;
    auto text = fake::textAttribute;
    std::vector<fake::Lobby> lobbies;
    // The pointer goes into the vector and a later add may move the elements, so it is used before
    // the next call to add.
    auto add = [&](fake::Lobby l) { lobbies.push_back(std::move(l)); return &lobbies.back(); };

    add(lobby("0002sameNet", "Same", "192.168.1.20/24"));
    // Under 24 bits 192.168.2 and this PC's 192.168.1 differ, so this lobby is left out.
    add(lobby("0002otherNet", "Other", "192.168.2.20/24"));
    // The shorter prefix decides: under 16 bits both addresses are 192.168, so this one is kept
    // although its address is the same as the one before.
    add(lobby("0002wideHost", "Wide", "192.168.2.20/16"));
    // The first two items are malformed and skipped; the third is on this PC's network and is
    // enough.
    add(lobby("0002badItems", "Items", "300.1.1.1/24,bad,192.168.1.1/24"));
    // A LIST of the number 0 hides the lobby. The 5 below does not, and neither does the text "0"
    // further down, as only a number counts.
    add(lobby("0002hidden", "Hidden", "192.168.1.20/24"))->attributes.push_back(number("LIST", 0));
    add(lobby("0002listed", "Listed", "192.168.1.20/24"))->attributes.push_back(number("LIST", 5));
    add(lobby("0002full", "Full", "192.168.1.20/24"))->availableSlots = 0;
    add(lobby("", "NoOwner", "192.168.1.20/24"));
    add(lobby("0002aa11bb22cc33dd44ee55ff667788", "Mine", "")); // the signed-in user: no LAN needed
    // The delay is held to 1 to 10, so 0 becomes 1 and 99 becomes 10. A delay given as text is
    // ignored, which leaves the default of 3.
    add(lobby("0002delay0", "", "192.168.1.20/24"))->attributes.push_back(number("DELAY", 0));
    add(lobby("0002delay99", "D99", "192.168.1.20/24"))->attributes.push_back(number("DELAY", 99));
    add(lobby("0002delayText", "DText", "192.168.1.20/24"))->attributes.push_back(text("DELAY", "7"));
    add(lobby("0002listText", "LText", "192.168.1.20/24"))->attributes.push_back(text("LIST", "0"));
    add(lobby("0002code", "Coded", "192.168.1.20/24"))->attributes.push_back(text("CODE", "AB12CD34"));
    add(lobby("0002numName", "", "192.168.1.20/24"))->attributes.push_back(number("NAME", 42));
    // Where the details or the info of a lobby cannot be copied, that lobby alone is dropped and
    // the others are still listed.
    add(lobby("0002detailsFail", "X", "192.168.1.20/24"))->detailsCopyFails = true;
    add(lobby("0002infoFail", "X", "192.168.1.20/24"))->infoCopyFails = true;
    // Where single attributes cannot be copied, the lobby stays and each takes its default: the
    // delay is 3 and not 8, the name "Player".
    fake::Lobby* unreadable = add(lobby("0002unreadable", "", "192.168.1.20/24"));
    unreadable->attributes.push_back(number("DELAY", 8));
    unreadable->attributes.back().copyFails = true;
    unreadable->attributes.push_back(text("NAME", "Hidden name"));
    unreadable->attributes.back().copyFails = true;
    add(lobby("0002rude", std::string("Evil\x1b[2J\r\nName") + std::string(300, 'x'), "192.168.1.20/24"));
    add(lobby("0002otherBucket", "Elsewhere", "192.168.1.20/24"))->bucket = "other:v1";

    fake::Script script;
    script.lobbies = lobbies;
    fake::installScript(script);
    OnlineSession& session = start();
    // Seven of the 20 lobbies are left out: the other network, the hidden one, the full one, the
    // one without an owner, the two whose copies fail and the one from another bucket.
    ASSERT_TRUE(waitForIdleStatus("13 games on your network."));

    struct Expected {
        const char* owner;
        const char* name;
        int delay;
        const char* code;
        bool own;
    };
    const Expected expected[] = {
        {"0002sameNet", "Same", 3, "", false},
        {"0002wideHost", "Wide", 3, "", false},
        {"0002badItems", "Items", 3, "", false},
        {"0002listed", "Listed", 3, "", false},
        {"0002aa11bb22cc33dd44ee55ff667788", "Mine", 3, "", true},
        {"0002delay0", "Player", 1, "", false},
        {"0002delay99", "D99", 10, "", false},
        {"0002delayText", "DText", 3, "", false},
        {"0002listText", "LText", 3, "", false},
        {"0002code", "Coded", 3, "AB12CD34", false},
        {"0002numName", "Player", 3, "", false},
        {"0002unreadable", "Player", 3, "", false},
        {"0002rude", nullptr, 3, "", false},
    };
    const std::vector<LanGame> games = session.games();
    // The size is asserted first, as the loop indexes `expected` by the games' count. Comparing by
    // position also checks that the games keep the order of the search results.
    ASSERT_EQ(games.size(), std::size(expected));
    for (size_t i = 0; i < games.size(); ++i) {
        const Expected& e = expected[i];
        EXPECT_EQ(games[i].ownerId, e.owner);
        if (e.name != nullptr) {
            EXPECT_EQ(games[i].name, e.name) << e.owner;
        }
        EXPECT_EQ(games[i].delay, e.delay) << e.owner;
        EXPECT_EQ(games[i].code, e.code) << e.owner;
        EXPECT_EQ(games[i].isOwn, e.own) << e.owner;
    }
    const std::string& rude = games.back().name;
    // The escape character and the line end are gone, the printable "[2J" stays. These 11
    // characters and 53 of the x's make up the 64 bytes.
    EXPECT_EQ(rude.substr(0, 12), "Evil[2JNamex");
    EXPECT_EQ(rude.size(), 64u);

    ASSERT_TRUE(stopsWithoutHanging());
    expectEverythingGivenBack();
}

TEST_F(OnlineSessionTest, RefreshReplacesTheListAndAFailedSearchKeepsIt) {
    fake::Script script;
    // The first item of A does not match this PC but the second does, and one match is enough.
    script.lobbies = {lobby("0002a", "A", "10.0.0.5/8,192.168.0.5/16"), lobby("0002b", "B", "192.168.1.2/24")};
    fake::installScript(script);
    OnlineSession& session = start();
    ASSERT_TRUE(waitForIdleStatus("2 games on your network."));

    fake::changeScript([](fake::Script& s) { s.lobbies = {lobby("0002c", "C", "192.168.1.99/24")}; });
    session.requestSearch();
    // The flag is set by the request itself, before the thread has taken it up.
    EXPECT_TRUE(session.isSearchBusy());
    ASSERT_TRUE(fake::waitForCall("EOS_LobbySearch_Find", 2, patience));
    ASSERT_TRUE(waitForIdleStatus("1 game on your network."));
    ASSERT_EQ(session.games().size(), 1u);
    EXPECT_EQ(session.games()[0].name, "C");

    // A search that succeeds and finds nothing does empty the list, unlike the failed ones below.
    fake::changeScript([](fake::Script& s) { s.lobbies.clear(); });
    session.requestSearch();
    ASSERT_TRUE(waitForIdleStatus("No one on your network is hosting right now."));
    EXPECT_FALSE(session.statusIsError());
    EXPECT_TRUE(session.games().empty());

    // Puts a game back in the list, so that the failures that follow have something to keep.
    fake::changeScript([](fake::Script& s) { s.lobbies = {lobby("0002d", "D", "192.168.1.99/24")}; });
    session.requestSearch();
    ASSERT_TRUE(waitForIdleStatus("1 game on your network."));

    // This result gets the added hint about the client policy; the next failure, with another
    // result, gets only its name.
    fake::changeScript([](fake::Script& s) { s.findResult = eos::Result::InvalidUser; });
    session.requestSearch();
    ASSERT_TRUE(waitForIdleStatus("Lobby search failed: EOS_InvalidUser. Lobbies must be allowed in the client "
                                  "policy on the Epic Dev Portal."));
    EXPECT_TRUE(session.statusIsError());
    ASSERT_EQ(session.games().size(), 1u);

    // The search would still fail as well, but its creation comes first, so that result is the one
    // reported.
    fake::changeScript([](fake::Script& s) { s.createSearchResult = eos::Result::NotImplemented; });
    session.requestSearch();
    ASSERT_TRUE(waitForIdleStatus("Lobby search failed: EOS_NotImplemented."));
    ASSERT_EQ(session.games().size(), 1u);

    setAdapters({homeAdapter(0xA9FE0102, 16), homeAdapter(0xC0A80107, 24)});
    {
        std::lock_guard lock(adaptersMutex_);
        adapters_[1].hasGateway = false; // the private address sits on an adapter without a gateway
    }
    session.requestSearch();
    ASSERT_TRUE(waitForIdleStatus(
        "This PC isn't on a home network (no 10.x, 172.16-31.x or 192.168.x address)."));
    EXPECT_TRUE(session.statusIsError());
    ASSERT_EQ(session.games().size(), 1u);
    EXPECT_EQ(session.games()[0].name, "D");

    ASSERT_TRUE(stopsWithoutHanging());
    expectEverythingGivenBack();
    // The creation that failed handed out no search object, so there is one release fewer than
    // there are creations.
    EXPECT_EQ(fake::callCount("EOS_Lobby_CreateLobbySearch"), fake::callCount("EOS_LobbySearch_Release") + 1);
}

TEST_F(OnlineSessionTest, AStalledSearchDoesNotHoldUpTheExit) {
    fake::Script script;
    script.lobbies = {lobby("0002a", "A", "192.168.1.2/24")};
    script.stallOn = "EOS_LobbySearch_Find";
    fake::installScript(script);
    OnlineSession& session = start();
    ASSERT_TRUE(fake::waitForCall("EOS_LobbySearch_Find", 1, patience));
    // Three more ticks show that the thread keeps serving the platform while the answer is
    // outstanding, and that it is not blocked in the search call.
    ASSERT_TRUE(fake::waitForCall("EOS_Platform_Tick", fake::callCount("EOS_Platform_Tick") + 3, patience));
    EXPECT_TRUE(session.isSearchBusy());
    EXPECT_EQ(fake::outstanding().pendingCallbacks, 1);

    ASSERT_TRUE(stopsWithoutHanging());
    // Stopping leaves the last status as it was: a search given up for the exit is neither a
    // failure nor an empty result. Only the busy flag is cleared.
    EXPECT_EQ(session.status(), "Looking for games on your network...");
    EXPECT_FALSE(session.statusIsError());
    EXPECT_TRUE(session.games().empty());
    EXPECT_FALSE(session.isSearchBusy());
    expectEverythingGivenBack();
    std::vector<std::string> calls = fake::calls();
    // How many ticks fall between the other calls depends on timing, so they are taken out before
    // the order is compared.
    std::erase(calls, "EOS_Platform_Tick");
    ASSERT_GE(calls.size(), 4u);
    // The search is released before the platform it came from, and the platform before the
    // shutdown.
    EXPECT_EQ(std::vector<std::string>(calls.end() - 4, calls.end()),
              (std::vector<std::string>{"EOS_LobbySearch_Find", "EOS_LobbySearch_Release", "EOS_Platform_Release",
                                        "EOS_Shutdown"}));
}

TEST_F(OnlineSessionTest, AnExitDuringTheSignInEndsWithoutAFurtherStatus) {
    fake::Script script;
    script.stallOn = "EOS_Connect_Login";
    fake::installScript(script);
    OnlineSession& session = start();
    ASSERT_TRUE(fake::waitForCall("EOS_Connect_Login", 1, patience));
    ASSERT_TRUE(stopsWithoutHanging());
    // The sign-in text stays, with no error, and the sign-in is not carried on to a search.
    EXPECT_EQ(session.status(), "Signing in to Epic Online Services...");
    EXPECT_FALSE(session.statusIsError());
    EXPECT_EQ(fake::callCount("EOS_Lobby_CreateLobbySearch"), 0);
    expectEverythingGivenBack();
}

TEST_F(OnlineSessionTest, ANewDeviceUserIsCreatedFromTheLoginsContinuanceToken) {
    fake::Script script;
    // A device ID that already exists is as good as a new one, so this result must not end the
    // sign-in.
    script.createDeviceIdResult = eos::Result::DuplicateNotAllowed;
    script.loginResult = eos::Result::InvalidUser;
    script.loginGivesContinuanceToken = true;
    script.lobbies = {lobby("0002aa11bb22cc33dd44ee55ff667788", "Mine", "")};
    fake::installScript(script);
    OnlineSession& session = start();
    ASSERT_TRUE(waitForIdleStatus("1 game on your network."));
    EXPECT_TRUE(fake::record().createUserWithLoginToken);
    EXPECT_TRUE(fake::record().findWithSignedInUser);
    // The lobby has no LAN attribute, so it can be listed only as the user's own. That shows that
    // the user just created is the one the session goes on with.
    ASSERT_EQ(session.games().size(), 1u);
    EXPECT_TRUE(session.games()[0].isOwn);
}

// Each case breaks one step of the start, and the steps before it succeed. The session must end by
// itself with the status of that step and give back whatever it had taken by then.
TEST_F(OnlineSessionTest, EachFailureEndsTheThreadWithItsOwnStatus) {
    struct Case {
        const char* what;
        // A plain function pointer is enough, as none of the lambdas captures anything.
        void (*script)(fake::Script&);
        const char* ini;
        const char* status;
        bool platformCreated;
    };
    const Case cases[] = {
        {"initialisation", [](fake::Script& s) { s.initializeResult = eos::Result::NotImplemented; }, fullIni,
         "EOS failed to start: EOS_NotImplemented.", false},
        {"missing key", [](fake::Script&) {}, "ProductId=p\nSandboxId=s\nDeploymentId=d\nClientId=c\nClientSecret=\"\"\n",
         "No Epic Online Services keys: eos.ini is missing or incomplete.", false},
        {"platform", [](fake::Script& s) { s.platformCreateFails = true; }, fullIni,
         "EOS couldn't start: check the IDs in eos.ini.", false},
        {"device id", [](fake::Script& s) { s.createDeviceIdResult = eos::Result::NotFound; }, fullIni,
         "Couldn't sign in to Epic (device ID: EOS_NotFound).", true},
        {"login", [](fake::Script& s) { s.loginResult = eos::Result::NotFound; }, fullIni,
         "Couldn't sign in to Epic (EOS_NotFound).", true},
        {"login without user", [](fake::Script& s) { s.loginGivesUser = false; }, fullIni,
         "Couldn't sign in to Epic (EOS_Success).", true},
        {"invalid user without token", [](fake::Script& s) { s.loginResult = eos::Result::InvalidUser; }, fullIni,
         "Couldn't sign in to Epic (EOS_InvalidUser).", true},
        {"user creation",
         [](fake::Script& s) {
             // The token allows a user to be created, but the creation fails. Here
             // DuplicateNotAllowed is an error, unlike for the device ID, where it means the ID is
             // there already.
             s.loginResult = eos::Result::InvalidUser;
             s.loginGivesContinuanceToken = true;
             s.createUserResult = eos::Result::DuplicateNotAllowed;
         },
         fullIni, "Couldn't sign in to Epic (EOS_DuplicateNotAllowed).", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake::Script script;
        c.script(script);
        fake::installScript(script);
        writeIni(c.ini);
        OnlineSession& session = start();
        // Waits for idle alone and compares the status afterwards, so a wrong text is shown in the
        // failure at once and not after a timeout.
        ASSERT_TRUE(waitUntil([&] { return !session.isSearchBusy(); }));
        session.stop();
        EXPECT_EQ(session.status(), c.status);
        EXPECT_TRUE(session.statusIsError());
        EXPECT_FALSE(session.isSearchBusy());
        // The platform is released exactly once if it was created, and not at all if the start
        // failed before that.
        EXPECT_EQ(fake::callCount("EOS_Platform_Release"), c.platformCreated ? 1 : 0);
        EXPECT_EQ(fake::callCount("EOS_Lobby_CreateLobbySearch"), 0);
        // No status may show the client secret, whichever step failed.
        EXPECT_EQ(session.status().find("s3cret"), std::string::npos);
        expectEverythingGivenBack();

        // A refresh after such an end is only marked: nobody serves it, so the button stays off.
        session.requestSearch();
        EXPECT_TRUE(session.isSearchBusy());
    }
}

TEST_F(OnlineSessionTest, EnvironmentOverridesTheFileWhenSetAndNotEmpty) {
    // The file lacks the secret and would be incomplete by itself; the variable below supplies it.
    // Each key is chosen separately, so the sandbox still comes from the file.
    writeIni("ProductId=file\nSandboxId=file\nDeploymentId=file\nClientId=file client\n");
    const bkwtest::ScopedVariable product("TAVX_EOS_PRODUCT_ID", "env product");
    const bkwtest::ScopedVariable emptyClient("TAVX_EOS_CLIENT_ID", ""); // absent where empty cannot be set
    const bkwtest::ScopedVariable secret("TAVX_EOS_CLIENT_SECRET", "env secret");
    fake::installScript(fake::Script{});
    OnlineSession& session = start();
    ASSERT_TRUE(waitForIdleStatus("No one on your network is hosting right now."));
    session.stop();
    const fake::Record r = fake::record();
    EXPECT_EQ(r.productId, "env product");
    EXPECT_EQ(r.sandboxId, "file");
    EXPECT_EQ(r.clientId, "file client");
    EXPECT_EQ(r.clientSecret, "env secret");
}

TEST_F(OnlineSessionTest, OnlyTheFirstStartStartsTheThread) {
    fake::installScript(fake::Script{});
    OnlineSession& session = start();
    ASSERT_TRUE(waitForIdleStatus("No one on your network is hosting right now."));
    // A second start is ignored while the thread runs, and so is the one after stop: a session
    // cannot be started again, and a new object is needed for that.
    session.start(folder_ / "other.ini");
    session.stop();
    session.start(folder_ / "eos.ini");
    EXPECT_EQ(fake::callCount("EOS_Initialize"), 1);
}

TEST_F(OnlineSessionTest, ThisPlatformsImplementationSaysTheServicesAreUnavailable) {
    // Uses the implementation built for this platform in place of the fake, so no script is
    // installed.
    OnlineSession& session = start(eos::platformOnlineServices());
    ASSERT_TRUE(waitUntil([&] { return session.statusIsError(); }));
    EXPECT_EQ(session.status(), "EOS failed to start: not available on this platform.");
    // Waited for separately, as the status may be seen before the busy flag is cleared.
    ASSERT_TRUE(waitUntil([&] { return !session.isSearchBusy(); }));
    ASSERT_TRUE(stopsWithoutHanging());
}

#ifndef _WIN32
// Where no thread can be started, the session says so and is not busy. The child limits its
// user to the processes it has, as another user where the test is root, whose are not limited.
TEST_F(OnlineSessionTest, AThreadThatCannotStartIsAnError) {
    fake::installScript(fake::Script{});
    // The limit cannot be raised again and would hold for the whole process, so it is set in a
    // child. No session has been started by this test yet, and the child makes its own.
    const pid_t child = ::fork();
    if (child == 0) {
        const rlimit none{1, 1};
        // The group is changed before the user, as a process that has given up root may no longer
        // change its group. Exit code 3 means that the conditions could not be set up, which the
        // parent reports apart from a wrong result (1).
        if ((::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) || ::setrlimit(RLIMIT_NPROC, &none) != 0)
            ::_exit(3);
        OnlineSession& session = start();
        // Only the start of the text is compared, as the reason after the colon comes from the
        // system and varies.
        const bool said = session.statusIsError() && session.status().rfind("Cannot start the online thread: ", 0) == 0;
        ::_exit(said && !session.isSearchBusy() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit code has a meaning only if the child ended by itself, so this is checked before the
    // code is read.
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by a signal";
    ASSERT_NE(WEXITSTATUS(status), 3) << "cannot become another user or limit its processes";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
#endif

TEST_F(OnlineSessionTest, StatusBeforeTheThreadRuns) {
    OnlineEnvironment environment;
    environment.api = &fake::api();
    OnlineSession session(environment);
    EXPECT_EQ(session.status(), "Not connected.");
    EXPECT_FALSE(session.statusIsError());
    EXPECT_FALSE(session.isSearchBusy());
    // Stopping a session that was never started must simply return, as there is no thread to wait
    // for.
    session.stop();
}

} // namespace
} // namespace bkw
