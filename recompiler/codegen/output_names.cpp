// Emitted function names, stub and skip bodies, and the file names of per-function sources.
#include "output_writer.h"

#include "generated_code_contract.h"

#include "frontend/quompiler.h"
#include "frontend/runtime_names.h"

#include <fmt/format.h>

#include <thread>

namespace quomp {

namespace {

// Lowercase digits without prefix or padding, so 0x00100000 becomes "100000". Callers add "_0x"
// themselves.
std::string hex(uint32_t value) { return fmt::format("{:x}", value); }

// The size test must come first: for a shorter text the subtraction would wrap and substr would
// throw.
bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The name ends up inside a C++ string literal, so it is escaped first; a raw quote in a guest
// name would end the literal early.
std::string todoNamedCall(std::string_view name) {
    return "ps2_stubs::TODO_NAMED(\"" + escapeStringLiteral(name) + "\", rdram, ctx, runtime); ";
}

} // namespace

// One flag is enough. A function with none of the three is not emitted.
bool isEmittedFunction(const Function& function) {
    return function.isRecompiled || function.isStub || function.isSkipped;
}

// The address keeps functions with equal names apart: "main" at 0x100000 becomes main_0x100000.
std::string makeEmittedFunctionName(const Function& function) {
    std::string base = Quompiler::sanitizeFunctionName(function.name);
    // An identifier is still needed when sanitizing leaves nothing.
    if (base.empty()) base = "func";
    // Entry functions made for configured entry addresses are named after their start; their end
    // tells two of them apart from a guest function that happens to have the same name.
    if (base.rfind("entry_", 0) == 0 && base == "entry_" + hex(function.start))
        return base + "_0x" + hex(function.end);
    // For comparison, entry_100000 spanning 0x100000 to 0x100040 has already left above as
    // entry_100000_0x100040.
    return base + "_0x" + hex(function.start);
}

// Rewrites five characters and copies the rest, so a"b becomes a\"b. The reserve is only a first
// guess, as each escape adds one character.
std::string escapeStringLiteral(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        default: out += c;
        }
    }
    return out;
}

std::string makeStubBody(const Function& function, const std::string& emittedName,
                         const std::unordered_map<uint32_t, std::string>& stubHandlerBindings) {
    std::string call;
    if (function.isSkipped) {
        call = todoNamedCall(function.name);
    } else {
        std::string handler = function.name;
        if (auto it = stubHandlerBindings.find(function.start); it != stubHandlerBindings.end() && !it->second.empty())
            handler = it->second;
        if (std::string_view syscall = findRuntimeSyscall(handler); !syscall.empty())
            call = fmt::format("ps2_syscalls::{}(rdram, ctx, runtime); ", syscall);
        else if (std::string_view stub = findRuntimeStub(handler); !stub.empty())
            call = fmt::format("ps2_stubs::{}(rdram, ctx, runtime); ", stub);
        else
            call = todoNamedCall(handler);
    }
    // The generated code sets pc to the return address in register 31 before the call, so a
    // handler that writes pc itself has the last word.
    return contract::functionSignature(emittedName) +
           " {\n"
           "#ifdef _DEBUG\n"
           "    PS_LOG_ENTRY(\"" +
           emittedName +
           "\");\n"
           "#endif\n"
           "    ctx->pc = getRegU32(ctx, 31);\n"
           "    " +
           call + "\n}";
}

// A limit of 0 means no limit. Otherwise only the part before the last "_0x" is cut: with limit
// 100, ".cpp" and "_0x100000", 87 characters of the stem remain.
std::string shortenFileName(const std::string& name, const std::string& extension, size_t limit) {
    if (limit == 0 || name.size() + extension.size() <= limit) return name + extension;
    std::string stem = name, suffix;
    if (name.size() > 2) {
        if (size_t at = name.rfind("_0x"); at != std::string::npos) {
            suffix = name.substr(at);
            stem = name.substr(0, at);
        }
    }
    // A suffix longer than the limit allows leaves no room at all; the limit is then exceeded
    // rather than cutting into the address that tells the files apart.
    size_t used = suffix.size() + extension.size();
    size_t room = used < limit ? limit - used : 0;
    if (room == 0) return suffix + extension;
    if (stem.size() > room) stem.resize(room);
    return stem + suffix + extension;
}

// A name from functionNames is used without an added address; the fallback name gets one.
std::filesystem::path functionOutputPath(const std::filesystem::path& outputFolder,
                                         const std::unordered_map<uint32_t, std::string>& functionNames,
                                         const Function& function) {
    std::string base;
    bool named = false;
    if (auto it = functionNames.find(function.start); it != functionNames.end() && !it->second.empty()) {
        base = it->second;
        named = true;
    } else {
        base = Quompiler::sanitizeFunctionName(function.name);
    }
    // Replacing the slashes also keeps a name from turning into a subfolder.
    for (char& c : base) {
        switch (c) {
        case '/': case '|': case '"': case '$': case '*': case ':': case '<': case '>': case '?': case '\\':
            c = '_';
            break;
        default: break;
        }
    }
    if (base.empty()) base = "func_" + hex(function.start);
    if (!named) {
        std::string suffix = "_0x" + hex(function.start);
        // Avoids a doubled address: foo_0x100000 stays as it is, while func_100000 becomes
        // func_100000_0x100000.
        if (!endsWith(base, suffix)) base += suffix;
    }
    return outputFolder / shortenFileName(base, ".cpp", 100);
}

// Low-memory mode overrides a configured thread count. By default one hardware thread is left for
// the thread that writes the output, so 8 give 7 workers. hardware_concurrency may return 0 when
// the number is unknown, which ends as 1.
unsigned outputWorkerCount(const RecompilerConfig& config) {
    if (config.lowMemoryMode) return 1;
    if (config.outputWorkerThreads != 0) return config.outputWorkerThreads;
    unsigned hardware = std::thread::hardware_concurrency();
    return hardware >= 2 ? hardware - 1 : 1;
}

// Quotes and backslashes get a backslash in front, so C:\out is shown as "C:\\out".
std::string quotedPathText(const std::filesystem::path& path) {
    std::string text = path.string();
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    out += '"';
    return out;
}

} // namespace quomp
