# Assembles the C64 routines of the runnable PRG files (src/formats/c64/: the
# still screen's and the clip player's) with ACME at build time and turns each
# program into a C++ source file, so the program carries them without bytes
# typed by hand. GLYPHMILL_C64_PROGRAM_SOURCES names the generated sources.

find_program(ACME_EXECUTABLE acme REQUIRED)
set(GLYPHMILL_C64_PROGRAM_SOURCES "")
function(glyphmill_c64_program name function header)
  set(_source "${PROJECT_SOURCE_DIR}/src/formats/c64/${name}.a")
  set(_prg "${PROJECT_BINARY_DIR}/generated/${name}.prg")
  set(_cpp "${PROJECT_BINARY_DIR}/generated/${function}.cpp")
  add_custom_command(
    OUTPUT "${_prg}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${PROJECT_BINARY_DIR}/generated"
    COMMAND ${ACME_EXECUTABLE} -f cbm -o "${_prg}" "${_source}"
    DEPENDS "${_source}"
    COMMENT "Assembling the C64 routine ${name}.a"
    VERBATIM)
  add_custom_command(
    OUTPUT "${_cpp}"
    COMMAND ${CMAKE_COMMAND} -DINPUT=${_prg} -DOUTPUT=${_cpp} -DFUNCTION=${function}
            -DHEADER=${header} -DSOURCE=src/formats/c64/${name}.a
            -P "${PROJECT_SOURCE_DIR}/cmake/EmbedProgram.cmake"
    DEPENDS "${_prg}" "${PROJECT_SOURCE_DIR}/cmake/EmbedProgram.cmake"
    VERBATIM)
  set(GLYPHMILL_C64_PROGRAM_SOURCES ${GLYPHMILL_C64_PROGRAM_SOURCES} "${_cpp}" PARENT_SCOPE)
endfunction()
glyphmill_c64_program(show-screen ShowScreenProgram formats/RunnablePrg.h)
glyphmill_c64_program(play-clip PlayClipProgram formats/ClipPrg.h)
