// The Co-op and LAN pages drawn without a window: a GUI context of its own, one frame at a time,
// with everything the frame writes captured as text.

#include "coop_page.h"
#include "join_code_field.h"
#include "lan_page.h"
#include "launcher_app.h"
#include "launcher_utilities.h"
#include "online_games.h"
#include "online_services_fake.h"
#include "launcher_utilities.h"
#include "setting_text_input.h"
#include "test_files.h"

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

namespace fs = std::filesystem;
namespace fake = bkw::eos::fake;
using namespace std::chrono_literals;

namespace {

// Held outside the fixture so that testLauncherFolder() can reach the folder; SetUp fills both
// pointers anew for each test and TearDown empties them.
std::unique_ptr<bkwtest::ScratchFolder> launcherScratch;
std::unique_ptr<bkwtest::ScopedVariable> launcherFolderVariable;

fs::path testLauncherFolder() {
    return launcherScratch->path();
}


// Gives each test a new launcher folder and a new ImGui context without a window or a renderer.
// SetUp makes the folder before the variable that points to it, and TearDown undoes the steps in
// reverse.
class OnlinePages : public ::testing::Test {
protected:
    void SetUp() override {
        launcherScratch = std::make_unique<bkwtest::ScratchFolder>();
        launcherFolderVariable = std::make_unique<bkwtest::ScopedVariable>(bkw::kLauncherFolderVariable,
                                                                           testLauncherFolder().string());
        ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        // Keeps ImGui from reading or writing a settings file, which would carry window state from
        // one run to the next.
        io.IniFilename = nullptr;
        // No platform backend fills these in, and NewFrame needs a display size and a time step
        // above zero.
        io.DisplaySize = ImVec2(1280, 900);
        io.DeltaTime = 1.0f / 60.0f;
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        // Called for its effect of building the font atlas, which NewFrame needs; the pixels
        // themselves are not used.
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        // ImGui takes plain function pointers here, so the lambdas can capture nothing. That is
        // why the clipboard is a static member, and its text lasts from one test to the next.
        io.GetClipboardTextFn = [](void*) -> const char* { return clipboard.c_str(); };
        io.SetClipboardTextFn = [](void*, const char* text) { clipboard = text; };
    }
    void TearDown() override {
        ImGui::DestroyContext();
        launcherFolderVariable.reset();
        launcherScratch.reset();
    }

