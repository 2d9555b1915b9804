# Guest files for the function discovery tests (DWARF reader and code scan), built from our own
# sources.
find_program(MIPSEL_STRIP mipsel-linux-gnu-strip REQUIRED)
set(DISCOVERY_FLAGS ${BKW_R5900_GUEST_FLAGS} -Wl,-e,_start)
set(DISCOVERY_DWARF_FLAGS ${DISCOVERY_FLAGS} -O2 -freorder-blocks-and-partition)

# One program as compilers describe it: DWARF 5 and 4, compressed both ways, and stripped.
bkw_guest_elf(discovery_dwarf OUTPUT discovery_dwarf.elf SOURCES discovery/dwarf_guest.c
              FLAGS ${DISCOVERY_DWARF_FLAGS} -g)
bkw_guest_elf(discovery_dwarf4 OUTPUT discovery_dwarf4.elf SOURCES discovery/dwarf_guest.c
              FLAGS ${DISCOVERY_DWARF_FLAGS} -gdwarf-4)
bkw_guest_elf(discovery_dwarf_gz OUTPUT discovery_dwarf_gz.elf SOURCES discovery/dwarf_guest.c
              FLAGS ${DISCOVERY_DWARF_FLAGS} -g -gz=zlib)
bkw_guest_elf(discovery_dwarf_zdebug OUTPUT discovery_dwarf_zdebug.elf SOURCES discovery/dwarf_guest.c
              FLAGS ${DISCOVERY_DWARF_FLAGS} -g -gz=zlib-gnu)
# Debug information written by hand: one entry per reader rule, and sibling links that loop.
bkw_guest_elf(discovery_dwarf_rules OUTPUT discovery_dwarf_rules.elf SOURCES discovery/dwarf_rules.S
              FLAGS ${DISCOVERY_FLAGS} -Wl,-Ttext=0x100000)
bkw_guest_elf(discovery_dwarf_cycle OUTPUT discovery_dwarf_cycle.elf SOURCES discovery/dwarf_cycle.S
              FLAGS ${DISCOVERY_FLAGS} -Wl,-Ttext=0x100000)
# Code for the scan: compiler output, and hand-written cases.
bkw_guest_elf(discovery_scan OUTPUT discovery_scan.elf SOURCES discovery/scan_guest.c
              FLAGS ${DISCOVERY_FLAGS} -O1 -g)
bkw_guest_elf(discovery_scan_rules OUTPUT discovery_scan_rules.elf SOURCES discovery/scan_rules.S
              FLAGS ${DISCOVERY_FLAGS} -Wl,-Ttext=0x100000)

set(discovery_fixtures discovery_dwarf discovery_dwarf4 discovery_dwarf_gz discovery_dwarf_zdebug
    discovery_dwarf_rules discovery_dwarf_cycle discovery_scan discovery_scan_rules)
foreach(name IN ITEMS discovery_dwarf discovery_scan)
  add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${name}_stripped.elf
                     COMMAND ${MIPSEL_STRIP} -o ${CMAKE_CURRENT_BINARY_DIR}/${name}_stripped.elf
                             ${CMAKE_CURRENT_BINARY_DIR}/${name}.elf
                     DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/${name}.elf VERBATIM)
  add_custom_target(${name}_stripped ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/${name}_stripped.elf)
  add_dependencies(${name}_stripped ${name})
  list(APPEND discovery_fixtures ${name}_stripped)
endforeach()

# The scan's program with its debug information but without symbols.
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/discovery_scan_debug_only.elf
                   COMMAND ${MIPSEL_STRIP} --strip-all --keep-section=.debug_* -o
                           ${CMAKE_CURRENT_BINARY_DIR}/discovery_scan_debug_only.elf
                           ${CMAKE_CURRENT_BINARY_DIR}/discovery_scan.elf
                   DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/discovery_scan.elf VERBATIM)
add_custom_target(discovery_scan_debug_only ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/discovery_scan_debug_only.elf)
add_dependencies(discovery_scan_debug_only discovery_scan)
list(APPEND discovery_fixtures discovery_scan_debug_only)

foreach(test IN ITEMS frontend_dwarf_functions_test frontend_code_scan_test frontend_function_discovery_test)
  if(TARGET ${test})
    add_dependencies(${test} ${discovery_fixtures})
  endif()
endforeach()
