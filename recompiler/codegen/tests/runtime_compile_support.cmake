# Tests that compile generated text against the test runtime's headers: where the host compiler
# and those headers are, with the generated ones built first. The other fragments include this
# one before they use it.
include_guard(GLOBAL)

function(codegen_runtime_compile_test target)
  if(TARGET ${target})
    target_compile_definitions(${target} PRIVATE
      BKW_HOST_CXX="${CMAKE_CXX_COMPILER}"
      BKW_RUNTIME_INCLUDE_DIR="${PROJECT_SOURCE_DIR}/tests/runtime/include"
      BKW_RUNTIME_GENERATED_DIR="${PROJECT_BINARY_DIR}/tests/runtime/generated")
    add_dependencies(${target} bkw_runtime_generated_headers)
  endif()
endfunction()
