include(${CMAKE_CURRENT_LIST_DIR}/runtime_compile_support.cmake)

# Guest code from the real cross compiler for the jump-table tests; its tables are checked
# against readelf's dump of the same file.
bkw_guest_elf(control_flow_switch_guest OUTPUT control_flow_switch.elf SOURCES control_flow/switch.c
              FLAGS ${BKW_R5900_GUEST_FLAGS} -O2 -Wl,-e,_start)
if(TARGET codegen_jump_table_test)
  add_dependencies(codegen_jump_table_test control_flow_switch_guest)
  target_compile_definitions(codegen_jump_table_test PRIVATE BKW_MIPSEL_READELF="${MIPSEL_READELF}")
endif()

# Branch texts are compiled by the host compiler against the test runtime's headers.
codegen_runtime_compile_test(codegen_control_flow_compile_test)

# Linking-branch calls and 64-bit zero compares, recompiled and run against QEMU by the
# differential harness in every mode and checkpoint policy.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME control_flow_difftest
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/scripts/difftest --build-dir ${PROJECT_BINARY_DIR}
          ${CMAKE_CURRENT_SOURCE_DIR}/control_flow/linking_branches.c
          ${CMAKE_CURRENT_SOURCE_DIR}/control_flow/wide_compares.c)
set_tests_properties(control_flow_difftest PROPERTIES LABELS no-sanitize TIMEOUT 1800)
