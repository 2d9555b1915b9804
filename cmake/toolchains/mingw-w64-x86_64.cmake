# 64-bit Windows programs from Debian's mingw-w64 cross compiler, run under Wine by CTest.
#
# The POSIX-threads compilers are named explicitly: the plain names may point at the
# win32-threads variant, which has no std::thread. Programs are linked statically, because
# without the compiler's runtime DLLs beside them they exit with code 53 and print nothing.
# BKW_WINDOWS_DEPS is the folder that scripts/windows-deps fills (prefix/ with the libraries
# cross-built for Windows, include/ with the header-only ones); Wine keeps its prefix inside the
# build folder.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(BKW_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${BKW_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BKW_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${BKW_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${BKW_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${BKW_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# Generated sources hold more functions than the default object format has sections for.
set(CMAKE_CXX_FLAGS_INIT "-Wa,-mbig-obj")

set(BKW_WINDOWS_DEPS "" CACHE PATH "The folder scripts/windows-deps filled")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES BKW_WINDOWS_DEPS)
set(CMAKE_FIND_ROOT_PATH /usr/${BKW_MINGW_TRIPLE} ${BKW_WINDOWS_DEPS}/prefix ${BKW_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Static archives only: an import library would make the program need a DLL.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)

# CTest runs the test programs through Wine, with its prefix in the build folder.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run ${CMAKE_BINARY_DIR}/wineprefix)
