# Installs the build into a fresh prefix, below DESTDIR as packagers do, and
# checks what a user then has: both programs that run from there (with the
# picture readers they open beside them), the desktop entry (valid by
# desktop-file-validate), the icons and the manual page.
# cmake -DBUILD_DIR=... -DWORK_DIR=... -DSAMPLE=... -DGIF=... -P install_check.cmake
file(REMOVE_RECURSE ${WORK_DIR})
set(ENV{DESTDIR} ${WORK_DIR}/stage)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix /opt/glyphmill
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
set(root ${WORK_DIR}/stage/opt/glyphmill)
foreach(file bin/glyphmill bin/glyphmill-cli share/applications/glyphmill.desktop
        share/icons/hicolor/scalable/apps/glyphmill.svg
        share/icons/hicolor/48x48/apps/glyphmill.png
        share/icons/hicolor/256x256/apps/glyphmill.png share/man/man1/glyphmill-cli.1)
  if(NOT EXISTS ${root}/${file})
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

execute_process(COMMAND ${root}/bin/glyphmill-cli --version OUTPUT_VARIABLE version
                RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT version MATCHES "^glyphmill-cli [0-9]+\\.[0-9]+")
  message(FATAL_ERROR "the installed glyphmill-cli says '${version}' (${status})")
endif()
execute_process(COMMAND ${root}/bin/glyphmill-cli ${SAMPLE} --prg ${WORK_DIR}/sample.prg
                RESULT_VARIABLE status)
file(SIZE ${WORK_DIR}/sample.prg size)
if(NOT status EQUAL 0 OR NOT size EQUAL 2026)
  message(FATAL_ERROR "the installed glyphmill-cli did not convert the sample (${status})")
endif()
# A GIF needs QtGui's readers: the installed ones, not those of the build.
file(GLOB readers ${root}/lib*/glyphmill/glyphmill-qt-readers.so ${root}/lib/*/glyphmill/glyphmill-qt-readers.so)
if(NOT readers)
  message(FATAL_ERROR "not installed: the picture readers glyphmill-qt-readers.so")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_DEBUG=files
                        ${root}/bin/glyphmill-cli ${GIF} --prg ${WORK_DIR}/gif.prg
                RESULT_VARIABLE status ERROR_VARIABLE loaded OUTPUT_QUIET)
string(FIND "${loaded}" "file=${root}/bin/../" installed)
if(NOT status EQUAL 0 OR installed EQUAL -1 OR NOT loaded MATCHES "glyphmill-qt-readers.so")
  message(FATAL_ERROR "the installed glyphmill-cli did not read a GIF with its own readers (${status})")
endif()

file(READ ${root}/share/man/man1/glyphmill-cli.1 man)
if(NOT man MATCHES "\\.TH GLYPHMILL-CLI \"1\"" OR NOT man MATCHES "out\\\\-dir")
  message(FATAL_ERROR "the manual page lacks its title or the options")
endif()
# The sections a reader looks for, in the usual order, and no list of the
# one argument inside the description.
if(NOT man MATCHES "\n\\.SH OPTIONS\n.*\n\\.SH \"EXIT STATUS\"\n.*\n\\.SH ENVIRONMENT\n.*GLYPHMILL_CHARGEN.*\n\\.SH FILES\n.*characters\\.901225.*\n\\.SH EXAMPLES\n.*\n\\.SH \"SEE ALSO\"\n"
   OR man MATCHES "Positionals")
  message(FATAL_ERROR "the manual page lacks a section, or has them out of order")
endif()
find_program(VALIDATE desktop-file-validate REQUIRED)
execute_process(COMMAND ${VALIDATE} ${root}/share/applications/glyphmill.desktop
                RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(NOT status EQUAL 0 OR said)
  message(FATAL_ERROR "desktop-file-validate: ${said}")
endif()
file(READ ${root}/share/icons/hicolor/scalable/apps/glyphmill.svg svg)
if(NOT svg MATCHES "^<svg " OR NOT svg MATCHES "viewBox=\"0 0 10 10\"")
  message(FATAL_ERROR "the scalable icon is not the 10 x 10 picture")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
message(STATUS "installed and checked")
