// Writes the runtime's handler headers, and throwing definitions for the handlers the test
// runtime does not implement, from quomp's own name tables, so the two can never drift apart.
// Usage: runtime_handler_gen <output folder> <implemented handler>...
// An implemented handler is written as namespace::name, e.g. ps2_stubs::memcpy.
#include "runtime_names.h"

#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr const char* kSignature = "(uint8_t* rdram, R5900Context* ctx, PS2Runtime* runtime)";

template <typename Table> std::vector<std::string> distinctNames(const Table& table) {
    std::vector<std::string> names;
    std::set<std::string> seen;
    for (std::string_view name : table) {
        if (seen.insert(std::string(name)).second) names.emplace_back(name);
    }
    return names;
}

std::string header(const std::string& space, const std::vector<std::string>& names, bool withTodo) {
    std::ostringstream out;
    out << "// Generated from quomp's runtime name tables; do not edit.\n#pragma once\n\n#include \"ps2_runtime.h\"\n\n";
    out << "namespace " << space << " {\n";
    for (const auto& name : names) out << "void " << name << kSignature << ";\n";
    if (withTodo) out << "void TODO_NAMED(const char* name, uint8_t* rdram, R5900Context* ctx, PS2Runtime* runtime);\n";
    out << "} // namespace " << space << "\n";
    return out.str();
}

void definitions(std::ostream& out, const std::string& space, const std::vector<std::string>& names,
                 const std::set<std::string>& implemented) {
    out << "namespace " << space << " {\n";
    for (const auto& name : names) {
        if (implemented.count(space + "::" + name)) continue;
        out << "void " << name << "(uint8_t*, R5900Context* ctx, PS2Runtime*) { "
            << "bkw_runtime_detail::unimplementedHandler(\"" << space << "::" << name << "\", ctx); }\n";
    }
    out << "} // namespace " << space << "\n";
}

bool writeIfChanged(const std::string& path, const std::string& text) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream current;
    current << in.rdbuf();
    if (in && current.str() == text) return true;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: runtime_handler_gen <output folder> <implemented handler>...\n";
        return 2;
    }
    const std::string folder = argv[1];
    const std::set<std::string> implemented(argv + 2, argv + argc);
    const auto syscalls = distinctNames(quomp::runtimeSyscallNames);
    const auto stubs = distinctNames(quomp::runtimeStubNames);

    std::ostringstream source;
    source << "// Generated from quomp's runtime name tables; do not edit.\n"
              "#include \"ps2_stubs.h\"\n#include \"ps2_syscalls.h\"\n\n"
              "namespace bkw_runtime_detail {\n"
              "[[noreturn]] void unimplementedHandler(const char* name, R5900Context* ctx);\n}\n\n";
    definitions(source, "ps2_syscalls", syscalls, implemented);
    definitions(source, "ps2_stubs", stubs, implemented);

    bool ok = writeIfChanged(folder + "/ps2_syscalls.h", header("ps2_syscalls", syscalls, false)) &&
              writeIfChanged(folder + "/ps2_stubs.h", header("ps2_stubs", stubs, true)) &&
              writeIfChanged(folder + "/unimplemented_handlers.cpp", source.str());
    if (!ok) {
        std::cerr << "runtime_handler_gen: cannot write into " << folder << "\n";
        return 1;
    }
    return 0;
}
