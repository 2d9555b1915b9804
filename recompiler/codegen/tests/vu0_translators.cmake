include(${CMAKE_CURRENT_LIST_DIR}/runtime_compile_support.cmake)

# The COP2 texts are compiled by the host compiler against the test runtime's headers.
codegen_runtime_compile_test(codegen_vu0_translators_compile_test)

# Translated instructions run against chosen states through the test runtime's instruction runner.
if(TARGET codegen_vu0_translators_semantics_test)
  target_link_libraries(codegen_vu0_translators_semantics_test PRIVATE bkw_instruction_runner)
endif()
