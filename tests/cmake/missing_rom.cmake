# Configures the character ROM lookup in an empty project folder with a wrong
# ROM given: it must stop and name every place it looked.
cmake_minimum_required(VERSION 3.25)
set(PROJECT_SOURCE_DIR "${WORK_DIR}/src")
set(PROJECT_BINARY_DIR "${WORK_DIR}/build")
file(MAKE_DIRECTORY "${PROJECT_SOURCE_DIR}")
file(WRITE "${WORK_DIR}/short.bin" "not a ROM")
set(GLYPHMILL_CHARGEN "${WORK_DIR}/short.bin")
set(ENV{HOME} "${WORK_DIR}/home")
unset(ENV{XDG_DATA_HOME})
include("${CMAKE_CURRENT_LIST_DIR}/../../cmake/Charset.cmake")
