#pragma once

// A stand-in for the online-services SDK, for tests. It serves scripted lobbies, runs completion
// callbacks only inside its tick (on the thread that ticks, as the SDK does), can hold one kind
// of completion back, and records every call and every object it handed out, so a test can see
// what was asked and that everything was given back.
//
// The fake is one process-wide object, like the SDK. Tests configure it with `installScript`
// before the code under test starts calling, and may read it at any time from any thread.

#include "online_services.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace bkw::eos::fake {

struct Attribute {
    std::string key;
    AttributeType type = AttributeType::String;
    int64_t asInt64 = 0;
    std::string asText;
    bool copyFails = false;
};

Attribute textAttribute(std::string key, std::string value);
Attribute numberAttribute(std::string key, int64_t value);

struct Lobby {
    std::string bucket = "bkw:v1";
    std::string ownerId; // empty: the lobby has no owner id
    uint32_t availableSlots = 1;
    std::vector<Attribute> attributes;
    bool detailsCopyFails = false;
    bool infoCopyFails = false;
};

struct Script {
    Result initializeResult = Result::Success;
    bool platformCreateFails = false;
    Result createDeviceIdResult = Result::Success;
    Result loginResult = Result::Success;
    bool loginGivesUser = true; // when the login succeeds
    bool loginGivesContinuanceToken = false;
    Result createUserResult = Result::Success;
    std::string userId = "0002aa11bb22cc33dd44ee55ff667788";
    Result createSearchResult = Result::Success;
    Result findResult = Result::Success;
    std::vector<Lobby> lobbies;
    // SDK name of a call ("EOS_LobbySearch_Find") whose completion stays queued until
    // `releaseStall`; empty for none.
    std::string stallOn;
};

// What the code under test passed, copied when it was passed.
struct Record {
    InitializeOptions initialize;
    std::string productName, productVersion;
    int32_t platformApiVersion = 0;
    std::string productId, sandboxId, deploymentId, clientId, clientSecret, cacheDirectory;
    bool isServer = true;
    uint64_t platformFlags = 0;
    std::string deviceModel;
    int32_t loginApiVersion = 0;
    ExternalCredentialType loginType{};
    bool loginTokenNull = false;
    std::string loginDisplayName;
    bool createUserWithLoginToken = false;
    uint32_t maxResults = 0;
    std::string parameterKey, parameterValue;
    AttributeType parameterType{};
    ComparisonOp parameterOp{};
    bool findWithSignedInUser = false;
    int releasedUnknown = 0; // releases of objects the fake never handed out, or handed back twice
};

struct Outstanding {
    int platforms = 0, searches = 0, details = 0, infos = 0, attributes = 0;
    int pendingCallbacks = 0;
    bool initialized = false;
};

// Resets everything and makes `script` the behaviour from now on.
void installScript(Script script);
// Changes the behaviour of the calls made from now on (the lobbies that later searches find...).
void changeScript(const std::function<void(Script&)>& change);
void releaseStall();

const OnlineServicesApi& api();

std::vector<std::string> calls();
int callCount(const std::string& name);
// Waits until `name` has been called at least `count` times; false on timeout.
bool waitForCall(const std::string& name, int count, std::chrono::milliseconds timeout);
Record record();
Outstanding outstanding();

} // namespace bkw::eos::fake
