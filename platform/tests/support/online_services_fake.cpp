/*
 * Plays the online services SDK from a script, behind the same function table as the real one.
 * Each entry point records its call and works on one shared state under one lock; asynchronous
 * calls only queue a completion, which a later platformTick runs on the caller's thread with the
 * lock released. Handles are addresses of objects the state owns, so releases can be matched and
 * leftovers counted. A test installs a script first, lets the code under test run, then reads back
 * the calls, the recorded arguments and the outstanding objects.
 */
#include "online_services_fake.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace bkw::eos {

// The empty types have no content because only their addresses matter, as handles to pass back.
struct PlatformObject {};
struct ConnectObject {};
struct LobbyObject {};
struct ProductUserIdObject {
    std::string text;
};
struct ContinuanceTokenObject {};
// Built up in steps: creation sets the limit, a parameter sets the bucket, and the completion of a
// find fills the results that later calls index. Without a bucket nothing matches.
struct LobbySearchObject {
    uint32_t maxResults = 0;
    std::string bucket;
    bool bucketSet = false;
    std::vector<fake::Lobby> results;
};
// Holds its own copy of the lobby, so it stays valid after the search is released or run again.
struct LobbyDetailsObject {
    fake::Lobby lobby;
};

namespace fake {

namespace {

// The attribute points at data, and data points into key and text beside it. The object must
// therefore stay where it is once linked, which is why it lives behind a unique_ptr.
struct AttributeCopy {
    LobbyAttribute attribute;
    AttributeData data;
    std::string key, text;
};

struct InfoCopy {
    LobbyDetailsInfo info;
};

// A completion waiting for a tick. The call name is what the script's stallOn is compared with.
struct Pending {
    std::string call;
    std::function<void()> run;
};

// The mutex guards all the other members, as tests and the code under test may use different
// threads.
struct State {
    std::mutex mutex;
    std::condition_variable called;
    Script script;
    Record record;
    std::vector<std::string> calls;
    bool initialized = false;
    bool stallReleased = false;
    PlatformObject platformObject;
    ConnectObject connectObject;
    LobbyObject lobbyObject;
    ContinuanceTokenObject continuanceToken;
    std::deque<ProductUserIdObject> userIds; // kept for the whole script: ids are never released
    // Holds at most one entry, because each successful create hands out the same object.
    std::map<PlatformObject*, int> platforms;
    // In this map and the three below, the raw handle is the key and the entry owns the object.
    // Erasing frees it, and a lookup tells whether a handle is still live.
    std::map<LobbySearchObject*, std::unique_ptr<LobbySearchObject>> searches;
    std::map<LobbyDetailsObject*, std::unique_ptr<LobbyDetailsObject>> details;
    std::map<LobbyDetailsInfo*, std::unique_ptr<InfoCopy>> infos;
    std::map<LobbyAttribute*, std::unique_ptr<AttributeCopy>> attributes;
    std::deque<Pending> pending;
};

State& state() {
    static State instance;
    return instance;
}

// Building a std::string from a null pointer is not allowed, so null is recorded as empty. Where
// the difference matters, as with the login token, a separate flag keeps it.
std::string text(const char* value) {
    return value != nullptr ? value : "";
}

// Every entry point starts here: the call is recorded under the lock that it then keeps.
std::unique_lock<std::mutex> enter(const char* name) {
    // The mutex is not recursive, so while the returned lock is held no other entry point or test
    // helper may be called. Callers have to keep the result in a variable, or the lock ends at
    // once.
    State& s = state();
    std::unique_lock lock(s.mutex);
    s.calls.emplace_back(name);
    s.called.notify_all();
    return lock;
}

// Adding at the end of a deque does not move its elements, so earlier ids stay valid. Each call
// makes a new object even for equal text, so ids have to be compared by text, not by address.
ProductUserId userIdFor(State& s, const std::string& textValue) {
    s.userIds.push_back(ProductUserIdObject{textValue});
    return &s.userIds.back();
}

// Expects the caller to hold the lock; the function it stores runs later without it.
void queue(State& s, const char* call, std::function<void()> run) {
    s.pending.push_back(Pending{call, std::move(run)});
}

// Erasing destroys the object. A handle that is not in the map, because it is null, foreign or
// already released, is only counted, so the test can check for it at the end.
template <typename Map, typename Key>
void release(State& s, Map& map, Key key) {
    if (map.erase(key) == 0) {
        ++s.record.releasedUnknown;
    }
}

Result initialize(const InitializeOptions* options) {
    auto lock = enter("EOS_Initialize");
    State& s = state();
    s.record.initialize = *options;
    // Copied as text because the caller's strings need not outlive the call.
    s.record.productName = text(options->productName);
    s.record.productVersion = text(options->productVersion);
    // A scripted failure leaves the state uninitialized. With a scripted Success, the first call
    // succeeds and the next gives AlreadyConfigured until shutdown.
    if (s.script.initializeResult == Result::Success) {
        if (s.initialized) {
            return Result::AlreadyConfigured;
        }
        s.initialized = true;
    }
    return s.script.initializeResult;
}

PlatformHandle platformCreate(const PlatformOptions* options) {
    auto lock = enter("EOS_Platform_Create");
    State& s = state();
    Record& r = s.record;
    r.platformApiVersion = options->apiVersion;
    r.productId = text(options->productId);
    r.sandboxId = text(options->sandboxId);
    r.deploymentId = text(options->deploymentId);
    r.clientId = text(options->clientCredentials.clientId);
    r.clientSecret = text(options->clientCredentials.clientSecret);
    r.isServer = options->isServer;
    r.platformFlags = options->flags;
    r.cacheDirectory = text(options->cacheDirectory);
    // Checked after the options are recorded, so a test can inspect them even when creation fails.
    if (!s.initialized || s.script.platformCreateFails) {
        return nullptr;
    }
    ++s.platforms[&s.platformObject];
    return &s.platformObject;
}

ConnectHandle platformGetConnectInterface(PlatformHandle platform) {
    auto lock = enter("EOS_Platform_GetConnectInterface");
    return platform != nullptr ? &state().connectObject : nullptr;
}

LobbyHandle platformGetLobbyInterface(PlatformHandle platform) {
    auto lock = enter("EOS_Platform_GetLobbyInterface");
    return platform != nullptr ? &state().lobbyObject : nullptr;
}

// Moves the due completions out under the lock and runs them after letting it go, in the order
// they were queued.
void platformTick(PlatformHandle platform) {
    std::vector<std::function<void()>> due;
    {
        auto lock = enter("EOS_Platform_Tick");
        State& s = state();
        // A null or released platform runs nothing, though the tick itself has been recorded.
        if (platform == nullptr || s.platforms.count(platform) == 0) {
            return;
        }
        // Held completions keep their order and return to the queue. With stallOn set to
        // "EOS_Connect_Login", logins wait here while other completions run.
        std::deque<Pending> held;
        for (Pending& p : s.pending) {
            if (!s.stallReleased && p.call == s.script.stallOn) {
                held.push_back(std::move(p));
            } else {
                due.push_back(std::move(p.run));
            }
        }
        // Completions queued by the callbacks below go into this fresh queue and so wait for the
        // next tick.
        s.pending = std::move(held);
    }
    // The code under test may call back into the fake from its callbacks.
    for (auto& run : due) {
        run();
    }
}

void connectCreateDeviceId(ConnectHandle, const CreateDeviceIdOptions* options, void* clientData,
                           ResultCallback done) {
    auto lock = enter("EOS_Connect_CreateDeviceId");
    State& s = state();
    s.record.deviceModel = text(options->deviceModel);
    // Fixed when the call is made, so a later changeScript does not alter it. A find, in contrast,
    // reads its result during the tick.
    const Result result = s.script.createDeviceIdResult;
    queue(s, "EOS_Connect_CreateDeviceId", [=] {
        ResultCallbackInfo info{result, clientData};
        done(&info);
    });
}

void connectLogin(ConnectHandle, const LoginOptions* options, void* clientData, LoginCallback done) {
    auto lock = enter("EOS_Connect_Login");
    State& s = state();
    Record& r = s.record;
    r.loginApiVersion = options->apiVersion;
    r.loginType = options->credentials->type;
    r.loginTokenNull = options->credentials->token == nullptr;
    r.loginDisplayName = text(options->userLoginInfo->displayName);
    LoginCallbackInfo info{s.script.loginResult, clientData, nullptr, nullptr};
    if (info.resultCode == Result::Success && s.script.loginGivesUser) {
        info.localUserId = userIdFor(s, s.script.userId);
    }
    // Independent of the result code, so a script can pair a failed login with a token for
    // connectCreateUser.
    if (s.script.loginGivesContinuanceToken) {
        info.continuanceToken = &s.continuanceToken;
    }
    // The closure holds its own copy of info, and the callback gets the address of that copy,
    // which is good only while the callback runs.
    queue(s, "EOS_Connect_Login", [=] { done(&info); });
}

void connectCreateUser(ConnectHandle, const CreateUserOptions* options, void* clientData,
                       CreateUserCallback done) {
    auto lock = enter("EOS_Connect_CreateUser");
    State& s = state();
    // There is a single token object, so comparing addresses shows whether the caller passed on
    // the one from the login.
    s.record.createUserWithLoginToken = options->continuanceToken == &s.continuanceToken;
    CreateUserCallbackInfo info{s.script.createUserResult, clientData, nullptr};
    if (info.resultCode == Result::Success) {
        info.localUserId = userIdFor(s, s.script.userId);
    }
    queue(s, "EOS_Connect_CreateUser", [=] { done(&info); });
}

Result lobbyCreateLobbySearch(LobbyHandle, const CreateLobbySearchOptions* options, LobbySearchHandle* search) {
    auto lock = enter("EOS_Lobby_CreateLobbySearch");
    State& s = state();
    s.record.maxResults = options->maxResults;
    *search = nullptr;
    if (s.script.createSearchResult != Result::Success) {
        return s.script.createSearchResult;
    }
    auto object = std::make_unique<LobbySearchObject>();
    object->maxResults = options->maxResults;
    *search = object.get();
    // The key is right in either order of evaluation: std::move is only a cast, and ownership
    // changes hands inside emplace, after get has been evaluated.
    s.searches.emplace(object.get(), std::move(object));
    return Result::Success;
}

Result lobbySearchSetParameter(LobbySearchHandle search, const LobbySearchSetParameterOptions* options) {
    auto lock = enter("EOS_LobbySearch_SetParameter");
    State& s = state();
    Record& r = s.record;
    const AttributeData& p = *options->parameter;
    r.parameterKey = text(p.key);
    r.parameterType = p.valueType;
    r.parameterValue = p.valueType == AttributeType::String ? text(p.value.asUtf8) : "";
    r.parameterOp = options->comparisonOp;
    // Only an equality test on a text "bucket" affects the search. Other parameters are recorded
    // and accepted, but filter nothing.
    if (r.parameterKey == "bucket" && p.valueType == AttributeType::String &&
        options->comparisonOp == ComparisonOp::Equal) {
        search->bucket = r.parameterValue;
        search->bucketSet = true;
    }
    return Result::Success;
}

void lobbySearchFind(LobbySearchHandle search, const LobbySearchFindOptions* options, void* clientData,
                     ResultCallback done) {
    auto lock = enter("EOS_LobbySearch_Find");
    State& s = state();
    // Compares the text, since each login creates a new id object.
    s.record.findWithSignedInUser = options->localUserId != nullptr && options->localUserId->text == s.script.userId;
    queue(s, "EOS_LobbySearch_Find", [search, clientData, done] {
        Result result;
        {
            State& st = state();
            std::lock_guard inner(st.mutex);
            result = st.script.findResult;
            // The search may have been released between the call and the tick, so the pointer is
            // looked up before it is followed.
            const bool live = st.searches.count(search) != 0;
            if (live) {
                // Cleared even when the find is scripted to fail, so hits from an earlier find do
                // not linger.
                search->results.clear();
            }
            if (live && result == Result::Success) {
                for (const Lobby& lobby : st.script.lobbies) {
                    // Takes matches in script order up to the limit: with maxResults 2 and three
                    // lobbies in the bucket, the first two are kept.
                    if (search->bucketSet && lobby.bucket == search->bucket &&
                        search->results.size() < search->maxResults) {
                        search->results.push_back(lobby);
                    }
                }
                if (search->results.empty()) {
                    result = Result::NotFound;
                }
            }
        }
        ResultCallbackInfo info{result, clientData};
        // Runs after the inner lock has ended, so the callback can read the results through the
        // other entry points.
        done(&info);
    });
}

uint32_t lobbySearchGetSearchResultCount(LobbySearchHandle search, const LobbySearchGetSearchResultCountOptions*) {
    // The handle is followed without a lookup here and in the calls below, so it must not have
    // been released.
    auto lock = enter("EOS_LobbySearch_GetSearchResultCount");
    return static_cast<uint32_t>(search->results.size());
}

Result lobbySearchCopySearchResultByIndex(LobbySearchHandle search,
                                          const LobbySearchCopySearchResultByIndexOptions* options,
                                          LobbyDetailsHandle* details) {
    auto lock = enter("EOS_LobbySearch_CopySearchResultByIndex");
    State& s = state();
    *details = nullptr;
    // Valid indexes run from 0 to size - 1; an index equal to the size already gives NotFound.
    if (options->lobbyIndex >= search->results.size()) {
        return Result::NotFound;
    }
    const Lobby& lobby = search->results[options->lobbyIndex];
    if (lobby.detailsCopyFails) {
        return Result::NotFound;
    }
    auto object = std::make_unique<LobbyDetailsObject>(LobbyDetailsObject{lobby});
    *details = object.get();
    s.details.emplace(object.get(), std::move(object));
    return Result::Success;
}

Result lobbyDetailsCopyInfo(LobbyDetailsHandle details, const LobbyDetailsCopyInfoOptions*, LobbyDetailsInfo** info) {
    auto lock = enter("EOS_LobbyDetails_CopyInfo");
    State& s = state();
    *info = nullptr;
    if (details->lobby.infoCopyFails) {
        return Result::NotFound;
    }
    auto copy = std::make_unique<InfoCopy>();
    copy->info.availableSlots = details->lobby.availableSlots;
    // A lobby without an owner id leaves the field at its default.
    if (!details->lobby.ownerId.empty()) {
        copy->info.lobbyOwnerUserId = userIdFor(s, details->lobby.ownerId);
    }
    *info = &copy->info;
    // Keyed by the address of the inner info, because that is the pointer the caller later hands
    // to the release function.
    s.infos.emplace(&copy->info, std::move(copy));
    return Result::Success;
}

Result lobbyDetailsCopyAttributeByKey(LobbyDetailsHandle details, const LobbyDetailsCopyAttributeByKeyOptions* options,
                                      LobbyAttribute** attribute) {
    auto lock = enter("EOS_LobbyDetails_CopyAttributeByKey");
    State& s = state();
    *attribute = nullptr;
    const std::string key = text(options->attrKey);
    const auto& list = details->lobby.attributes;
    // If a key occurs twice, the first attribute wins.
    const auto found = std::find_if(list.begin(), list.end(), [&](const Attribute& a) { return a.key == key; });
    if (found == list.end()) {
        return Result::NotFound;
    }
    // An attribute that exists but is scripted to fail gives another code than a missing one, so
    // callers can be tested on both.
    if (found->copyFails) {
        return Result::NotImplemented;
    }
    auto copy = std::make_unique<AttributeCopy>();
    copy->key = found->key;
    copy->text = found->asText;
    // Points into the copy's own string, so it has to be set after the text is in place and stays
    // good until the attribute is released.
    copy->data.key = copy->key.c_str();
    copy->data.valueType = found->type;
    if (found->type == AttributeType::String) {
        copy->data.value.asUtf8 = copy->text.c_str();
    } else {
        copy->data.value.asInt64 = found->asInt64;
    }
    copy->attribute.data = &copy->data;
    *attribute = &copy->attribute;
    s.attributes.emplace(&copy->attribute, std::move(copy));
    return Result::Success;
}

Result productUserIdToString(ProductUserId id, char* buffer, int32_t* length) {
    auto lock = enter("EOS_ProductUserId_ToString");
    // The length goes in as the buffer size and comes out as the bytes written, both counting the
    // closing zero. An id "abc" needs 4; with 3 the call fails and leaves buffer and length
    // untouched.
    if (id == nullptr || *length < static_cast<int32_t>(id->text.size()) + 1) {
        return Result::NotImplemented;
    }
    std::memcpy(buffer, id->text.c_str(), id->text.size() + 1);
    *length = static_cast<int32_t>(id->text.size()) + 1;
    return Result::Success;
}

const char* resultToString(Result result) {
    auto lock = enter("EOS_EResult_ToString");
    return sdkResultName(result);
}

void lobbyAttributeRelease(LobbyAttribute* attribute) {
    auto lock = enter("EOS_Lobby_Attribute_Release");
    release(state(), state().attributes, attribute);
}

void lobbyDetailsInfoRelease(LobbyDetailsInfo* info) {
    auto lock = enter("EOS_LobbyDetails_Info_Release");
    release(state(), state().infos, info);
}

void lobbyDetailsRelease(LobbyDetailsHandle details) {
    auto lock = enter("EOS_LobbyDetails_Release");
    release(state(), state().details, details);
}

void lobbySearchRelease(LobbySearchHandle search) {
    auto lock = enter("EOS_LobbySearch_Release");
    release(state(), state().searches, search);
}

void platformRelease(PlatformHandle platform) {
    auto lock = enter("EOS_Platform_Release");
    State& s = state();
    // Removes the platform whole, so a second release is counted as unknown and leaves the queue
    // alone.
    auto found = s.platforms.find(platform);
    if (found == s.platforms.end()) {
        ++s.record.releasedUnknown;
        return;
    }
    s.platforms.erase(found);
    // Completions that never ran die with the platform, as in the SDK.
    s.pending.clear();
}

Result shutdown() {
    auto lock = enter("EOS_Shutdown");
    State& s = state();
    // A second shutdown, or one without a successful initialize, fails. Objects still open are not
    // checked here; outstanding shows them.
    if (!s.initialized) {
        return Result::NotImplemented;
    }
    s.initialized = false;
    return Result::Success;
}

// Filled by position, so the order must follow the fields of OnlineServicesApi.
constexpr OnlineServicesApi table{
    initialize,
    platformCreate,
    platformGetConnectInterface,
    platformGetLobbyInterface,
    platformTick,
    connectCreateDeviceId,
    connectLogin,
    connectCreateUser,
    lobbyCreateLobbySearch,
    lobbySearchSetParameter,
    lobbySearchFind,
    lobbySearchGetSearchResultCount,
    lobbySearchCopySearchResultByIndex,
    lobbyDetailsCopyInfo,
    lobbyDetailsCopyAttributeByKey,
    productUserIdToString,
    resultToString,
    lobbyAttributeRelease,
    lobbyDetailsInfoRelease,
    lobbyDetailsRelease,
    lobbySearchRelease,
    platformRelease,
    shutdown,
};

} // namespace

Attribute textAttribute(std::string key, std::string value) {
    Attribute a;
    a.key = std::move(key);
    a.type = AttributeType::String;
    a.asText = std::move(value);
    return a;
}

Attribute numberAttribute(std::string key, int64_t value) {
    Attribute a;
    a.key = std::move(key);
    a.type = AttributeType::Int64;
    a.asInt64 = value;
    return a;
}

// Starts a test from nothing. It also destroys each object handed out before, ids included, so no
// code may still be using handles from the previous script.
void installScript(Script script) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.script = std::move(script);
    s.record = Record{};
    s.calls.clear();
    s.initialized = false;
    s.stallReleased = false;
    s.platforms.clear();
    s.searches.clear();
    s.details.clear();
    s.infos.clear();
    s.attributes.clear();
    s.pending.clear();
    s.userIds.clear();
}

