# The diagnostics threads case also runs under the thread sanitizer.
add_test(NAME frontend_diagnostics_threads
         COMMAND frontend_diagnostics_test --gtest_filter=DiagnosticsThreads.*
         WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
set_tests_properties(frontend_diagnostics_threads PROPERTIES LABELS threads)

# The command-line tests run the program itself.
add_dependencies(frontend_quomp_cli_test quomp)
