# cmake -DINPUT=file.prg -DOUTPUT=file.cpp -DFUNCTION=Name -DHEADER=formats/X.h
#       -DSOURCE=src/formats/c64/x.a -P EmbedProgram.cmake
# Writes the bytes of an assembled C64 program as the function FUNCTION().
file(READ "${INPUT}" _hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n    " _bytes "${_bytes}")
file(WRITE "${OUTPUT}" "// Generated at build time from ${SOURCE}; do not edit.
#include \"${HEADER}\"

namespace glyphmill {

std::span<const std::uint8_t> ${FUNCTION}() {
  static constexpr std::uint8_t kProgram[] = {
    ${_bytes}
  };
  return kProgram;
}

}  // namespace glyphmill
")
