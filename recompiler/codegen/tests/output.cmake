# The output writer's tests start worker threads, so they also run under the thread sanitizer.
foreach(output_test codegen_output_writer_test codegen_output_faults_test)
  if(TARGET ${output_test})
    add_test(NAME ${output_test}_threads COMMAND ${output_test} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${output_test}_threads PROPERTIES LABELS threads)
  endif()
endforeach()
