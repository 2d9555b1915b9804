# The output writer's tests start worker threads, so they also run under the thread sanitizer.
foreach(output_test codegen_output_writer_test codegen_output_faults_test codegen_output_end_to_end_test)
  if(TARGET ${output_test})
    add_test(NAME ${output_test}_threads COMMAND ${output_test} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${output_test}_threads PROPERTIES LABELS threads)
  endif()
endforeach()

# The end-to-end tests run quomp on a guest of their own and compile what it writes against the
# test runtime's headers; they rerun it on a changed copy, and on the jump-table guest.
if(TARGET codegen_output_end_to_end_test)
  set(output_guest_flags ${BKW_R5900_GUEST_FLAGS} -O2 -fno-tree-loop-distribute-patterns -Wl,-e,_start)
  set(OUTPUT_GUEST_ELF ${CMAKE_CURRENT_BINARY_DIR}/output_guest.elf)
  bkw_guest_elf(codegen_output_guest OUTPUT ${OUTPUT_GUEST_ELF} SOURCES output/guest.c FLAGS ${output_guest_flags})
  # The same guest with one function's code changed (a shift count), its size and place kept.
  set(OUTPUT_GUEST_CHANGED_ELF ${CMAKE_CURRENT_BINARY_DIR}/output_guest_changed.elf)
  bkw_guest_elf(codegen_output_guest_changed OUTPUT ${OUTPUT_GUEST_CHANGED_ELF} SOURCES output/guest.c
                FLAGS ${output_guest_flags} -DWIDEN_SHIFT=35)
  target_compile_definitions(codegen_output_end_to_end_test PRIVATE
    BKW_QUOMP="$<TARGET_FILE:quomp>"
    BKW_OUTPUT_GUEST="${OUTPUT_GUEST_ELF}"
    BKW_OUTPUT_GUEST_CHANGED="${OUTPUT_GUEST_CHANGED_ELF}"
    BKW_SWITCH_GUEST="${CMAKE_CURRENT_BINARY_DIR}/control_flow_switch.elf"
    BKW_SAMPLE_GUEST="${PROJECT_BINARY_DIR}/samples/sample_guest.elf"
    BKW_HOST_CXX="${CMAKE_CXX_COMPILER}"
    BKW_RUNTIME_INCLUDE_DIR="${PROJECT_SOURCE_DIR}/tests/runtime/include"
    BKW_RUNTIME_GENERATED_DIR="${PROJECT_BINARY_DIR}/tests/runtime/generated")
  add_dependencies(codegen_output_end_to_end_test quomp codegen_output_guest codegen_output_guest_changed
                   control_flow_switch_guest bkw_sample_guest
                   bkw_runtime_generated_headers)
endif()
