# The libraries of the Windows build: GoogleTest from Debian's source copy, fmt in header-only
# mode, toml11 and nlohmann-json from the private include folder that scripts/windows-deps
# fills, libdwarf, GLFW and Dear ImGui from its cross-builds there, zlib from Debian's mingw-w64
# package.
set(BKW_WINDOWS_HEADERS ${BKW_WINDOWS_DEPS}/include)
if(NOT EXISTS ${BKW_WINDOWS_HEADERS}/toml.hpp)
  message(FATAL_ERROR "BKW_WINDOWS_DEPS must name the folder scripts/windows-deps filled")
endif()

set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM) # defines GTest::*

add_library(fmt_header_only INTERFACE)
target_include_directories(fmt_header_only SYSTEM INTERFACE ${BKW_WINDOWS_HEADERS})
target_compile_definitions(fmt_header_only INTERFACE FMT_HEADER_ONLY=1)
add_library(fmt::fmt ALIAS fmt_header_only)

# The launcher reads the releases answer with nlohmann-json, header-only.
add_library(nlohmann_json_headers INTERFACE)
target_include_directories(nlohmann_json_headers SYSTEM INTERFACE ${BKW_WINDOWS_HEADERS})
add_library(nlohmann_json::nlohmann_json ALIAS nlohmann_json_headers)

set(ZLIB_USE_STATIC_LIBS ON)
