include(${CMAKE_CURRENT_LIST_DIR}/runtime_compile_support.cmake)

# The multimedia texts are compiled by the host compiler against the test runtime's headers.
codegen_runtime_compile_test(codegen_mmi_translators_compile_test)

# Translated instructions run against chosen states through the test runtime's instruction runner.
if(TARGET codegen_mmi_translators_semantics_test)
  target_link_libraries(codegen_mmi_translators_semantics_test PRIVATE bkw_instruction_runner)
endif()

# Every translation built with the undefined-behaviour sanitizer and run against the runtime.
codegen_runtime_compile_test(codegen_mmi_translators_edge_states_test)
if(TARGET codegen_mmi_translators_edge_states_test)
  target_compile_definitions(codegen_mmi_translators_edge_states_test PRIVATE
    BKW_TEST_RUNTIME_LIBRARY="$<TARGET_FILE:bkw_test_runtime>")
  add_dependencies(codegen_mmi_translators_edge_states_test bkw_test_runtime)
endif()
