# A program that prints its own path, copied by the tests into deep folders.
add_executable(platform_program_path_probe program_path_probe.cpp)
target_link_libraries(platform_program_path_probe PRIVATE bkw_platform)
target_compile_definitions(platform_module_path_test PRIVATE
  BKW_PROGRAM_PATH_PROBE="$<TARGET_FILE:platform_program_path_probe>")
add_dependencies(platform_module_path_test platform_program_path_probe)
