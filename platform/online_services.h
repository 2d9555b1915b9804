#pragma once

// The online-services SDK (Epic Online Services) as the launcher uses it: device-ID sign-in and
// one lobby search. The calls, options and callbacks mirror the SDK's C interface one to one, so
// an implementation over the real library only forwards them. Each platform supplies one table;
// tests hand the launcher another.
//
// As in the SDK, every call and every completion callback happens on one thread, and callbacks
// run only inside `platformTick`.

#include <cstdint>

namespace bkw::eos {

// The SDK's result codes; values not named here pass through as they are.
enum class Result : int32_t {
    Success = 0,
    InvalidUser = 3,
    AlreadyConfigured = 15,
    NotImplemented = 16,
    NotFound = 18,
    DuplicateNotAllowed = 24,
};

struct PlatformObject;
struct ConnectObject;
struct LobbyObject;
struct LobbySearchObject;
struct LobbyDetailsObject;
struct ProductUserIdObject;
struct ContinuanceTokenObject;
using PlatformHandle = PlatformObject*;
using ConnectHandle = ConnectObject*;
using LobbyHandle = LobbyObject*;
using LobbySearchHandle = LobbySearchObject*;
using LobbyDetailsHandle = LobbyDetailsObject*;
using ProductUserId = ProductUserIdObject*;
using ContinuanceToken = ContinuanceTokenObject*;

enum class ExternalCredentialType : int32_t { DeviceIdAccessToken = 10 };
enum class AttributeType : int32_t { Boolean = 0, Int64 = 1, Double = 2, String = 3 };
enum class ComparisonOp : int32_t { Equal = 0 };

inline constexpr uint64_t PlatformFlagDisableOverlay = 2;
// Buffer size for a product user id's text, terminator included.
inline constexpr int32_t ProductUserIdMaxLength = 33;

struct InitializeOptions {
    int32_t apiVersion = 5;
    const char* productName = nullptr;
    const char* productVersion = nullptr;
};

struct ClientCredentials {
    const char* clientId = nullptr;
    const char* clientSecret = nullptr;
};

struct PlatformOptions {
    int32_t apiVersion = 15;
    const char* productId = nullptr;
    const char* sandboxId = nullptr;
    const char* deploymentId = nullptr;
    ClientCredentials clientCredentials;
    bool isServer = false;
    uint64_t flags = 0;
    const char* cacheDirectory = nullptr;
};

struct CreateDeviceIdOptions {
    int32_t apiVersion = 1;
    const char* deviceModel = nullptr;
};

struct ConnectCredentials {
    int32_t apiVersion = 1;
    const char* token = nullptr;
    ExternalCredentialType type = ExternalCredentialType::DeviceIdAccessToken;
};

struct UserLoginInfo {
    int32_t apiVersion = 2;
    const char* displayName = nullptr;
    const char* nsaIdToken = nullptr;
};

struct LoginOptions {
    int32_t apiVersion = 2;
    const ConnectCredentials* credentials = nullptr;
    const UserLoginInfo* userLoginInfo = nullptr;
};

struct CreateUserOptions {
    int32_t apiVersion = 1;
    ContinuanceToken continuanceToken = nullptr;
};

struct CreateLobbySearchOptions {
    int32_t apiVersion = 1;
    uint32_t maxResults = 0;
};

struct AttributeData {
    int32_t apiVersion = 1;
    const char* key = nullptr;
    union {
        int64_t asInt64;
        double asDouble;
        bool asBool;
        const char* asUtf8;
    } value{};
    AttributeType valueType = AttributeType::String;
};

struct LobbySearchSetParameterOptions {
    int32_t apiVersion = 1;
    const AttributeData* parameter = nullptr;
    ComparisonOp comparisonOp = ComparisonOp::Equal;
};

struct LobbySearchFindOptions {
    int32_t apiVersion = 1;
    ProductUserId localUserId = nullptr;
};

struct LobbySearchGetSearchResultCountOptions {
    int32_t apiVersion = 1;
};

struct LobbySearchCopySearchResultByIndexOptions {
    int32_t apiVersion = 1;
    uint32_t lobbyIndex = 0;
};

struct LobbyDetailsCopyInfoOptions {
    int32_t apiVersion = 1;
};

struct LobbyDetailsCopyAttributeByKeyOptions {
    int32_t apiVersion = 1;
    const char* attrKey = nullptr;
};

struct LobbyDetailsInfo {
    ProductUserId lobbyOwnerUserId = nullptr;
    uint32_t availableSlots = 0;
};

struct LobbyAttribute {
    const AttributeData* data = nullptr;
};

// Device-ID creation and lobby search complete with the same information.
struct ResultCallbackInfo {
    Result resultCode = Result::Success;
    void* clientData = nullptr;
};

struct LoginCallbackInfo {
    Result resultCode = Result::Success;
    void* clientData = nullptr;
    ProductUserId localUserId = nullptr;
    ContinuanceToken continuanceToken = nullptr;
};

struct CreateUserCallbackInfo {
    Result resultCode = Result::Success;
    void* clientData = nullptr;
    ProductUserId localUserId = nullptr;
};

using ResultCallback = void (*)(const ResultCallbackInfo* info);
using LoginCallback = void (*)(const LoginCallbackInfo* info);
using CreateUserCallback = void (*)(const CreateUserCallbackInfo* info);

struct OnlineServicesApi {
    Result (*initialize)(const InitializeOptions* options);
    PlatformHandle (*platformCreate)(const PlatformOptions* options);
    ConnectHandle (*platformGetConnectInterface)(PlatformHandle platform);
    LobbyHandle (*platformGetLobbyInterface)(PlatformHandle platform);
    void (*platformTick)(PlatformHandle platform);
    void (*connectCreateDeviceId)(ConnectHandle connect, const CreateDeviceIdOptions* options,
                                  void* clientData, ResultCallback done);
    void (*connectLogin)(ConnectHandle connect, const LoginOptions* options, void* clientData,
                         LoginCallback done);
    void (*connectCreateUser)(ConnectHandle connect, const CreateUserOptions* options,
                              void* clientData, CreateUserCallback done);
    Result (*lobbyCreateLobbySearch)(LobbyHandle lobby, const CreateLobbySearchOptions* options,
                                     LobbySearchHandle* search);
    Result (*lobbySearchSetParameter)(LobbySearchHandle search,
                                      const LobbySearchSetParameterOptions* options);
    void (*lobbySearchFind)(LobbySearchHandle search, const LobbySearchFindOptions* options,
                            void* clientData, ResultCallback done);
    uint32_t (*lobbySearchGetSearchResultCount)(LobbySearchHandle search,
                                                const LobbySearchGetSearchResultCountOptions* options);
    Result (*lobbySearchCopySearchResultByIndex)(LobbySearchHandle search,
                                                 const LobbySearchCopySearchResultByIndexOptions* options,
                                                 LobbyDetailsHandle* details);
    Result (*lobbyDetailsCopyInfo)(LobbyDetailsHandle details, const LobbyDetailsCopyInfoOptions* options,
                                   LobbyDetailsInfo** info);
    Result (*lobbyDetailsCopyAttributeByKey)(LobbyDetailsHandle details,
                                             const LobbyDetailsCopyAttributeByKeyOptions* options,
                                             LobbyAttribute** attribute);
    // `length` holds the buffer's size on entry and the text's length with terminator on success.
    Result (*productUserIdToString)(ProductUserId id, char* buffer, int32_t* length);
    const char* (*resultToString)(Result result);
    void (*lobbyAttributeRelease)(LobbyAttribute* attribute);
    void (*lobbyDetailsInfoRelease)(LobbyDetailsInfo* info);
    void (*lobbyDetailsRelease)(LobbyDetailsHandle details);
    void (*lobbySearchRelease)(LobbySearchHandle search);
    void (*platformRelease)(PlatformHandle platform);
    Result (*shutdown)();
};

// This platform's implementation.
const OnlineServicesApi& platformOnlineServices();

// The SDK's name of a result code ("EOS_NotFound"), or "EOS_UnexpectedError" for a code it
// does not know; for implementations that have no SDK to ask.
const char* sdkResultName(Result result);

} // namespace bkw::eos
