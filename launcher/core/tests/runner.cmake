# The runner's output relay is the launcher's one other thread: its tests also run under the
# thread sanitizer.
add_test(NAME launcher_core_runner_threads
         COMMAND launcher_core_runner_launch_test
         WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
set_tests_properties(launcher_core_runner_threads PROPERTIES LABELS threads)
