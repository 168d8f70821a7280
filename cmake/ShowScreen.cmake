# Assembles the C64 routine of the runnable PRG files (src/formats/c64/
# show-screen.a) with ACME at build time and turns the program into a C++
# source file, so the engine carries it without bytes typed by hand.

find_program(ACME_EXECUTABLE acme REQUIRED)
set(_show_source "${PROJECT_SOURCE_DIR}/src/formats/c64/show-screen.a")
set(_show_prg "${PROJECT_BINARY_DIR}/generated/show-screen.prg")
set(GLYPHMILL_SHOW_SCREEN_SOURCE "${PROJECT_BINARY_DIR}/generated/ShowScreenProgram.cpp")
add_custom_command(
  OUTPUT "${_show_prg}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${PROJECT_BINARY_DIR}/generated"
  COMMAND ${ACME_EXECUTABLE} -f cbm -o "${_show_prg}" "${_show_source}"
  DEPENDS "${_show_source}"
  COMMENT "Assembling the C64 routine of runnable PRG files"
  VERBATIM)
add_custom_command(
  OUTPUT "${GLYPHMILL_SHOW_SCREEN_SOURCE}"
  COMMAND ${CMAKE_COMMAND} -DINPUT=${_show_prg} -DOUTPUT=${GLYPHMILL_SHOW_SCREEN_SOURCE}
          -P "${PROJECT_SOURCE_DIR}/cmake/EmbedProgram.cmake"
  DEPENDS "${_show_prg}" "${PROJECT_SOURCE_DIR}/cmake/EmbedProgram.cmake"
  VERBATIM)
