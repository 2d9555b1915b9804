# The launcher's fonts are compiled into the program, so it never draws with a font the player's
# machine happens to lack. Every missing font stops the configuration with the package that
# provides it; a launcher without its fonts would only show boxes and question marks.

set(BKW_ROBOTO_MEDIUM /usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Medium.ttf
    CACHE FILEPATH "Roboto Medium (Debian package fonts-roboto-unhinted)")
set(BKW_NOTO_SANS /usr/share/fonts/truetype/noto/NotoSans-Regular.ttf
    CACHE FILEPATH "Noto Sans Regular (Debian package fonts-noto-core)")
# Debian's Font Awesome is version 4, which lacks several icons the launcher draws.
set(BKW_FONT_AWESOME_VERSION 6.7.2)
set(BKW_FONT_CACHE ${PROJECT_BINARY_DIR}/_fonts CACHE PATH "Where the Font Awesome package is fetched to")

function(bkw_require_font path what package)
  if(NOT EXISTS ${path})
    message(FATAL_ERROR "${what} is missing: ${path} does not exist. "
      "Install the Debian package ${package} (scripts/bootstrap does) or set the cache variable to the font file.")
  endif()
endfunction()

bkw_require_font(${BKW_ROBOTO_MEDIUM} "The font Roboto Medium" fonts-roboto-unhinted)
bkw_require_font(${BKW_NOTO_SANS} "The font Noto Sans" fonts-noto-core)

set(fa_folder ${BKW_FONT_CACHE}/fontawesome-free-${BKW_FONT_AWESOME_VERSION})
set(BKW_FA_SOLID ${fa_folder}/webfonts/fa-solid-900.ttf)
if(NOT EXISTS ${BKW_FA_SOLID})
  find_program(BKW_NPM npm)
  if(NOT BKW_NPM)
    message(FATAL_ERROR "The Font Awesome ${BKW_FONT_AWESOME_VERSION} solid font is missing and npm is not "
      "installed to fetch it: install the Debian package npm (scripts/bootstrap does).")
  endif()
  file(MAKE_DIRECTORY ${BKW_FONT_CACHE})
  message(STATUS "Fetching @fortawesome/fontawesome-free@${BKW_FONT_AWESOME_VERSION} with npm")
  execute_process(
    COMMAND ${BKW_NPM} pack --silent @fortawesome/fontawesome-free@${BKW_FONT_AWESOME_VERSION}
    WORKING_DIRECTORY ${BKW_FONT_CACHE}
    RESULT_VARIABLE npm_result OUTPUT_VARIABLE npm_output ERROR_VARIABLE npm_error
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(tarball ${BKW_FONT_CACHE}/fortawesome-fontawesome-free-${BKW_FONT_AWESOME_VERSION}.tgz)
  if(NOT npm_result EQUAL 0 OR NOT EXISTS ${tarball})
    message(FATAL_ERROR "Fetching the Font Awesome ${BKW_FONT_AWESOME_VERSION} solid font failed "
      "(npm pack @fortawesome/fontawesome-free@${BKW_FONT_AWESOME_VERSION}): ${npm_error}")
  endif()
  file(ARCHIVE_EXTRACT INPUT ${tarball} DESTINATION ${BKW_FONT_CACHE}/unpack PATTERNS package/webfonts/fa-solid-900.ttf)
  file(REMOVE_RECURSE ${fa_folder})
  file(MAKE_DIRECTORY ${fa_folder}/webfonts)
  file(RENAME ${BKW_FONT_CACHE}/unpack/package/webfonts/fa-solid-900.ttf ${BKW_FA_SOLID})
  file(REMOVE_RECURSE ${BKW_FONT_CACHE}/unpack)
  file(REMOVE ${tarball})
endif()
bkw_require_font(${BKW_FA_SOLID} "The Font Awesome ${BKW_FONT_AWESOME_VERSION} solid font" "npm (package @fortawesome/fontawesome-free)")

# The font bytes go in through the assembler, which copies a file of any size in no time.
set(BKW_EMBEDDED_FONTS_ASM ${CMAKE_CURRENT_BINARY_DIR}/embedded_fonts.S)
if(WIN32)
  set(font_asm "\t.section .rdata,\"dr\"\n") # read-only data of a PE file
else()
  set(font_asm "\t.section .rodata\n")
endif()
foreach(entry "bkw_font_roboto_medium|${BKW_ROBOTO_MEDIUM}" "bkw_font_noto_sans|${BKW_NOTO_SANS}"
              "bkw_font_fa_solid|${BKW_FA_SOLID}")
  string(REPLACE "|" ";" entry ${entry})
  list(GET entry 0 symbol)
  list(GET entry 1 file)
  string(APPEND font_asm "\t.global ${symbol}\n\t.global ${symbol}_end\n\t.balign 16\n${symbol}:\n"
    "\t.incbin \"${file}\"\n${symbol}_end:\n\t.byte 0\n")
endforeach()
if(NOT WIN32) # an ELF note: the fonts need no executable stack
  string(APPEND font_asm "\t.section .note.GNU-stack,\"\",@progbits\n")
endif()
file(CONFIGURE OUTPUT ${BKW_EMBEDDED_FONTS_ASM} CONTENT "${font_asm}")
set_source_files_properties(${BKW_EMBEDDED_FONTS_ASM} PROPERTIES
  OBJECT_DEPENDS "${BKW_ROBOTO_MEDIUM};${BKW_NOTO_SANS};${BKW_FA_SOLID}")
