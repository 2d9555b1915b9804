# The guest of the entry-point discovery test: functions, an unnamed gap of code and data at
# known addresses.
bkw_guest_elf(frontend_entry_points_guest OUTPUT entry_points_guest.elf SOURCES entry_points/entry_guest.S
              FLAGS ${BKW_R5900_GUEST_FLAGS} -Wl,-e,_start -Wl,-Ttext=0x100000)
if(TARGET frontend_entry_discovery_test)
  add_dependencies(frontend_entry_discovery_test frontend_entry_points_guest)
endif()
