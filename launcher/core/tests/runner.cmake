# The runner's output relay is the launcher's one other thread: its tests also run under the
# thread sanitizer.
add_test(NAME launcher_core_runner_threads
         COMMAND launcher_core_runner_launch_test
         WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
set_tests_properties(launcher_core_runner_threads PROPERTIES LABELS threads)

# The pipe tests start a small launcher of their own, whose end or whose closed standard output
# the runner must outlive.
add_executable(launcher_relay_probe relay_probe.cpp)
target_link_libraries(launcher_relay_probe PRIVATE bkw_launcher_core)
add_dependencies(launcher_core_runner_launch_test launcher_relay_probe)
target_compile_definitions(launcher_core_runner_launch_test PRIVATE
  BKW_RELAY_PROBE="$<TARGET_FILE:launcher_relay_probe>")
