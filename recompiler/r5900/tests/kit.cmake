# The kit is called from the output workers; its concurrency case also runs under the thread sanitizer.
find_package(Threads REQUIRED)
target_link_libraries(r5900_kit_test PRIVATE Threads::Threads)
add_test(NAME r5900_kit_threads
         COMMAND r5900_kit_test --gtest_filter=KitThreads.*
         WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
set_tests_properties(r5900_kit_threads PROPERTIES LABELS threads)