    // Draws one frame of `page` and returns every text it showed, one item per line.
    template <typename Page>
    std::string frame(Page page) {
        // Logging starts after Begin, so that it records the page's window, and the buffer is
        // copied before LogFinish clears it. Pages draw into this window and open none for
        // themselves.
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGui::Begin("page", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::LogToBuffer();
        page(app_);
        const std::string text = GImGui->LogBuffer.c_str();
        ImGui::LogFinish();
        ImGui::End();
        ImGui::Render();
        return text;
    }

    // Looks for the part anywhere in the frame's text, so a match does not prove that nothing
    // stands around it.
    static bool shows(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }

    static inline std::string clipboard;
    bkw::LauncherApp app_;
};

// Uses the settings as LauncherApp starts them, with nothing set by the test. The last check shows
// that a missing eos.ini is not mentioned while co-op is off.
TEST_F(OnlinePages, CoopModeOffHidesEverythingBelowTheModeRow) {
    const std::string text = frame(bkw::drawCoopPage);
    EXPECT_TRUE(shows(text, "Online co-op"));
    EXPECT_TRUE(shows(text, "Mode"));
    EXPECT_FALSE(shows(text, "Your name"));
    EXPECT_FALSE(shows(text, "eos.ini"));
}

// Draws the host's view three times: with neither file present, with both, and under gamescope.
// The own code comes from netplay_code.txt, while eos.ini is reported only as missing or found.
TEST_F(OnlinePages, CoopHostShowsTheOwnCodeAndTheEosIniState) {
    app_.settings.netMode = bkw::NetMode::Host;
    std::string text = frame(bkw::drawCoopPage);
    EXPECT_TRUE(shows(text, "The game holds at the start until your friend joins."));
    EXPECT_TRUE(shows(text, "Shown here after you host once"));
    EXPECT_TRUE(shows(text, "Missing"));
    EXPECT_TRUE(shows(text, "Choose..."));
    EXPECT_TRUE(shows(text, "it holds your client secret."));

    // Both files are written between two frames, and the next frame has to show them without any
    // refresh. The code has blanks after it, as a file written by another program may have.
    std::ofstream(testLauncherFolder() / "netplay_code.txt") << "QW12-ER34  \n";
    std::ofstream(testLauncherFolder() / "eos.ini") << "ClientSecret=do-not-show\n";
    text = frame(bkw::drawCoopPage);
    EXPECT_TRUE(shows(text, "QW12-ER34"));
    EXPECT_TRUE(shows(text, "Copy"));
    EXPECT_TRUE(shows(text, "Found"));
    // The contents of eos.ini must not appear on the page, only that the file was found.
    EXPECT_FALSE(shows(text, "do-not-show"));

    // Under gamescope the file chooser and the folder button go, but the code can still be copied.
    app_.gamescope = true;
    text = frame(bkw::drawCoopPage);
    EXPECT_FALSE(shows(text, "Choose..."));
    EXPECT_FALSE(shows(text, "Launcher folder"));
    EXPECT_TRUE(shows(text, "Copy"));
}

// Draws the joining side with a code already set. Under gamescope Paste disappears and Clear
// stays.
TEST_F(OnlinePages, CoopJoinHasTheCodeFieldWithPasteAndClear) {
    app_.settings.netMode = bkw::NetMode::Join;
    app_.settings.netCode = "AB12-CD34";
    std::string text = frame(bkw::drawCoopPage);
    EXPECT_TRUE(shows(text, "Start after the host"));
    EXPECT_TRUE(shows(text, "Host's code"));
    EXPECT_TRUE(shows(text, "Paste"));
    EXPECT_TRUE(shows(text, "Clear"));
    EXPECT_TRUE(shows(text, "Get eos.ini from the host"));
    app_.gamescope = true;
    text = frame(bkw::drawCoopPage);
    EXPECT_FALSE(shows(text, "Paste"));
    EXPECT_TRUE(shows(text, "Clear"));
}

// Calls the callback directly with data filled in by hand, so both events are tested without a
// focused text field or key presses.
TEST_F(OnlinePages, TheJoinCodeCallbackFiltersAndReshapesTheField) {
    ImGuiInputTextCallbackData data;
    data.EventFlag = ImGuiInputTextFlags_CallbackCharFilter;
    data.EventChar = 'q';
    EXPECT_EQ(bkw::joinCodeInputCallback(&data), 0);
    EXPECT_EQ(data.EventChar, 'Q');
    // A return of 1 tells ImGui to drop the character.
    data.EventChar = '#';
    EXPECT_EQ(bkw::joinCodeInputCallback(&data), 1);

    // An edit that reached four characters: the field gets its dash and the cursor the end.
    ImGui::NewFrame(); // InsertChars may grow the buffer through the context
    char buffer[256] = "AB12";
    // The length before the fourth character was typed, as the callback would have left it after
    // the previous edit.
    int remembered = 3;
    // Starts from empty data, so nothing set for the filter event carries over into the edit
    // event.
    data = ImGuiInputTextCallbackData();
    data.EventFlag = ImGuiInputTextFlags_CallbackEdit;
    data.Flags = ImGuiInputTextFlags_CallbackEdit;
    data.Buf = buffer;
    data.BufTextLen = 4;
    data.BufSize = sizeof buffer;
    data.CursorPos = 4;
    data.UserData = &remembered;
    EXPECT_EQ(bkw::joinCodeInputCallback(&data), 0);
    // Deleting the four characters brings the cursor to 0 and inserting five moves it on to 5. The
    // remembered length has to be 5 as well, since the dash is now part of the text.
    EXPECT_STREQ(buffer, "AB12-");
    EXPECT_TRUE(data.BufDirty);
    EXPECT_EQ(data.CursorPos, 5);
    EXPECT_EQ(data.SelectionStart, 5);
    EXPECT_EQ(data.SelectionEnd, 5);
    EXPECT_EQ(remembered, 5);
    ImGui::EndFrame();
}

// Checks plain text over the limit, a character lying across it, and text below it.
TEST_F(OnlinePages, ALongNameIsCutAtACharacterWithin255Bytes) {
    EXPECT_EQ(bkw::cutAtCharacter(std::string(300, 'n'), 255).size(), 255u);
    // 254 single bytes and two characters of two bytes each make 258. Byte 255 is the second half
    // of the first accented character, so the cut moves back from 255 to 254 and drops that
    // character whole.
    std::string accented(254, 'n');
    accented += "\xc3\xa9\xc3\xa9";
    EXPECT_EQ(bkw::cutAtCharacter(accented, 255), std::string(254, 'n'));
    EXPECT_EQ(bkw::cutAtCharacter("short", 255), "short");
}

// The process's one online session starts with the first LAN frame that finds an eos.ini, so
// the whole road is one test.
TEST_F(OnlinePages, LanPageStartsTheSessionListsTheGamesAndKeepsTheirTextsPlain) {
    fake::Script script;
    fake::Lobby own;
    // The same owner as the signed-in user is what makes this the player's own game, shown with
    // "(this PC)".
    own.ownerId = script.userId;
    own.attributes = {fake::textAttribute("NAME", "Me")};
    fake::Lobby rude;
    rude.ownerId = "0002rude";
    // A name from another player with format directives, an escape character and a tab, none of
    // which may act on the page.
    rude.attributes = {fake::textAttribute("NAME", "%s%n\x1b[31mRude\tName"),
                       fake::textAttribute("LAN", "10.1.1.1/8")};
    script.lobbies = {own, rude};
    // The script and the fake services have to be in place before the first frame that finds an
    // eos.ini, because that frame starts the online thread.
    fake::installScript(script);
    bkw::useOnlineServices(fake::api(), [] {
        bkw::AdapterAddress home;
        home.adapterName = "eth0";
        home.up = home.hasGateway = true;
        // Each byte of the number is one part of the address: 0A is 10, 00 and 00 are 0, 07 is 7.
        home.address = 0x0A000007; // 10.0.0.7/24
        home.prefixLength = 24;
        return std::vector<bkw::AdapterAddress>{home};
    });

    std::string text = frame(bkw::drawLanPage);
    EXPECT_TRUE(shows(text, "LAN play needs eos.ini in the launcher's folder (see the Co-op tab)."));
    EXPECT_FALSE(shows(text, "Host on LAN"));
    // Gives a thread started by mistake time to make its first call; without the pause the check
    // could pass too early.
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(fake::calls().empty()) << "the online thread started without an eos.ini";

    std::ofstream(testLauncherFolder() / "eos.ini")
        << "ProductId=p\nSandboxId=s\nDeploymentId=d\nClientId=c\nClientSecret=very-secret\n";
    text = frame(bkw::drawLanPage);
    EXPECT_TRUE(shows(text, "Host on LAN"));
    EXPECT_TRUE(shows(text, "Refresh"));
    // The frame only starts the thread, so its first call may come later; the wait allows up to 20
    // seconds.
    EXPECT_TRUE(fake::waitForCall("EOS_Initialize", 1, 20s));

    const auto deadline = std::chrono::steady_clock::now() + 20s;
    // Polls the status every 5 ms because the search runs on the other thread. Running out of time
    // does not fail here; the checks below do, and print the text of the page.
    while (bkw::onlineStatus() != "2 games on your network." && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
    }
    text = frame(bkw::drawLanPage);
    EXPECT_TRUE(shows(text, "2 games on your network.")) << text;
    EXPECT_TRUE(shows(text, "Me (this PC)")) << text;
    // Drawn as it came, never as a format, with the control characters gone.
    EXPECT_TRUE(shows(text, "%s%n[31mRudeName")) << text;
    // Neither lobby is given a delay by this test, yet the column still has to show a number.
    EXPECT_TRUE(shows(text, "3 frames"));
    EXPECT_TRUE(shows(text, "Join"));
    EXPECT_FALSE(shows(text, "very-secret"));
    EXPECT_EQ(fake::callCount("EOS_Initialize"), 1);
    // The page calls startOnlineThread again in this frame, and the count of EOS_Initialize must
    // stay at 1.
    frame(bkw::drawLanPage);
    EXPECT_EQ(fake::callCount("EOS_Initialize"), 1) << "a later frame started a second thread";

    // Stopped before the counts are read and before TearDown removes the folder. Afterwards no
    // platform may be left open, and one shutdown has to match the one initialisation.
    bkw::stopOnlineThread();
    EXPECT_EQ(fake::outstanding().platforms, 0);
    EXPECT_EQ(fake::callCount("EOS_Shutdown"), 1);
}

} // namespace
