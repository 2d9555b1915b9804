# The guest of the entry-point discovery test: functions, an unnamed gap of code and data at
# known addresses.
bkw_guest_elf(frontend_entry_points_guest OUTPUT entry_points_guest.elf SOURCES entry_points/entry_guest.S
              FLAGS ${BKW_R5900_GUEST_FLAGS} -Wl,-e,_start -Wl,-Ttext=0x100000)
if(TARGET frontend_entry_discovery_test)
  add_dependencies(frontend_entry_discovery_test frontend_entry_points_guest)
endif()

# A standalone entry function left through checkpoints must resume at its own call's return
# address: recompiled, run on the test runtime and compared with QEMU.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME entry_points_resume_after_unwind
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/entry_points/run_gap_entry.py ${PROJECT_BINARY_DIR}
          ${CMAKE_CURRENT_BINARY_DIR}/entry_points_resume)
set_tests_properties(entry_points_resume_after_unwind PROPERTIES LABELS no-sanitize TIMEOUT 600)
