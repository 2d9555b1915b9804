include(${CMAKE_CURRENT_LIST_DIR}/runtime_compile_support.cmake)

# The compile test runs the host compiler on generated text against the test runtime's headers.
codegen_runtime_compile_test(codegen_generated_code_compile_test)
