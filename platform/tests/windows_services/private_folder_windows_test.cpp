#include "path_text.h"
#include "private_folder.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

namespace bkw {
namespace {

namespace fs = std::filesystem;

struct LocalCloser {
    void operator()(void* memory) const { ::LocalFree(memory); }
};

std::string currentUserSid() {
    HANDLE token = nullptr;
    EXPECT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token));
    char buffer[256];
    DWORD size = sizeof buffer;
    EXPECT_TRUE(::GetTokenInformation(token, TokenUser, buffer, size, &size));
    ::CloseHandle(token);
    LPSTR text = nullptr;
    EXPECT_TRUE(::ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text));
    std::string sid = text ? text : "";
    ::LocalFree(text);
    return sid;
}

// The access list of a file or folder in its text form, "D:P(A;...)".
std::string accessList(const fs::path& path) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    PACL acl = nullptr;
    EXPECT_EQ(::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &acl,
                                      nullptr, &descriptor),
              static_cast<DWORD>(ERROR_SUCCESS));
    std::unique_ptr<void, LocalCloser> owned(descriptor);
    LPSTR text = nullptr;
    EXPECT_TRUE(::ConvertSecurityDescriptorToStringSecurityDescriptorA(descriptor, SDDL_REVISION_1,
                                                                        DACL_SECURITY_INFORMATION, &text, nullptr));
    std::string result = text ? text : "";
    ::LocalFree(text);
    return result;
}

// Who the access list lets in: the last field of each of its entries.
std::set<std::string> grantees(const std::string& accessListText) {
    std::set<std::string> sids;
    for (size_t open = accessListText.find('('); open != std::string::npos; open = accessListText.find('(', open + 1)) {
        const size_t close = accessListText.find(')', open);
        const std::string entry = accessListText.substr(open + 1, close - open - 1);
        sids.insert(entry.substr(entry.rfind(';') + 1));
    }
    return sids;
}

TEST(PrivateFolder, IsNewEachTimeInTheTemporaryFolderAndOnlyTheUsersOwn) {
    std::string error;
    const fs::path first = makePrivateFolder("bkw-privat-ä-", error);
    ASSERT_FALSE(first.empty()) << error;
    const fs::path second = makePrivateFolder("bkw-privat-ä-", error);
    ASSERT_FALSE(second.empty()) << error;
    EXPECT_NE(first, second);
    for (const fs::path& folder : {first, second}) {
        EXPECT_TRUE(fs::is_directory(folder));
        EXPECT_EQ(folder.parent_path() / "", fs::temp_directory_path() / ""); // the latter ends in a separator
        EXPECT_EQ(pathToUtf8(folder.filename()).rfind("bkw-privat-ä-", 0), 0u) << pathToUtf8(folder);
    }
    // Nobody but the user (and the system itself, which Windows lets in everywhere) may enter;
    // a folder made beside it without a list of its own lets others in, so the check can fail.
    const std::string user = currentUserSid();
    const auto others = [&](const fs::path& folder) {
        std::set<std::string> sids = grantees(accessList(folder));
        EXPECT_FALSE(sids.empty()) << pathToUtf8(folder);
        sids.erase(user);
        sids.erase("SY");
        return sids;
    };
    EXPECT_EQ(grantees(accessList(first)).count(user), 1u) << accessList(first);
    EXPECT_EQ(others(first), std::set<std::string>{}) << accessList(first);
    const fs::path plain = fs::temp_directory_path() / "bkw-plain-folder";
    fs::remove_all(plain);
    ASSERT_TRUE(::CreateDirectoryW(plain.c_str(), nullptr));
    EXPECT_NE(others(plain), std::set<std::string>{}) << accessList(plain);
    fs::remove_all(first);
    fs::remove_all(second);
    fs::remove_all(plain);
}

} // namespace
} // namespace bkw
