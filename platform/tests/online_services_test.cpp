/*
 * Exercises two tables of online service functions through the same interface. The platform's own
 * table must refuse each step without ever calling back, while the scripted fake must deliver
 * completions from the tick alone, on the ticking thread, and hold one kind back on request.
 */
#include "online_services.h"

#include "online_services_fake.h"

#include <gtest/gtest.h>

#include <thread>

namespace bkw::eos {
namespace {

void remember(const ResultCallbackInfo* info) {
    *static_cast<Result*>(info->clientData) = info->resultCode;
}

TEST(UnavailableOnlineServices, FailsAtTheFirstStepAndNeverCallsBack) {
    const OnlineServicesApi& api = platformOnlineServices();
    InitializeOptions init;
    const Result result = api.initialize(&init);
    EXPECT_EQ(result, Result::NotImplemented);
    EXPECT_STREQ(api.resultToString(result), "not available on this platform");
    EXPECT_STREQ(api.resultToString(Result::NotFound), "EOS_NotFound");
    PlatformOptions options;
    EXPECT_EQ(api.platformCreate(&options), nullptr);
    // Starts as Success so that a callback carrying a failure would show as a change.
    Result seen = Result::Success;
    CreateDeviceIdOptions device;
    api.connectCreateDeviceId(nullptr, &device, &seen, remember);
    api.platformTick(nullptr);
    EXPECT_EQ(seen, Result::Success) << "a callback ran";
    // Any non-null value serves here, as it is not followed; the failing call has to replace it
    // with null.
    LobbySearchHandle search = reinterpret_cast<LobbySearchHandle>(&seen);
    CreateLobbySearchOptions create;
    EXPECT_NE(api.lobbyCreateLobbySearch(nullptr, &create, &search), Result::Success);
    EXPECT_EQ(search, nullptr);
}

TEST(FakeOnlineServices, CallbacksRunOnlyInsideTheTickOnTheTickingThreadAndCanBeHeldBack) {
    fake::Script script;
    script.stallOn = "EOS_Connect_Login";
    fake::installScript(script);
    const OnlineServicesApi& api = fake::api();
    InitializeOptions init;
    ASSERT_EQ(api.initialize(&init), Result::Success);
    EXPECT_EQ(api.initialize(&init), Result::AlreadyConfigured);
    PlatformOptions options;
    const PlatformHandle platform = api.platformCreate(&options);
    ASSERT_NE(platform, nullptr);
    const ConnectHandle connect = api.platformGetConnectInterface(platform);

    struct Seen {
        Result result = Result::NotImplemented;
        std::thread::id thread;
    } seen;
    CreateDeviceIdOptions device;
    api.connectCreateDeviceId(connect, &device, &seen, [](const ResultCallbackInfo* info) {
        auto* s = static_cast<Seen*>(info->clientData);
        s->result = info->resultCode;
        s->thread = std::this_thread::get_id();
    });
    EXPECT_EQ(seen.result, Result::NotImplemented) << "called back outside the tick";
    std::thread ticker([&] { api.platformTick(platform); });
    // Taken before join, because a joined std::thread no longer has an id.
    const std::thread::id tickerId = ticker.get_id();
    ticker.join();
    EXPECT_EQ(seen.result, Result::Success);
    EXPECT_EQ(seen.thread, tickerId);

    bool loggedIn = false;
    ConnectCredentials credentials;
    UserLoginInfo user;
    LoginOptions login{2, &credentials, &user};
    api.connectLogin(connect, &login, &loggedIn, [](const LoginCallbackInfo* info) {
        *static_cast<bool*>(info->clientData) = info->localUserId != nullptr;
    });
    api.platformTick(platform);
    // The second tick shows that a held completion goes back into the queue instead of being lost
    // after one pass.
    api.platformTick(platform);
    EXPECT_FALSE(loggedIn) << "the held-back completion ran";
    EXPECT_EQ(fake::outstanding().pendingCallbacks, 1);
    fake::releaseStall();
    api.platformTick(platform);
    EXPECT_TRUE(loggedIn);

    api.platformRelease(platform);
    // Released twice on purpose: the second call finds no such platform and only raises
    // releasedUnknown to 1.
    api.platformRelease(platform);
    EXPECT_EQ(api.shutdown(), Result::Success);
    EXPECT_EQ(fake::record().releasedUnknown, 1);
    // One tick on the ticker thread, two while the login was held back and one after releaseStall
    // make 4.
    EXPECT_EQ(fake::callCount("EOS_Platform_Tick"), 4);
    EXPECT_EQ(fake::calls().front(), "EOS_Initialize");
    EXPECT_EQ(fake::calls().back(), "EOS_Shutdown");
}

} // namespace
} // namespace bkw::eos
