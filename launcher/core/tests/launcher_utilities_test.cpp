/*
 * Checks the launcher's small platform helpers: where its folder is, text conversion, system error
 * texts and message boxes. The text and error tests have one version for Windows and one for other
 * systems, because the native string type and the source of the error code differ. The helpers
 * read process-wide state, namely an environment variable, the last error, the message handler and
 * the owner window. Each test therefore sets that state just before the call that reads it.
 */
#include "launcher_utilities.h"
#include "message_box.h"

#include "test_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

using namespace bkwtest;

#ifdef _WIN32
const char* const kAbsoluteFixture = "C:\\fixture launcher";
#else
const char* const kAbsoluteFixture = "/srv/fixture launcher";
#endif

TEST(LauncherUtilities, LauncherFolderIsTheProgramsOrTheOneTheVariableNames) {
    // Unset and empty must behave alike: both fall back to the folder the test program runs from.
    for (const std::optional<std::string>& value : {std::optional<std::string>(), std::optional<std::string>("")}) {
        ScopedVariable variable(bkw::kLauncherFolderVariable, value);
        const fs::path folder = bkw::launcherFolder();
        EXPECT_TRUE(folder.is_absolute()) << folder;
        // Compares the folders themselves and not their spelling, which may differ in case or
        // links.
        EXPECT_TRUE(fs::equivalent(folder, BKW_TEST_BINARY_DIR)) << folder;
#ifndef _WIN32
        EXPECT_EQ(folder, fs::canonical(BKW_TEST_BINARY_DIR));
#endif
    }
    ScopedVariable fixture(bkw::kLauncherFolderVariable, kAbsoluteFixture);
    EXPECT_EQ(bkw::launcherFolder(), kAbsoluteFixture);
    // A relative value is resolved against the current directory, so the result is absolute here
    // too.
    ScopedVariable relative(bkw::kLauncherFolderVariable, "fixture");
    EXPECT_EQ(bkw::launcherFolder(), fs::current_path() / "fixture");
}

#ifdef _WIN32
TEST(LauncherUtilities, ToWideIsUtf16WithReplacementCharacters) {
    const struct {
        std::string utf8;
        std::wstring utf16;
    } cases[] = {
        {"", L""},
        {"\xC3\xA9", L"\u00E9"},
        {"Ambrels \xE2\x80\x93 2", L"Ambrels \u2013 2"},
        {"\xF0\x9F\x8E\xAE", std::wstring{wchar_t(0xD83C), wchar_t(0xDFAE)}}, // outside the first plane
        {"a\xFFz", L"a\uFFFDz"},                                               // not UTF-8 at all
    };
    // The pair for the character outside the first plane is worked out from U+1F3AE: less 0x10000
    // it is 0xF3AE, whose upper ten bits 0x3C give 0xD83C and lower ten bits 0x3AE give 0xDFAE.
    for (const auto& c : cases) {
        EXPECT_EQ(bkw::toWide(c.utf8), c.utf16) << c.utf8;
    }
}

TEST(LauncherUtilities, ErrorTextIsTheSystemsTextWithItsCode) {
    ::SetLastError(ERROR_FILE_NOT_FOUND);
    const std::string text = bkw::windowsErrorText();
    const std::string suffix = " (error 2)";
    ASSERT_GT(text.size(), suffix.size()) << text;
    EXPECT_EQ(text.substr(text.size() - suffix.size()), suffix) << text;
    const std::string message = text.substr(0, text.size() - suffix.size());
    EXPECT_EQ(message.find_first_of("\r\n"), std::string::npos) << text;
    EXPECT_NE(message.back(), '.') << text;
    ::SetLastError(123456);
    // A code the system has no text for leaves just the number, without brackets.
    EXPECT_EQ(bkw::windowsErrorText(), "error 123456");
}
#else
TEST(LauncherUtilities, TextsAndErrors) {
    EXPECT_EQ(bkw::toWide(""), bkw::NativeString());
    EXPECT_EQ(bkw::toWide("\xC3\xA9"), bkw::NativeString("\xC3\xA9"));
    errno = ENOENT;
    EXPECT_EQ(bkw::windowsErrorText(), "No such file or directory (error 2)");
    errno = 123456;
    EXPECT_EQ(bkw::windowsErrorText(), "error 123456");
}
#endif

TEST(LauncherUtilities, MessagesAreWarningsOwnedByTheLaunchersWindow) {
    std::vector<bkw::MessageBoxRequest> shown;
    // The handler holds a reference to shown, so it is taken out again before shown goes out of
    // scope.
    bkw::replaceMessageBoxHandler([&](const bkw::MessageBoxRequest& request) { shown.push_back(request); });
    bkw::showMessage("Brackwen", "Cannot start Velmarsh.exe: x");
    bkw::setMessageOwnerWindow(77);
    bkw::showMessage("T", "t");
    // The owner outlives the test, so it is set back to none for whatever runs next in this
    // process.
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
