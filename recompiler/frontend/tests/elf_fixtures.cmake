# Guest files for the ELF reader, function-list and recompile tests, built from our own sources.
set(ELF_FIXTURE_SOURCES elf/program.c elf/extras.S)
bkw_guest_elf(elf_fixture_program OUTPUT elf_program.elf SOURCES ${ELF_FIXTURE_SOURCES}
              FLAGS ${BKW_R5900_GUEST_FLAGS} -O1 -Wl,--emit-relocs -Wl,-e,_start)
bkw_guest_elf(elf_fixture_object OUTPUT elf_program.o SOURCES elf/program.c
              FLAGS ${BKW_R5900_GUEST_FLAGS} -O1 -c)
find_program(MIPS_BE_GCC mips-linux-gnu-gcc REQUIRED)
bkw_guest_elf(elf_fixture_object_be OUTPUT elf_program_be.o SOURCES elf/program.c COMPILER ${MIPS_BE_GCC}
              FLAGS -march=mips3 -ffreestanding -nostdlib -fno-pic -mno-abicalls -O1 -c)
bkw_guest_elf(elf_fixture_recompile OUTPUT elf_recompile.elf SOURCES elf/recompile_guest.S
              FLAGS ${BKW_R5900_GUEST_FLAGS} -Wl,-e,_start -Wl,-Ttext=0x100000)

# Copies of a real guest with one header field changed each: sections and segments outside the
# file, and the legal cases beside them.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(ELF_DAMAGE_CASES text_offset_past_end text_runs_past_end text_huge_size segment_offset_past_end
    segment_runs_past_end segment_huge_size legal_nobits_past_end legal_empty_at_end legal_no_section_headers)
set(elf_damaged)
foreach(name IN LISTS ELF_DAMAGE_CASES)
  list(APPEND elf_damaged ${CMAKE_CURRENT_BINARY_DIR}/damaged/${name}.elf)
endforeach()
add_custom_command(OUTPUT ${elf_damaged}
                   COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/elf/damage.py
                           ${CMAKE_CURRENT_BINARY_DIR}/elf_program.elf ${CMAKE_CURRENT_BINARY_DIR}/damaged
                   DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/elf/damage.py elf_fixture_program
                           ${CMAKE_CURRENT_BINARY_DIR}/elf_program.elf VERBATIM)
add_custom_target(elf_fixture_damaged ALL DEPENDS ${elf_damaged})

# The host's own kind of object: a valid ELF file for another machine.
add_custom_command(OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/elf_host.o
                   COMMAND ${CMAKE_C_COMPILER} -c -o ${CMAKE_CURRENT_BINARY_DIR}/elf_host.o
                           ${CMAKE_CURRENT_SOURCE_DIR}/elf/program.c
                   DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/elf/program.c VERBATIM)
add_custom_target(elf_fixture_host ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/elf_host.o)

foreach(test IN ITEMS frontend_elf_reader_test frontend_elf_damage_test frontend_function_list_test
                      frontend_recompile_test)
  if(TARGET ${test})
    add_dependencies(${test} elf_fixture_program elf_fixture_object elf_fixture_object_be
                     elf_fixture_recompile elf_fixture_host elf_fixture_damaged)
  endif()
endforeach()

# The damage test also runs the program on damaged files.
if(TARGET frontend_elf_damage_test)
  add_dependencies(frontend_elf_damage_test quomp)
endif()

# The reader is also compared with readelf on the demo's guest.
if(TARGET frontend_elf_reader_test AND TARGET bkw_sample_guest)
  add_dependencies(frontend_elf_reader_test bkw_sample_guest)
endif()
