/*
 * Signs in to Epic Online Services on a thread of its own, then loops there, searching for lobbies
 * whenever a request flag is set. The SDK answers through callbacks, so a step clears done_,
 * starts its call and lets waitForCallback tick the platform until a static callback has stored
 * the result and set done_. threadMain orders the work: initialize, keys, platform, sign-in, loop,
 * then release in reverse. A search builds its list locally and publishes it together with the
 * status under the mutex, which is how the GUI thread gets to see it.
 */
#include "online_session.h"

#include "eos_ini.h"
#include "lobby_text.h"
#include "subnets.h"
#include "path_text.h"

#include <algorithm>
#include <chrono>
#include <system_error>

namespace bkw {

namespace {

using namespace std::chrono_literals;

// The lobby search asks for this exact key and value, so a lobby carrying another value is not
// among its results.
constexpr const char* bucketKey = "bucket";
constexpr const char* bucketValue = "bkw:v1";
constexpr uint32_t maxLobbies = 100;

struct EosKey {
    const char* variable;
    const char* key;
};

// Row order must match EosKeyIndex: threadMain fills keys by row number and reads them back by
// enumerator, so a swapped row would send one ID in place of another.
constexpr EosKey eosKeys[] = {
    {"TAVX_EOS_PRODUCT_ID", "ProductId"},     {"TAVX_EOS_SANDBOX_ID", "SandboxId"},
    {"TAVX_EOS_DEPLOYMENT_ID", "DeploymentId"}, {"TAVX_EOS_CLIENT_ID", "ClientId"},
    {"TAVX_EOS_CLIENT_SECRET", "ClientSecret"},
};
enum EosKeyIndex { ProductId, SandboxId, DeploymentId, ClientId, ClientSecret, EosKeyCount };

std::string gamesFoundText(size_t count) {
    if (count == 0) {
        return "No one on your network is hosting right now.";
    }
    return std::to_string(count) + (count == 1 ? " game on your network." : " games on your network.");
}

} // namespace

// api_ is bound through environment_, not the moved-from parameter, which works because
// environment_ is declared first. The api pointer must not be null and must outlive the session.
OnlineSession::OnlineSession(OnlineEnvironment environment)
    : environment_(std::move(environment)), api_(*environment_.api) {}

// The thread works on this object's members, so it has to be joined before they are destroyed.
OnlineSession::~OnlineSession() {
    stop();
}

void OnlineSession::start(const std::filesystem::path& eosIniPath) {
    if (started_) {
        return;
    }
    started_ = true;
    eosIniPath_ = eosIniPath;
    // Set before the thread exists, so the GUI sees a busy session from the moment start returns.
    busy_ = true;
    try {
        thread_ = std::thread([this] { threadMain(); });
    } catch (const std::system_error& failure) {
        // A machine that has no thread to spare: the page says so instead of the launcher ending.
        setStatus(std::string("Cannot start the online thread: ") + failure.what() + ".", true);
        // No thread will clear the flag in this case. started_ stays true, so a later start does
        // not try again.
        busy_ = false;
    }
}

// Can be called repeatedly, as the destructor does after an explicit stop: once joined, the thread
// is no longer joinable. The join waits for the SDK call in progress to return.
void OnlineSession::stop() {
    stop_ = true;
    if (thread_.joinable()) {
        thread_.join();
        thread_ = std::thread();
    }
}

// A request counts as busy even before the thread has picked it up.
bool OnlineSession::isSearchBusy() const {
    return busy_.load() || searchRequested_.load();
}

// Requests made before the thread looks at the flag merge into one search.
void OnlineSession::requestSearch() {
    searchRequested_ = true;
}

std::string OnlineSession::status() const {
    std::lock_guard lock(mutex_);
    return status_;
}

bool OnlineSession::statusIsError() const {
    std::lock_guard lock(mutex_);
    return statusIsError_;
}

std::vector<LanGame> OnlineSession::games() const {
    std::lock_guard lock(mutex_);
    return games_;
}

// games_ is left alone, so the previous list stays available while a new search runs or after one
// fails.
void OnlineSession::setStatus(std::string text, bool isError) {
    std::lock_guard lock(mutex_);
    status_ = std::move(text);
    statusIsError_ = isError;
}

// A std::string must not be built from a null pointer, so an unnamed result gives an empty text.
std::string OnlineSession::resultName(eos::Result result) const {
    const char* name = api_.resultToString(result);
    return name != nullptr ? name : "";
}

void OnlineSession::threadMain() {
    setStatus("Signing in to Epic Online Services...", false);

    eos::InitializeOptions init;
    init.productName = "Brackwenhold";
    init.productVersion = "1.0";
    const eos::Result initResult = api_.initialize(&init);
    // AlreadyConfigured means the SDK was initialized earlier in this process, which is good
    // enough to go on.
    if (initResult != eos::Result::Success && initResult != eos::Result::AlreadyConfigured) {
        setStatus("EOS failed to start: " + resultName(initResult) + ".", true);
        busy_ = false;
        return;
    }

    std::string keys[EosKeyCount];
    bool complete = true;
    for (int i = 0; i < EosKeyCount; ++i) {
        keys[i] = readEosKey(eosKeys[i].variable, eosKeys[i].key, eosIniPath_);
        complete = complete && !keys[i].empty();
    }
    // From here on initialize has succeeded, so each early exit calls shutdown before it clears
    // busy_.
    if (!complete) {
        setStatus("No Epic Online Services keys: eos.ini is missing or incomplete.", true);
        api_.shutdown();
        busy_ = false;
        return;
    }

    // A folder that cannot be created does not end the sign-in here. cacheText and keys are named
    // locals because the options hold only raw pointers into them, which must stay valid through
    // platformCreate.
    const std::filesystem::path cache = environment_.launcherFolder / "eos_cache";
    std::error_code ignored;
    std::filesystem::create_directories(cache, ignored);
    const std::string cacheText = pathToUtf8(cache);

    eos::PlatformOptions options;
    options.productId = keys[ProductId].c_str();
    options.sandboxId = keys[SandboxId].c_str();
    options.deploymentId = keys[DeploymentId].c_str();
    options.clientCredentials.clientId = keys[ClientId].c_str();
    options.clientCredentials.clientSecret = keys[ClientSecret].c_str();
    options.isServer = false;
    options.flags = eos::PlatformFlagDisableOverlay;
    options.cacheDirectory = cacheText.c_str();
    platform_ = api_.platformCreate(&options);
    if (platform_ == nullptr) {
        setStatus("EOS couldn't start: check the IDs in eos.ini.", true);
        api_.shutdown();
        busy_ = false;
        return;
    }

    // A failed or stopped sign-in has set any status it needs and falls through to the same
    // cleanup as a finished loop.
    if (signInWithDeviceId()) {
        lobby_ = api_.platformGetLobbyInterface(platform_);
        // The first search follows the sign-in without the GUI asking for it.
        searchRequested_ = true;
        while (!stop_) {
            // The flag is cleared before the search starts, so a request arriving during the
            // search survives and causes another one.
            if (searchRequested_.exchange(false)) {
                busy_ = true;
                searchLanGames();
            }
            busy_ = false;
            // The SDK makes progress only when ticked, so ticking goes on between searches. The
            // short sleep also bounds how long an idle loop takes to notice stop_.
            api_.platformTick(platform_);
            std::this_thread::sleep_for(50ms);
        }
    }

    busy_ = false;
    // The platform has to be released before the SDK is shut down.
    api_.platformRelease(platform_);
    platform_ = nullptr;
    api_.shutdown();
}

// Gets a device ID, logs in with it and, if that ID has no user yet, creates one. False means
// either a failure, with its status set, or a stop, with the status unchanged.
bool OnlineSession::signInWithDeviceId() {
    connect_ = api_.platformGetConnectInterface(platform_);

    // Must come before the call: a true left from an earlier step would end the wait at once with
    // the old result.
    done_ = false;
    eos::CreateDeviceIdOptions device;
    device.deviceModel = "PC Windows";
    api_.connectCreateDeviceId(connect_, &device, this, onCreateDeviceIdDone);
    if (!waitForCallback()) {
        return false;
    }
    // DuplicateNotAllowed is the usual answer on later runs, when this PC already has its device
    // ID.
    if (lastResult_ != eos::Result::Success && lastResult_ != eos::Result::DuplicateNotAllowed) {
        setStatus("Couldn't sign in to Epic (device ID: " + resultName(lastResult_) + ").", true);
        return false;
    }

    done_ = false;
    eos::ConnectCredentials credentials;
    credentials.token = nullptr;
    credentials.type = eos::ExternalCredentialType::DeviceIdAccessToken;
    eos::UserLoginInfo user;
    user.displayName = "Player";
    eos::LoginOptions login;
    login.credentials = &credentials;
    login.userLoginInfo = &user;
    api_.connectLogin(connect_, &login, this, onLoginDone);
    if (!waitForCallback()) {
        return false;
    }

    // InvalidUser with a continuance token means the login worked but no user belongs to it yet,
    // and the token is what allows creating one.
    if (lastResult_ == eos::Result::InvalidUser && continuanceToken_ != nullptr) {
        done_ = false;
        eos::CreateUserOptions create;
        create.continuanceToken = continuanceToken_;
        api_.connectCreateUser(connect_, &create, this, onCreateUserDone);
        if (!waitForCallback()) {
            return false;
        }
    }
    // Judges whichever step ran last, the login or the user creation, since both callbacks fill
    // the same two fields.
    if (lastResult_ == eos::Result::Success && localUserId_ != nullptr) {
        return true;
    }
    setStatus("Couldn't sign in to Epic (" + resultName(lastResult_) + ").", true);
    return false;
}

// Returns false only for a stop, so callers leave without setting an error. done_ needs no lock
// because the callback that sets it runs inside platformTick on this same thread.
bool OnlineSession::waitForCallback() {
    while (!done_) {
        if (stop_) {
            return false;
        }
        api_.platformTick(platform_);
        std::this_thread::sleep_until(std::chrono::steady_clock::now() + 5ms);
    }
    return true;
}

// Keeps only the result code, which is why the lobby search uses it as its callback too.
void OnlineSession::onCreateDeviceIdDone(const eos::ResultCallbackInfo* info) {
    auto* self = static_cast<OnlineSession*>(info->clientData);
    self->lastResult_ = info->resultCode;
    self->done_ = true;
}

void OnlineSession::onLoginDone(const eos::LoginCallbackInfo* info) {
    auto* self = static_cast<OnlineSession*>(info->clientData);
    self->lastResult_ = info->resultCode;
    self->localUserId_ = info->localUserId;
    self->continuanceToken_ = info->continuanceToken;
    self->done_ = true;
}

void OnlineSession::onCreateUserDone(const eos::CreateUserCallbackInfo* info) {
    auto* self = static_cast<OnlineSession*>(info->clientData);
    self->lastResult_ = info->resultCode;
    self->localUserId_ = info->localUserId;
    self->done_ = true;
}

// Gives an empty text for a null or unconvertible ID. The search relies on that to drop lobbies
// without a readable owner.
std::string OnlineSession::productUserIdText(eos::ProductUserId id) const {
    if (id == nullptr) {
        return {};
    }
    char buffer[eos::ProductUserIdMaxLength] = {};
    int32_t length = eos::ProductUserIdMaxLength;
    if (api_.productUserIdToString(id, buffer, &length) != eos::Result::Success) {
        return {};
    }
    buffer[eos::ProductUserIdMaxLength - 1] = '\0';
    return buffer;
}

// A missing attribute and one that is not a string both give an empty text. The text is copied
// before the release because the characters belong to the attribute.
std::string OnlineSession::lobbyAttributeText(eos::LobbyDetailsHandle details, const char* key) const {
    eos::LobbyDetailsCopyAttributeByKeyOptions options;
    options.attrKey = key;
    eos::LobbyAttribute* attribute = nullptr;
    if (api_.lobbyDetailsCopyAttributeByKey(details, &options, &attribute) != eos::Result::Success ||
        attribute == nullptr) {
        return {};
    }
    std::string text;
    const eos::AttributeData* data = attribute->data;
    if (data != nullptr && data->valueType == eos::AttributeType::String && data->value.asUtf8 != nullptr) {
        text = data->value.asUtf8;
    }
    api_.lobbyAttributeRelease(attribute);
    return text;
}

// An attribute of another type counts as missing, so a LIST stored as text yields the fallback.
int64_t OnlineSession::lobbyAttributeNumber(eos::LobbyDetailsHandle details, const char* key, int64_t fallback) const {
    eos::LobbyDetailsCopyAttributeByKeyOptions options;
    options.attrKey = key;
    eos::LobbyAttribute* attribute = nullptr;
    if (api_.lobbyDetailsCopyAttributeByKey(details, &options, &attribute) != eos::Result::Success ||
        attribute == nullptr) {
        return fallback;
    }
    int64_t value = fallback;
    const eos::AttributeData* data = attribute->data;
    if (data != nullptr && data->valueType == eos::AttributeType::Int64) {
        value = data->value.asInt64;
    }
    api_.lobbyAttributeRelease(attribute);
    return value;
}

// Each early return leaves games_ as the last completed search set it.
void OnlineSession::searchLanGames() {
    setStatus("Looking for games on your network...", false);

    const std::vector<Subnet> nets = localSubnets(environment_.adapterAddresses());
    if (nets.empty()) {
        setStatus("This PC isn't on a home network (no 10.x, 172.16-31.x or 192.168.x address).", true);
        return;
    }

    eos::CreateLobbySearchOptions create;
    create.maxResults = maxLobbies;
    eos::LobbySearchHandle search = nullptr;
    const eos::Result created = api_.lobbyCreateLobbySearch(lobby_, &create, &search);
    if (created != eos::Result::Success) {
        setStatus("Lobby search failed: " + resultName(created) + ".", true);
        return;
    }

    // Narrows the search to this program's lobbies; the network check is made on the results
    // below.
    eos::AttributeData bucket;
    bucket.key = bucketKey;
    bucket.value.asUtf8 = bucketValue;
    bucket.valueType = eos::AttributeType::String;
    eos::LobbySearchSetParameterOptions parameter;
    parameter.parameter = &bucket;
    parameter.comparisonOp = eos::ComparisonOp::Equal;
    api_.lobbySearchSetParameter(search, &parameter);

    done_ = false;
    eos::LobbySearchFindOptions find;
    find.localUserId = localUserId_;
    api_.lobbySearchFind(search, &find, this, onCreateDeviceIdDone);
    if (!waitForCallback()) {
        api_.lobbySearchRelease(search);
        // The wait was cut short by a stop, so there is no failure to report.
        return;
    }
    // NotFound is an ordinary empty result: it skips the loop below and ends as "No one on your
    // network is hosting right now."
    if (lastResult_ != eos::Result::Success && lastResult_ != eos::Result::NotFound) {
        api_.lobbySearchRelease(search);
        setStatus("Lobby search failed: " + resultName(lastResult_) +
                      ". Lobbies must be allowed in the client policy on the Epic Dev Portal.",
                  true);
        return;
    }

    std::vector<LanGame> found;
    if (lastResult_ == eos::Result::Success) {
        const std::string own = productUserIdText(localUserId_);
        eos::LobbySearchGetSearchResultCountOptions countOptions;
        const uint32_t count = api_.lobbySearchGetSearchResultCount(search, &countOptions);
        for (uint32_t index = 0; index < count; ++index) {
            eos::LobbySearchCopySearchResultByIndexOptions copy;
            copy.lobbyIndex = index;
            eos::LobbyDetailsHandle details = nullptr;
            if (api_.lobbySearchCopySearchResultByIndex(search, &copy, &details) != eos::Result::Success ||
                details == nullptr) {
                // One lobby that cannot be copied is passed over without losing the rest.
                continue;
            }
            eos::LobbyDetailsCopyInfoOptions infoOptions;
            eos::LobbyDetailsInfo* info = nullptr;
            if (api_.lobbyDetailsCopyInfo(details, &infoOptions, &info) != eos::Result::Success || info == nullptr) {
                api_.lobbyDetailsRelease(details);
                continue;
            }

            LanGame game;
            game.ownerId = productUserIdText(info->lobbyOwnerUserId);
            // Capped before the cast to stay positive as an int: 4294967295 becomes 1073741824,
            // while a direct cast would give -1 and hide the lobby.
            game.availableSlots = static_cast<int>(std::min<uint32_t>(info->availableSlots, 1u << 30));
            game.name = plainLobbyText(lobbyAttributeText(details, "NAME"), lobbyNameMaxBytes);
            game.code = plainLobbyText(lobbyAttributeText(details, "CODE"), lobbyCodeMaxBytes);
            // A lobby without LIST is shown; only an explicit 0 hides it.
            const int64_t listed = lobbyAttributeNumber(details, "LIST", 1);
            // Clamped while still 64 bits wide, so a huge value cannot wrap in the cast: 0 gives
            // 1, 25 gives 10, and a missing value gives 3.
            game.delay = static_cast<int>(std::clamp<int64_t>(lobbyAttributeNumber(details, "DELAY", 3), 1, 10));
            if (game.name.empty()) {
                game.name = "Player";
            }
            // Without the first test, two IDs that both failed to convert would compare equal and
            // mark a foreign lobby as this PC's.
            game.isOwn = !own.empty() && game.ownerId == own;
            // This PC's lobby needs no LAN match, but it still has to pass the slot and LIST
            // tests.
            const bool onThisNetwork =
                game.isOwn || anySubnetsOverlap(parseSubnets(lobbyAttributeText(details, "LAN")), nets);
            if (!game.ownerId.empty() && game.availableSlots > 0 && listed != 0 && onThisNetwork) {
                found.push_back(std::move(game));
            }

            api_.lobbyDetailsInfoRelease(info);
            api_.lobbyDetailsRelease(details);
        }
    }

    api_.lobbySearchRelease(search);
    // Locked only after the last SDK call. The count is taken before the list is moved, and both
    // change under one lock, so the number shown belongs to the list.
    std::lock_guard lock(mutex_);
    status_ = gamesFoundText(found.size());
    statusIsError_ = false;
    games_ = std::move(found);
}

} // namespace bkw
