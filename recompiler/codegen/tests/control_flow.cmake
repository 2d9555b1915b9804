# Guest code from the real cross compiler for the jump-table tests; its tables are checked
# against readelf's dump of the same file.
bkw_guest_elf(control_flow_switch_guest OUTPUT control_flow_switch.elf SOURCES control_flow/switch.c
              FLAGS ${BKW_R5900_GUEST_FLAGS} -O2 -Wl,-e,_start)
if(TARGET codegen_jump_table_test)
  add_dependencies(codegen_jump_table_test control_flow_switch_guest)
  target_compile_definitions(codegen_jump_table_test PRIVATE BKW_MIPSEL_READELF="${MIPSEL_READELF}")
endif()
