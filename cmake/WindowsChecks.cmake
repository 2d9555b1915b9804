# Checks of the Windows programs under Wine that need the Linux host beside them: quomp.exe
# against the Linux quomp of BKW_LINUX_BUILD_DIR (the sample, a program with the whole C
# library, and compressed DWARF), and bkw_setup.exe against osirrox. CTest runs the test
# programs themselves through the emulator the toolchain file sets.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(BKW_LINUX_BUILD_DIR "" CACHE PATH "A Linux build of this tree, whose quomp the Windows one is held against")
set(bkw_wine_run ${PROJECT_SOURCE_DIR}/cmake/toolchains/wine-run ${CMAKE_BINARY_DIR}/wineprefix)

set(BKW_LARGE_GUEST ${CMAKE_CURRENT_BINARY_DIR}/static_libc.elf)
bkw_guest_elf(bkw_large_guest OUTPUT ${BKW_LARGE_GUEST} SOURCES tests/guests/static_libc/program.c
              FLAGS -static -O2 -g)

if(BKW_LINUX_BUILD_DIR)
  string(JOIN " " bkw_candidate ${bkw_wine_run} $<TARGET_FILE:quomp>)
  add_test(NAME quomp_windows_matches_linux
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/compare-quomp --jobs 2
            --reference ${BKW_LINUX_BUILD_DIR}/recompiler/quomp --candidate "${bkw_candidate}" --windows-candidate
            ${BKW_LINUX_BUILD_DIR}/samples/sample_guest.elf ${BKW_LARGE_GUEST}
            ${BKW_LINUX_BUILD_DIR}/recompiler/frontend/tests/discovery_dwarf_gz.elf
            ${BKW_LINUX_BUILD_DIR}/recompiler/frontend/tests/discovery_dwarf_zdebug.elf)
  set_tests_properties(quomp_windows_matches_linux PROPERTIES TIMEOUT 900)
endif()

add_test(NAME bkw_setup_windows_matches_osirrox
  COMMAND ${PROJECT_SOURCE_DIR}/scripts/check-setup-windows $<TARGET_FILE:bkw_setup_with_digest>
          ${CMAKE_BINARY_DIR}/wineprefix ${CMAKE_CURRENT_BINARY_DIR}/setup-check)
set_tests_properties(bkw_setup_windows_matches_osirrox PROPERTIES TIMEOUT 600)

# The window libraries cross-built for Windows, linked into one small program that draws an
# ImGui panel (run by hand under Xvfb; the launcher's own window tests come with the launcher).
find_package(glfw3 CONFIG REQUIRED)
find_path(IMGUI_INCLUDE_DIR imgui.h PATH_SUFFIXES imgui REQUIRED)
find_library(IMGUI_LIBRARY imgui REQUIRED)
add_executable(bkw_imgui_probe ${PROJECT_SOURCE_DIR}/tests/windows/imgui_probe.cpp)
target_include_directories(bkw_imgui_probe SYSTEM PRIVATE ${IMGUI_INCLUDE_DIR})
target_link_libraries(bkw_imgui_probe PRIVATE ${IMGUI_LIBRARY} glfw opengl32 imm32)
