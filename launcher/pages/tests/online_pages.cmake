# The LAN page starts the online thread, so its tests also run under the thread sanitizer.
add_test(NAME launcher_pages_online_pages_threads COMMAND launcher_pages_online_pages_test
         WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
set_tests_properties(launcher_pages_online_pages_threads PROPERTIES LABELS threads)
