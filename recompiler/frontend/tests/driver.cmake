# The diagnostics threads case also runs under the thread sanitizer.
add_test(NAME frontend_diagnostics_threads
         COMMAND frontend_diagnostics_test --gtest_filter=DiagnosticsThreads.*
         WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
set_tests_properties(frontend_diagnostics_threads PROPERTIES LABELS threads)

# So do the recompile pass's decoding and entry-point analysis, which spread over workers.
add_test(NAME frontend_recompile_threads
         COMMAND frontend_recompile_test --gtest_filter=Recompile.TheReportReadsTheSameWhateverTheWorkerCount
         WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
set_tests_properties(frontend_recompile_threads PROPERTIES LABELS threads)

# The command-line tests run the program itself.
add_dependencies(frontend_quomp_cli_test quomp bkw_sample_guest frontend_initialize_layout)

# Guests with a known layout for initialize.
set(INITIALIZE_LAYOUT_FLAGS ${BKW_R5900_GUEST_FLAGS} -Wl,--emit-relocs -T ${CMAKE_CURRENT_SOURCE_DIR}/initialize/layout.ld)
bkw_guest_elf(frontend_initialize_layout OUTPUT initialize_layout.elf SOURCES initialize/layout.S
              FLAGS ${INITIALIZE_LAYOUT_FLAGS} DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/initialize/layout.ld)
bkw_guest_elf(frontend_initialize_entry0 OUTPUT initialize_entry0.elf SOURCES initialize/layout.S
              FLAGS ${INITIALIZE_LAYOUT_FLAGS} -Wl,-e,0 DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/initialize/layout.ld)
bkw_guest_elf(frontend_initialize_no_code OUTPUT initialize_no_code.elf SOURCES initialize/no_code.S
              FLAGS ${BKW_R5900_GUEST_FLAGS} -Wl,-e,0)
add_dependencies(frontend_quompiler_test frontend_initialize_layout frontend_initialize_entry0
                 frontend_initialize_no_code)

# The whole run on the demo's sample guest.
add_dependencies(frontend_sample_recompile_test quomp bkw_sample_guest)
