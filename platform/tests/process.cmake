# The process tests leave children to a background collector thread, so they also run under the
# thread sanitizer.
add_test(NAME platform_process_threads COMMAND platform_process_test WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
set_tests_properties(platform_process_threads PROPERTIES LABELS threads)
