# Finds the C64 character generator ROM, checks that it is the standard one and
# turns it into a C++ source file, so the program carries it as the resource
# "C64charset" without the ROM's bytes ever living in the repository.

set(GLYPHMILL_CHARGEN "" CACHE FILEPATH "Path to the 4096-byte C64 character ROM")
# The same name in the environment serves when the cache holds none.
if(NOT GLYPHMILL_CHARGEN AND DEFINED ENV{GLYPHMILL_CHARGEN})
  set(GLYPHMILL_CHARGEN "$ENV{GLYPHMILL_CHARGEN}")
endif()
set(_charset_sha1 "adc7c31e18c7c7413d54802ef2f4193da14711aa")
# The places, from the list the programs that read the ROM at start share.
file(STRINGS "${CMAKE_CURRENT_LIST_DIR}/CharacterRomPlaces.txt" _charset_templates
     REGEX "^[^#]")
# A program built from this checkout looks in it too; a packaged one does not.
set(GLYPHMILL_ROM_PLACES_CHECKOUT "${PROJECT_SOURCE_DIR}")
if(GLYPHMILL_DEB)
  set(GLYPHMILL_ROM_PLACES_CHECKOUT "")
endif()

# `template` with the environment's values and the checkout put in; empty
# when a variable it needs is unset or the place is not absolute.
function(_glyphmill_rom_place template checkout result)
  set(_place "${template}")
  string(REPLACE "@CHECKOUT@" "${checkout}" _place "${_place}")
  if(template MATCHES "@CHECKOUT@" AND NOT checkout)
    set(_place "")
  endif()
  while(_place MATCHES "\\$\\{([A-Za-z_][A-Za-z0-9_]*):-([^}]*)\\}")
    set(_whole "${CMAKE_MATCH_0}")
    set(_value "$ENV{${CMAKE_MATCH_1}}")
    if(NOT _value MATCHES "^/")
      set(_value "${CMAKE_MATCH_2}")
    endif()
    string(REPLACE "${_whole}" "${_value}" _place "${_place}")
  endwhile()
  while(_place MATCHES "\\$([A-Za-z_][A-Za-z0-9_]*)")
    set(_whole "${CMAKE_MATCH_0}")
    set(_value "$ENV{${CMAKE_MATCH_1}}")
    if(NOT _value)
      set(_place "")
      break()
    endif()
    string(REPLACE "${_whole}" "${_value}" _place "${_place}")
  endwhile()
  if(NOT _place MATCHES "^/")
    set(_place "")
  endif()
  set(${result} "${_place}" PARENT_SCOPE)
endfunction()

set(_charset_places "")
foreach(_template IN LISTS _charset_templates)
  # GLYPHMILL_CHARGEN is the build's setting as well as the environment's,
  # and is looked at first (below).
  if(_template STREQUAL "$GLYPHMILL_CHARGEN")
    continue()
  endif()
  _glyphmill_rom_place("${_template}" "${PROJECT_SOURCE_DIR}" _place)
  if(_place)
    list(APPEND _charset_places "${_place}")
  endif()
endforeach()

# The same list for the programs that read the ROM at start.
set(_rom_place_lines "")
foreach(_template IN LISTS _charset_templates)
  string(REPLACE "@CHECKOUT@" "${GLYPHMILL_ROM_PLACES_CHECKOUT}" _line "${_template}")
  if(_template MATCHES "@CHECKOUT@" AND NOT GLYPHMILL_ROM_PLACES_CHECKOUT)
    continue()
  endif()
  string(REPLACE "\\" "\\\\" _line "${_line}")
  string(REPLACE "\"" "\\\"" _line "${_line}")
  string(APPEND _rom_place_lines "      \"${_line}\",\n")
endforeach()
set(GLYPHMILL_ROM_PLACES_SOURCE "${PROJECT_BINARY_DIR}/generated/CharacterRomPlaces.cpp")
configure_file("${CMAKE_CURRENT_LIST_DIR}/CharacterRomPlaces.cpp.in"
               "${GLYPHMILL_ROM_PLACES_SOURCE}" @ONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             "${CMAKE_CURRENT_LIST_DIR}/CharacterRomPlaces.txt")

function(_glyphmill_rom_fits path result)
  set(${result} FALSE PARENT_SCOPE)
  if(NOT EXISTS "${path}" OR IS_DIRECTORY "${path}")
    return()
  endif()
  file(SIZE "${path}" _size)
  if(NOT _size EQUAL 4096)
    message(STATUS "Character ROM ${path}: ${_size} bytes, expected 4096; skipped")
    return()
  endif()
  file(SHA1 "${path}" _sum)
  if(NOT _sum STREQUAL _charset_sha1)
    message(STATUS "Character ROM ${path}: SHA-1 ${_sum} is not the standard ROM; skipped")
    return()
  endif()
  set(${result} TRUE PARENT_SCOPE)
endfunction()

set(_charset_file "")
if(GLYPHMILL_CHARGEN)
  _glyphmill_rom_fits("${GLYPHMILL_CHARGEN}" _ok)
  if(_ok)
    set(_charset_file "${GLYPHMILL_CHARGEN}")
  elseif(NOT EXISTS "${GLYPHMILL_CHARGEN}")
    message(WARNING "GLYPHMILL_CHARGEN names ${GLYPHMILL_CHARGEN}, which does not exist; "
                    "looking in the usual places instead")
  else()
    message(WARNING "GLYPHMILL_CHARGEN names ${GLYPHMILL_CHARGEN}, which is not the standard "
                    "character ROM (see above); looking in the usual places instead")
  endif()
endif()
if(NOT _charset_file)
  foreach(_place IN LISTS _charset_places)
    _glyphmill_rom_fits("${_place}" _ok)
    if(_ok)
      set(_charset_file "${_place}")
      break()
    endif()
  endforeach()
endif()

if(NOT _charset_file)
  list(JOIN _charset_places "\n  " _looked)
  message(FATAL_ERROR
    "No usable C64 character ROM found (4096 bytes, SHA-1 ${_charset_sha1}, "
    "the standard characters.901225-01.bin).\n"
    "Looked at GLYPHMILL_CHARGEN='${GLYPHMILL_CHARGEN}' and then:\n  ${_looked}\n"
    "Give the ROM to the build (see \"The character ROM\" in README.md):\n"
    "  make run GLYPHMILL_CHARGEN=/path/to/chargen-901225-01.bin\n"
    "  cp /path/to/chargen-901225-01.bin data/characters.901225-01.bin")
endif()
message(STATUS "Character ROM: ${_charset_file}")
set(GLYPHMILL_CHARSET_FILE "${_charset_file}")

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_charset_file}")
file(READ "${_charset_file}" _charset_hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," GLYPHMILL_CHARSET_BYTES "${_charset_hex}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n    " GLYPHMILL_CHARSET_BYTES "${GLYPHMILL_CHARSET_BYTES}")
set(GLYPHMILL_CHARSET_SOURCE "${PROJECT_BINARY_DIR}/generated/C64charset.cpp")
configure_file("${PROJECT_SOURCE_DIR}/cmake/C64charset.cpp.in" "${GLYPHMILL_CHARSET_SOURCE}" @ONLY)
