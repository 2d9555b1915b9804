# The online thread also runs under the thread sanitizer.
add_test(NAME launcher_core_online_session_threads COMMAND launcher_core_online_session_test
         WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
set_tests_properties(launcher_core_online_session_threads PROPERTIES LABELS threads)
target_link_libraries(launcher_core_online_session_test PRIVATE bkw_online_services_fake)
