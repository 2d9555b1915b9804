#include "process.h"

#include "command_line_windows.h"
#include "environment.h"
#include "error_text.h"
#include "windows_handle.h"
#include "windows_text.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <utility>

namespace bkw {

namespace {

using windows::OwnedHandle;

// The null device, opened for a child to inherit.
OwnedHandle openNullDevice(DWORD access) {
    // TRUE makes the handle inheritable, which it must be to stand in the list that
    // InheritedHandles builds.
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return OwnedHandle(::CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
}

OwnedHandle createOutputFile(const std::filesystem::path& path) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    // CREATE_ALWAYS empties an existing file. The sharing flags let other programs read the output
    // while the child is still writing it.
    return OwnedHandle(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable,
                                     CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// The attribute list that names the only handles the child inherits, so that a handle this
// program made inheritable for another child (or that a library left inheritable) stays here.
class InheritedHandles {
public:
    explicit InheritedHandles(std::vector<HANDLE> handles) : handles_(std::move(handles)) {
        // The list must not name a handle twice (output and errors often are one handle).
        std::sort(handles_.begin(), handles_.end());
        handles_.erase(std::unique(handles_.begin(), handles_.end()), handles_.end());
        // The first call has no buffer and only reports the size needed; the second sets up the
        // list in storage_.
        SIZE_T size = 0;
        ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        storage_.resize(size);
        list_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
        if (!::InitializeProcThreadAttributeList(list_, 1, 0, &size)) {
            error_ = ::GetLastError();
            // A null list tells the destructor that there is nothing to delete, and startProcess
            // that the setup failed.
            list_ = nullptr;
            return;
        }
        if (!::UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                         handles_.size() * sizeof(HANDLE), nullptr, nullptr)) {
            error_ = ::GetLastError();
        }
    }
    // list_ points into this object's own storage_, so a copy would refer to, and delete, the list
    // of the original.
    InheritedHandles(const InheritedHandles&) = delete;
    InheritedHandles& operator=(const InheritedHandles&) = delete;
    ~InheritedHandles() {
        if (list_) {
            ::DeleteProcThreadAttributeList(list_);
        }
    }
    LPPROC_THREAD_ATTRIBUTE_LIST list() const { return list_; }
    DWORD error() const { return error_; }

private:
    // The attribute list keeps a pointer to this array and not a copy, so the array must stay in
    // place until the child has been started and the list deleted.
    std::vector<HANDLE> handles_;
    std::vector<char> storage_;
    LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
    DWORD error_ = 0;
};

// Call it directly after the failing call, since a later system call may replace the error.
std::string lastErrorText() {
    return systemErrorText(static_cast<int>(::GetLastError()));
}

bool isRegularFile(const std::filesystem::path& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring upper(std::wstring text) {
    for (wchar_t& c : text) {
        c = static_cast<wchar_t>(std::towupper(c));
    }
    return text;
}

// Empty parts are dropped: ".COM;;.EXE" gives ".COM" and ".EXE".
std::vector<std::wstring> split(const std::wstring& text, wchar_t separator) {
    std::vector<std::wstring> parts;
    size_t at = 0;
    for (;;) {
        const size_t end = text.find(separator, at);
        std::wstring part = text.substr(at, end == std::wstring::npos ? std::wstring::npos : end - at);
        // PATH entries may be quoted to hold a ";".
        part.erase(std::remove(part.begin(), part.end(), L'"'), part.end());
        if (!part.empty()) {
            parts.push_back(std::move(part));
        }
        if (end == std::wstring::npos) {
            return parts;
        }
        at = end + 1;
    }
}

// A variable that is not set and one that is empty both give empty text.
std::wstring variable(const wchar_t* name) {
    const std::optional<std::string> value = environmentValue(windows::toUtf8(name));
    return value ? windows::toWide(*value) : std::wstring();
}

} // namespace

std::ptrdiff_t PipeReader::read(void* buffer, std::size_t size) {
    if (handle_ == -1) {
        return -1;
    }
    DWORD got = 0;
    // ReadFile takes a 32-bit count, so a larger request is limited to 1 GiB; the caller simply
    // gets fewer bytes than it asked for.
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    if (!::ReadFile(reinterpret_cast<HANDLE>(handle_), buffer, wanted, &got, nullptr)) {
        // The write end closed by every holder is the pipe's end, not a failure.
        return ::GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
    }
    return static_cast<std::ptrdiff_t>(got);
}

void PipeReader::close() {
    if (handle_ != -1) {
        ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
        handle_ = -1;
    }
}

// Windows keeps no zombies: the child runs on, and ends, whether or not its handle is held.
Process::~Process() {
    ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

bool Process::isRunning(int& exitCode) {
    if (!collected_) {
        // A timeout of 0 only polls. The handle is asked and not the exit code, because
        // GetExitCodeProcess gives 259 for a running process and a child may also end with 259.
        const DWORD waited = ::WaitForSingleObject(reinterpret_cast<HANDLE>(handle_), 0);
        if (waited == WAIT_TIMEOUT) {
            return true;
        }
        DWORD code = 0;
        collected_ = true;
        exitCode_ = waited == WAIT_OBJECT_0 && ::GetExitCodeProcess(reinterpret_cast<HANDLE>(handle_), &code)
                        ? static_cast<int>(code)
                        : kUnknownExitCode;
    }
    exitCode = exitCode_;
    return false;
}

int Process::wait() {
    if (!collected_) {
        ::WaitForSingleObject(reinterpret_cast<HANDLE>(handle_), INFINITE);
        int ignored = 0;
        // The child has ended by now, so this call stores its exit code and sets collected_.
        isRunning(ignored);
        if (!collected_) { // the wait itself failed
            collected_ = true;
            exitCode_ = kUnknownExitCode;
        }
    }
    return exitCode_;
}

std::unique_ptr<Process> startProcess(const ProcessStart& start, std::string& error) {
    error.clear();
    std::error_code ignored;
    const std::filesystem::path program =
        start.program.empty() ? start.program : std::filesystem::absolute(start.program, ignored);
    // An empty folder stays empty, because that is what later makes CreateProcessW get a null
    // pointer and use this program's current folder.
    const std::filesystem::path folder =
        start.workingFolder.empty() ? start.workingFolder : std::filesystem::absolute(start.workingFolder, ignored);

    OwnedHandle input = openNullDevice(GENERIC_READ);
    if (!input) {
        error = lastErrorText();
        return nullptr;
    }
    OwnedHandle output;
    OwnedHandle pipeRead;
    switch (start.output) {
    case ChildOutput::Null:
        output = openNullDevice(GENERIC_WRITE);
        break;
    case ChildOutput::File:
        // A relative outputFile starts from this program's current folder, since the file is
        // opened here and not by the child.
        output = createOutputFile(start.outputFile);
        if (!output) {
            output = openNullDevice(GENERIC_WRITE);
        }
        break;
    case ChildOutput::Pipe: {
        SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE readEnd = nullptr;
        HANDLE writeEnd = nullptr;
        // A roomy buffer, so that a child writing much is not held up by the reader's pace.
        if (!::CreatePipe(&readEnd, &writeEnd, &inheritable, 65536)) {
            error = lastErrorText();
            return nullptr;
        }
        // Both ends get an owner before the next call can fail, so each early return closes them.
        pipeRead = OwnedHandle(readEnd);
        output = OwnedHandle(writeEnd);
        // CreatePipe made both ends inheritable, but the read end is for this program alone.
        if (!::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0)) {
            error = lastErrorText();
            return nullptr;
        }
        break;
    }
    }
    if (!output) {
        error = lastErrorText();
        return nullptr;
    }
    OwnedHandle discarded;
    if (start.discardErrors) {
        discarded = openNullDevice(GENERIC_WRITE);
        if (!discarded) {
            error = lastErrorText();
            return nullptr;
        }
    }
    const HANDLE errors = discarded ? discarded.get() : output.get();

    // Without discardErrors the last two handles are the same one, which the constructor reduces
    // to a single entry. The object must live until CreateProcessW has returned.
    InheritedHandles inherited({input.get(), output.get(), errors});
    if (!inherited.list() || inherited.error() != 0) {
        error = systemErrorText(static_cast<int>(inherited.error()));
        return nullptr;
    }
    STARTUPINFOEXW startup{};
    // The size of the extended structure, as EXTENDED_STARTUPINFO_PRESENT requires; the plain
    // STARTUPINFOW size would not cover lpAttributeList.
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = input.get();
    startup.StartupInfo.hStdOutput = output.get();
    startup.StartupInfo.hStdError = errors;
    startup.lpAttributeList = inherited.list();

    std::vector<std::wstring> arguments;
    for (const std::string& argument : start.arguments) {
        arguments.push_back(windows::toWide(argument));
    }
    // Windows hands a child one command line and not a list. It must be a writable string, because
    // CreateProcessW may change the buffer it is given.
    std::wstring commandLine = windows::commandLine(program.native(), arguments);
    std::wstring block;
    if (start.environment) {
        block = windows::environmentBlock(*start.environment);
    }

    PROCESS_INFORMATION started{};
    // Passing the program path separately makes that file run without a search or guesses about
    // spaces in the command line. TRUE turns inheritance on, and the attribute list then narrows
    // it to the named handles.
    const BOOL ok = ::CreateProcessW(
        program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
        CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT,
        start.environment ? block.data() : nullptr, folder.empty() ? nullptr : folder.c_str(), &startup.StartupInfo,
        &started);
    if (!ok) {
        error = lastErrorText();
        return nullptr;
    }
    ::CloseHandle(started.hThread);
    // The Process takes over hProcess and closes it in its destructor.
    std::unique_ptr<Process> process(
        new Process(static_cast<long>(started.dwProcessId), reinterpret_cast<std::intptr_t>(started.hProcess)));
    // Only the read end outlives this function. This program's write end closes with output on
    // return; otherwise read would go on waiting after the child had ended.
    if (pipeRead) {
        process->output_ = PipeReader(reinterpret_cast<std::intptr_t>(pipeRead.release()));
    }
    return process;
}

void ignoreBrokenPipes() {}

std::filesystem::path findProgramOnPath(std::string_view name) {
    if (name.empty()) {
        return {};
    }
    std::wstring extensions = variable(L"PATHEXT");
    if (extensions.empty()) {
        // The loop below drops the two script extensions again, so this leaves ".COM" and ".EXE".
        extensions = L".COM;.EXE;.BAT;.CMD";
    }
    // Appended as PATHEXT spells them; compared in upper case.
    std::vector<std::wstring> runnable;
    for (std::wstring& extension : split(extensions, L';')) {
        if (upper(extension) != L".BAT" && upper(extension) != L".CMD") {
            runnable.push_back(std::move(extension));
        }
    }
    const std::filesystem::path given = windows::toWide(name);
    const std::wstring givenExtension = upper(given.extension().native());
    const bool runnableAsGiven =
        !givenExtension.empty() && std::any_of(runnable.begin(), runnable.end(), [&](const std::wstring& extension) {
            return upper(extension) == givenExtension;
        });
    // Within one folder the name as given comes first, if its extension is runnable, and then the
    // name with each extension in PATHEXT order.
    auto inFolder = [&](const std::filesystem::path& folder) -> std::filesystem::path {
        const std::filesystem::path candidate = folder / given;
        if (runnableAsGiven && isRegularFile(candidate)) {
            return candidate;
        }
        for (const std::wstring& extension : runnable) {
            std::filesystem::path withExtension = candidate;
            // The extension is appended, not exchanged: "python3.11" becomes "python3.11.EXE",
            // where replacing would have made it "python3.EXE".
            withExtension += extension;
            if (isRegularFile(withExtension)) {
                return withExtension;
            }
        }
        return {};
    };

    if (given.native().find_first_of(L"\\/:") != std::wstring::npos) {
        // An empty folder leaves the given path as it is, so a relative one starts from the
        // current folder; extensions are still tried.
        return inFolder(std::filesystem::path());
    }
    std::vector<std::wstring> folders;
    if (std::optional<std::string> path = environmentValue("PATH")) {
        folders = split(windows::toWide(*path), L';');
    } else {
        wchar_t system[MAX_PATH] = {};
        // The result is 0 on failure and the size needed when the buffer is too small, so only a
        // length below MAX_PATH means that the text is there.
        if (const UINT length = ::GetSystemDirectoryW(system, MAX_PATH); length > 0 && length < MAX_PATH) {
            folders.emplace_back(system, length);
        }
        wchar_t windowsFolder[MAX_PATH] = {};
        if (const UINT length = ::GetWindowsDirectoryW(windowsFolder, MAX_PATH); length > 0 && length < MAX_PATH) {
            folders.emplace_back(windowsFolder, length);
        }
    }
    // Folders are tried in their listed order, and the first one with a match decides, whatever
    // its extension.
    for (const std::wstring& folder : folders) {
        if (std::filesystem::path found = inFolder(folder); !found.empty()) {
            return found;
        }
    }
    return {};
}

} // namespace bkw
