#include "private_folder.h"

#include "error_text.h"
#include "path_text.h"
#include "windows_text.h"

#include <windows.h>
#include <bcrypt.h>
#include <sddl.h>

#include <memory>
#include <system_error>

namespace bkw {
namespace {

struct HandleCloser {
    void operator()(HANDLE handle) const { ::CloseHandle(handle); }
};
struct LocalCloser {
    void operator()(void* memory) const { ::LocalFree(memory); }
};

// The current user's security identifier in its text form ("S-1-5-21-..."), empty when the
// process token cannot tell.
std::wstring currentUserSid() {
    HANDLE opened = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &opened)) {
        return {};
    }
    std::unique_ptr<void, HandleCloser> token(opened);
    DWORD size = 0;
    ::GetTokenInformation(opened, TokenUser, nullptr, 0, &size);
    std::unique_ptr<BYTE[]> user(new BYTE[size ? size : 1]);
    if (size == 0 || !::GetTokenInformation(opened, TokenUser, user.get(), size, &size)) {
        return {};
    }
    LPWSTR text = nullptr;
    if (!::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.get())->User.Sid, &text)) {
        return {};
    }
    std::unique_ptr<void, LocalCloser> owned(text);
    return text;
}

// Sixteen random hexadecimal digits from the system's generator.
std::wstring randomName() {
    unsigned char bytes[8] = {};
    ::BCryptGenRandom(nullptr, bytes, sizeof bytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    static constexpr wchar_t digits[] = L"0123456789abcdef";
    std::wstring name;
    for (unsigned char byte : bytes) {
        name += digits[byte >> 4];
        name += digits[byte & 15];
    }
    return name;
}

} // namespace

std::filesystem::path makePrivateFolder(const std::string& namePrefix, std::string& error) {
    std::error_code failure;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(failure);
    if (failure) {
        error = "No temporary folder: " + errorCodeText(failure);
        return {};
    }
    const std::wstring user = currentUserSid();
    // The folder's own list, protected from what the temporary folder would hand down: full
    // control for this user alone, passed on to every file and folder made inside. The usual
    // temporary folder of a user is private already, but TEMP may name a shared folder.
    const std::wstring descriptorText = L"O:" + user + L"D:P(A;OICI;FA;;;" + user + L")";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (user.empty() || !::ConvertStringSecurityDescriptorToSecurityDescriptorW(
                            descriptorText.c_str(), SDDL_REVISION_1, &descriptor, nullptr)) {
        error = "Cannot make a folder in " + pathToUtf8(temporary) + ": " + systemErrorText(lastErrorNumber());
        return {};
    }
    std::unique_ptr<void, LocalCloser> ownedDescriptor(descriptor);
    SECURITY_ATTRIBUTES attributes{};
    attributes.nLength = sizeof attributes;
    attributes.lpSecurityDescriptor = descriptor;
    // CreateDirectoryW never takes over a folder that exists, so nobody can prepare the name:
    // a taken name is simply passed over.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path folder = temporary / (windows::toWide(namePrefix) + randomName());
        if (::CreateDirectoryW(folder.c_str(), &attributes)) {
            return folder;
        }
        if (::GetLastError() != ERROR_ALREADY_EXISTS) {
            break;
        }
    }
    error = "Cannot make a folder in " + pathToUtf8(temporary) + ": " + systemErrorText(lastErrorNumber());
    return {};
}

} // namespace bkw