// The change runs under the lock, so it must not call other functions of the fake, which would
// wait for that lock forever.
void changeScript(const std::function<void(Script&)>& change) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    change(s.script);
}

// Runs nothing itself: the held completions go out with the next tick. Holding back stays off
// until a new script is installed.
void releaseStall() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.stallReleased = true;
}

const OnlineServicesApi& api() {
    return table;
}

std::vector<std::string> calls() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.calls;
}

int callCount(const std::string& name) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return static_cast<int>(std::count(s.calls.begin(), s.calls.end(), name));
}

// Counts from the last installScript, so calls already made can satisfy it at once. The wait gives
// up the lock meanwhile, letting enter record and wake it; false means the time ran out.
bool waitForCall(const std::string& name, int count, std::chrono::milliseconds timeout) {
    State& s = state();
    std::unique_lock lock(s.mutex);
    return s.called.wait_for(lock, timeout, [&] {
        return std::count(s.calls.begin(), s.calls.end(), name) >= count;
    });
}

Record record() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.record;
}

// Taken under one lock, so the numbers belong to the same moment. User ids are left out because
// they are never released.
Outstanding outstanding() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    Outstanding o;
    o.platforms = static_cast<int>(s.platforms.size());
    o.searches = static_cast<int>(s.searches.size());
    o.details = static_cast<int>(s.details.size());
    o.infos = static_cast<int>(s.infos.size());
    o.attributes = static_cast<int>(s.attributes.size());
    o.pendingCallbacks = static_cast<int>(s.pending.size());
    o.initialized = s.initialized;
    return o;
}

} // namespace fake
} // namespace bkw::eos
