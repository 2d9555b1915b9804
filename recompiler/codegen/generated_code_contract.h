#pragma once

// What every generated file agrees on with the game runtime that compiles it: file names, the
// include block of each file kind, the function signature and the compile-time switches. Every
// writer takes these texts from here so that the files cannot drift apart.

#include <string>
#include <string_view>

namespace quomp::contract {

// File names, all written into the configured output folder.
inline constexpr std::string_view kFunctionHeaderFile = "ps2_recompiled_functions.h";
inline constexpr std::string_view kCombinedSourceFile = "ps2_recompiled_functions.cpp";
inline constexpr std::string_view kRegistrationFile = "register_functions.cpp";
inline constexpr std::string_view kStubHeaderFile = "ps2_recompiled_stubs.h";

inline constexpr std::string_view kFunctionHeaderGuard = "PS2_RECOMPILED_FUNCTIONS_H";

// Compile-time switches the generated text tests.
inline constexpr std::string_view kFunctionLogSwitch = "PS2_FUNCTION_LOG_TRACKER";
inline constexpr std::string_view kDebugSwitch = "_DEBUG";
inline constexpr std::string_view kStrictReturnSwitch = "TAVX_STRICT_RETURN_DIAGNOSTICS";
inline constexpr std::string_view kStrictReturnTest =
    "#if defined(TAVX_STRICT_RETURN_DIAGNOSTICS) && TAVX_STRICT_RETURN_DIAGNOSTICS\n";

// Include blocks, each line ending in a line break; a blank line is an empty line.
inline constexpr std::string_view kRecompiledFilePrologue =
    "#include <stdexcept>\n"
    "#include \"ps2_runtime_macros.h\"\n"
    "#include \"ps2_runtime.h\"\n"
    "#include <ps2_recompiled_functions.h>\n"
    "#include <ps2_recompiled_stubs.h>\n"
    "\n"
    "#include \"ps2_syscalls.h\"\n"
    "#include \"ps2_stubs.h\"\n"
    "\n"
    "#ifdef PS2_FUNCTION_LOG_TRACKER\n"
    "#include \"ps2_log.h\"\n"
    "#endif\n"
    "\n";

inline constexpr std::string_view kStubFilePrologue =
    "#include \"ps2_runtime.h\"\n"
    "#include \"ps2_syscalls.h\"\n"
    "#include \"ps2_stubs.h\"\n"
    "#ifdef _DEBUG\n"
    "#include \"ps2_log.h\"\n"
    "#endif\n"
    "\n";

inline constexpr std::string_view kCombinedFilePrologue =
    "#include <stdexcept>\n"
    "#include <ps2_recompiled_functions.h>\n"
    "\n"
    "#include \"ps2_runtime_macros.h\"\n"
    "#include \"ps2_runtime.h\"\n"
    "#include <ps2_recompiled_stubs.h>\n"
    "#include \"ps2_syscalls.h\"\n"
    "#include \"ps2_stubs.h\"\n"
    "#ifdef _DEBUG\n"
    "#include \"ps2_log.h\"\n"
    "#endif\n"
    "\n";

// Stands inside the include guard and is followed by kFunctionHeaderForwardDeclarations.
inline constexpr std::string_view kFunctionHeaderIncludes =
    "#include <cstdint>\n"
    "\n";
inline constexpr std::string_view kFunctionHeaderForwardDeclarations =
    "struct R5900Context;\n"
    "class PS2Runtime;\n";

inline constexpr std::string_view kStubHeaderIncludes =
    "#pragma once\n"
    "\n"
    "#include <cstdint>\n"
    "#include \"ps2_runtime.h\"\n"
    "#include \"ps2_syscalls.h\"\n"
    "\n";

inline constexpr std::string_view kRegistrationIncludes =
    "#include \"ps2_runtime.h\"\n"
    "#include <ps2_recompiled_functions.h>\n"
    "#include \"ps2_stubs.h\"\n"
    "#include <ps2_recompiled_stubs.h>\n"
    "#include \"ps2_syscalls.h\"\n"
    "\n";

// Parameter lists of a generated function. The stub header places the third asterisk beside
// the type; everywhere else it stands beside the name. Both spell the same function type.
inline constexpr std::string_view kFunctionParameters = "(uint8_t* rdram, R5900Context* ctx, PS2Runtime *runtime)";
inline constexpr std::string_view kStubHeaderParameters = "(uint8_t* rdram, R5900Context* ctx, PS2Runtime* runtime)";

// The arguments a generated function passes on to another generated function or a handler.
inline constexpr std::string_view kCallArguments = "(rdram, ctx, runtime)";

// "void <name>(uint8_t* rdram, R5900Context* ctx, PS2Runtime *runtime)", no terminator.
std::string functionSignature(std::string_view name);
// "void <name>(uint8_t* rdram, R5900Context* ctx, PS2Runtime* runtime);\n" for the stub header.
std::string stubHeaderPrototype(std::string_view name);

// Guest names may hold any byte. Inside a // comment a line break would end the comment and let
// the rest of the name become code, and a backslash before the line end would splice the next
// line into it; so control characters and backslashes are written as \xNN.
std::string commentSafeText(std::string_view text);

} // namespace quomp::contract
