# cmake -DINPUT=file -DOUTPUT=file.cpp -P EmbedProgram.cmake
# Writes the bytes of the assembled C64 program as ShowScreenProgram().
file(READ "${INPUT}" _hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _bytes "${_hex}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n    " _bytes "${_bytes}")
file(WRITE "${OUTPUT}" "// Generated at build time from src/formats/c64/show-screen.a; do not edit.
#include \"formats/RunnablePrg.h\"

namespace glyphmill {

std::span<const std::uint8_t> ShowScreenProgram() {
  static constexpr std::uint8_t kProgram[] = {
    ${_bytes}
  };
  return kProgram;
}

}  // namespace glyphmill
")
