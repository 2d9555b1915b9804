# Guest programs are built with the MIPS cross compiler, never with the host toolchain.
find_program(MIPSEL_GCC mipsel-linux-gnu-gcc REQUIRED)
find_program(MIPSEL_OBJDUMP mipsel-linux-gnu-objdump REQUIRED)
find_program(MIPSEL_READELF mipsel-linux-gnu-readelf REQUIRED)

# The flags of a freestanding R5900 guest executable.
set(BKW_R5900_GUEST_FLAGS
    -march=r5900 -msingle-float -ffreestanding -nostdlib -static -fno-pic -mno-abicalls)

# bkw_guest_elf(<target> OUTPUT <file> SOURCES <src...> [FLAGS <flag...>])
# Builds one guest file (executable or object, as FLAGS say) with mipsel-linux-gnu-gcc.
function(bkw_guest_elf target)
  cmake_parse_arguments(G "" "OUTPUT;COMPILER" "SOURCES;FLAGS;DEPENDS" ${ARGN})
  if(NOT G_COMPILER)
    set(G_COMPILER ${MIPSEL_GCC})
  endif()
  set(sources)
  foreach(s IN LISTS G_SOURCES)
    get_filename_component(abs ${s} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND sources ${abs})
  endforeach()
  get_filename_component(out ${G_OUTPUT} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_BINARY_DIR})
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${G_COMPILER} ${G_FLAGS} -o ${out} ${sources}
    DEPENDS ${sources} ${G_DEPENDS}
    COMMENT "Building guest ${target}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${out})
endfunction()
