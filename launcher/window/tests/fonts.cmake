# The font test's oracle: the code points that fontconfig finds in each embedded font.
find_program(BKW_FC_QUERY fc-query REQUIRED)
foreach(entry "ROBOTO_MEDIUM|${BKW_ROBOTO_MEDIUM}" "NOTO_SANS|${BKW_NOTO_SANS}")
  string(REPLACE "|" ";" entry ${entry})
  list(GET entry 0 name)
  list(GET entry 1 file)
  execute_process(COMMAND ${BKW_FC_QUERY} -f "%{charset}" ${file}
    OUTPUT_VARIABLE charset RESULT_VARIABLE result OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT result EQUAL 0 OR charset STREQUAL "")
    message(FATAL_ERROR "fc-query cannot read the code points of ${file}")
  endif()
  target_compile_definitions(launcher_window_fonts_test PRIVATE BKW_FC_CHARSET_${name}="${charset}")
endforeach()
