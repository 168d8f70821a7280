# What `cmake --install` (and `make install`) puts in place: both programs
# and their picture readers,
# the desktop entry, icon and AppStream metadata of the window program, and
# both manual pages. A Debian package's build (GLYPHMILL_DEB) compresses the
# manual pages and adds the package's documents.
include(GNUInstallDirs)
install(TARGETS glyphmill glyphmill-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# QtGui's picture readers, which both programs open when a picture needs
# them, in a folder of the program's own.
install(TARGETS glyphmill-qt-readers LIBRARY DESTINATION ${GLYPHMILL_QT_READERS_INSTALL_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/glyphmill.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/io.github.glyphmill.glyphmill.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${GLYPHMILL_ICON_DIR}/glyphmill.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size ${GLYPHMILL_ICON_SIZES})
  install(FILES ${GLYPHMILL_ICON_DIR}/glyphmill-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME glyphmill.png)
endforeach()

set(_man_pages ${PROJECT_SOURCE_DIR}/packaging/glyphmill.1)
if(GLYPHMILL_MAN_PAGE)
  list(APPEND _man_pages ${GLYPHMILL_MAN_PAGE})
endif()
if(GLYPHMILL_DEB)
  # Debian's policy: manual pages and the changelog compressed with gzip -9n.
  set(_packed_dir ${PROJECT_BINARY_DIR}/packed)
  set(_packed)
  foreach(file IN LISTS _man_pages ITEMS ${PROJECT_SOURCE_DIR}/packaging/changelog)
    get_filename_component(_name ${file} NAME)
    add_custom_command(OUTPUT ${_packed_dir}/${_name}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${_packed_dir}
      COMMAND sh -c "gzip -9nc \"$0\" > \"$1\"" ${file} ${_packed_dir}/${_name}.gz
      DEPENDS ${file}
      COMMENT "Compressing ${_name}"
      VERBATIM)
    list(APPEND _packed ${_packed_dir}/${_name}.gz)
  endforeach()
  add_custom_target(glyphmill-packed ALL DEPENDS ${_packed})
  foreach(page IN LISTS _man_pages)
    get_filename_component(_name ${page} NAME)
    install(FILES ${_packed_dir}/${_name}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
  install(FILES ${_packed_dir}/changelog.gz ${PROJECT_SOURCE_DIR}/packaging/copyright
                ${PROJECT_SOURCE_DIR}/packaging/README.Debian
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/glyphmill)
  include(${PROJECT_SOURCE_DIR}/cmake/Package.cmake)
else()
  install(FILES ${_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
