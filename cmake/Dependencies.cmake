# Libraries the deliverables link; every one of them comes from a Debian package that
# scripts/bootstrap installs. The Windows build gets the ones Debian ships only for Linux from
# scripts/windows-deps (cmake/WindowsDependencies.cmake).
find_package(Threads REQUIRED)
if(WIN32)
  include(WindowsDependencies)
else()
  find_package(PkgConfig REQUIRED)
  find_package(GTest REQUIRED)
  find_package(fmt REQUIRED)
endif()

# Compressed debug sections of guest files are inflated before libdwarf sees them.
find_package(ZLIB REQUIRED)

# toml11 3.x ships no CMake package on Debian; it is header-only.
find_path(TOML11_INCLUDE_DIR toml.hpp REQUIRED)
add_library(toml11_headers INTERFACE)
target_include_directories(toml11_headers SYSTEM INTERFACE ${TOML11_INCLUDE_DIR})
# Parser messages end up in the report: keep them free of terminal colour codes. toml11 turns
# colour on when TOML11_COLORIZE_ERROR_MESSAGE is defined at all (even as 0), so never define it.

# libdwarf 20210528 has no pkg-config file.
find_path(LIBDWARF_INCLUDE_DIR libdwarf.h PATH_SUFFIXES libdwarf REQUIRED)
find_library(LIBDWARF_LIBRARY dwarf REQUIRED)
add_library(libdwarf_lib INTERFACE)
target_include_directories(libdwarf_lib SYSTEM INTERFACE ${LIBDWARF_INCLUDE_DIR})
target_link_libraries(libdwarf_lib INTERFACE ${LIBDWARF_LIBRARY})

find_package(benchmark QUIET)

# The launcher's GUI: Dear ImGui 1.86 with its GLFW and OpenGL 3 backends, GLFW 3.3, OpenGL.
# Debian's libimgui.a holds the backends; the Windows build has its own cross-built copy with
# the same layout. Either way the launcher links bkw_imgui.
add_library(bkw_imgui INTERFACE)
if(WIN32)
  find_path(IMGUI_INCLUDE_DIR imgui.h PATH_SUFFIXES imgui REQUIRED)
  find_library(IMGUI_LIBRARY imgui REQUIRED)
  target_include_directories(bkw_imgui SYSTEM INTERFACE ${IMGUI_INCLUDE_DIR})
  target_link_libraries(bkw_imgui INTERFACE ${IMGUI_LIBRARY} imm32) # imm32: ImGui's text input position
else()
  pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
  target_link_libraries(bkw_imgui INTERFACE PkgConfig::IMGUI)
endif()
find_package(glfw3 3.3 REQUIRED)
find_package(OpenGL REQUIRED)

if(NOT WIN32)
  # The launcher's update check: HTTPS through libcurl, the download's SHA-256 through OpenSSL,
  # the releases answer through a JSON parser.
  find_package(CURL REQUIRED)
  find_package(OpenSSL REQUIRED)
  find_package(nlohmann_json 3 REQUIRED)
endif()
