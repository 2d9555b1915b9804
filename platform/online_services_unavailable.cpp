// This build links no online-services SDK, on either platform. Every call behaves as the SDK
// would without a working library: initialisation fails with a result whose text says why, no
// platform can be created and no completion is ever scheduled, so a caller following the SDK's
// rules stops at its first step and reports the reason through its own error path.

#include "online_services.h"

namespace bkw::eos {

namespace {

Result initialize(const InitializeOptions*) { return Result::NotImplemented; }
PlatformHandle platformCreate(const PlatformOptions*) { return nullptr; }
ConnectHandle platformGetConnectInterface(PlatformHandle) { return nullptr; }
LobbyHandle platformGetLobbyInterface(PlatformHandle) { return nullptr; }
void platformTick(PlatformHandle) {}
void connectCreateDeviceId(ConnectHandle, const CreateDeviceIdOptions*, void*, ResultCallback) {}
void connectLogin(ConnectHandle, const LoginOptions*, void*, LoginCallback) {}
void connectCreateUser(ConnectHandle, const CreateUserOptions*, void*, CreateUserCallback) {}

Result lobbyCreateLobbySearch(LobbyHandle, const CreateLobbySearchOptions*, LobbySearchHandle* search) {
    *search = nullptr;
    return Result::NotImplemented;
}

Result lobbySearchSetParameter(LobbySearchHandle, const LobbySearchSetParameterOptions*) {
    return Result::NotImplemented;
}

void lobbySearchFind(LobbySearchHandle, const LobbySearchFindOptions*, void*, ResultCallback) {}
uint32_t lobbySearchGetSearchResultCount(LobbySearchHandle, const LobbySearchGetSearchResultCountOptions*) {
    return 0;
}

Result lobbySearchCopySearchResultByIndex(LobbySearchHandle, const LobbySearchCopySearchResultByIndexOptions*,
                                          LobbyDetailsHandle* details) {
    *details = nullptr;
    return Result::NotImplemented;
}

Result lobbyDetailsCopyInfo(LobbyDetailsHandle, const LobbyDetailsCopyInfoOptions*, LobbyDetailsInfo** info) {
    *info = nullptr;
    return Result::NotImplemented;
}

Result lobbyDetailsCopyAttributeByKey(LobbyDetailsHandle, const LobbyDetailsCopyAttributeByKeyOptions*,
                                      LobbyAttribute** attribute) {
    *attribute = nullptr;
    return Result::NotImplemented;
}

Result productUserIdToString(ProductUserId, char*, int32_t*) { return Result::NotImplemented; }

const char* resultToString(Result result) {
    if (result == Result::NotImplemented) {
        return "not available on this platform";
    }
    return sdkResultName(result);
}

void lobbyAttributeRelease(LobbyAttribute*) {}
void lobbyDetailsInfoRelease(LobbyDetailsInfo*) {}
void lobbyDetailsRelease(LobbyDetailsHandle) {}
void lobbySearchRelease(LobbySearchHandle) {}
void platformRelease(PlatformHandle) {}
Result shutdown() { return Result::NotImplemented; }

constexpr OnlineServicesApi unavailable{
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

const OnlineServicesApi& platformOnlineServices() {
    return unavailable;
}

} // namespace bkw::eos
