# bkw_test_directory(<prefix> LIBRARIES <lib...> [ONLY <test...>])
# Every *_test.cpp in the current folder becomes its own test program (so a test links only
# what it uses), discovered by CTest. Every *.cmake file in the folder is included, so that
# fixtures are described next to the tests that use them. With ONLY (a build for a platform
# where only some of the folder's tests apply), just the named tests are built, and no
# fragment is included.
function(bkw_test_directory prefix)
  cmake_parse_arguments(T "" "" "LIBRARIES;ONLY" ${ARGN})
  file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  if(T_ONLY)
    list(TRANSFORM T_ONLY PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    list(TRANSFORM T_ONLY APPEND .cpp)
    set(test_sources ${T_ONLY})
  endif()
  foreach(src IN LISTS test_sources)
    get_filename_component(stem ${src} NAME_WE)
    set(exe ${prefix}_${stem})
    add_executable(${exe} ${src})
    target_link_libraries(${exe} PRIVATE ${T_LIBRARIES} GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_definitions(${exe} PRIVATE
      BKW_SOURCE_DIR="${PROJECT_SOURCE_DIR}" BKW_BINARY_DIR="${PROJECT_BINARY_DIR}"
      BKW_TEST_BINARY_DIR="${CMAKE_CURRENT_BINARY_DIR}")
    gtest_discover_tests(${exe} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} DISCOVERY_TIMEOUT 60)
    set_property(GLOBAL APPEND PROPERTY BKW_TEST_EXECUTABLES ${exe})
  endforeach()
  if(T_ONLY)
    return()
  endif()
  file(GLOB fragments CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cmake)
  foreach(f IN LISTS fragments)
    include(${f})
  endforeach()
endfunction()
