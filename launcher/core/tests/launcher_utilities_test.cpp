#include "launcher_utilities.h"
#include "message_box.h"

#include "test_files.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

using namespace bkwtest;

TEST(LauncherUtilities, LauncherFolderIsTheProgramsOrTheOneTheVariableNames) {
    {
        ScopedVariable unset(bkw::kLauncherFolderVariable, std::nullopt);
        EXPECT_EQ(bkw::launcherFolder(), fs::canonical(BKW_TEST_BINARY_DIR));
        ScopedVariable empty(bkw::kLauncherFolderVariable, "");
        EXPECT_EQ(bkw::launcherFolder(), fs::canonical(BKW_TEST_BINARY_DIR));
    }
    ScopedVariable fixture(bkw::kLauncherFolderVariable, "/srv/fixture launcher");
    EXPECT_EQ(bkw::launcherFolder(), "/srv/fixture launcher");
    ScopedVariable relative(bkw::kLauncherFolderVariable, "fixture");
    EXPECT_EQ(bkw::launcherFolder(), fs::current_path() / "fixture");
}

TEST(LauncherUtilities, TextsAndErrors) {
    EXPECT_EQ(bkw::toWide(""), bkw::NativeString());
    EXPECT_EQ(bkw::toWide("\xC3\xA9"), bkw::NativeString("\xC3\xA9"));
    errno = ENOENT;
    EXPECT_EQ(bkw::systemErrorText(), "No such file or directory (error 2)");
    errno = 123456;
    EXPECT_EQ(bkw::systemErrorText(), "error 123456");
}

TEST(LauncherUtilities, MessagesAreWarningsOwnedByTheLaunchersWindow) {
    std::vector<bkw::MessageBoxRequest> shown;
    bkw::replaceMessageBoxHandler([&](const bkw::MessageBoxRequest& request) { shown.push_back(request); });
    bkw::showMessage("Brackwen", "Cannot start Velmarsh.exe: x");
    bkw::setMessageOwnerWindow(77);
    bkw::showMessage("T", "t");
    bkw::setMessageOwnerWindow(0);
    bkw::replaceMessageBoxHandler(nullptr);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].kind, bkw::MessageKind::Warning);
    EXPECT_EQ(shown[0].title, "Brackwen");
    EXPECT_EQ(shown[0].text, "Cannot start Velmarsh.exe: x");
    EXPECT_EQ(shown[0].owner, 0u);
    EXPECT_EQ(shown[1].owner, 77u);
}

} // namespace
