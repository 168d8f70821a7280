# What `cmake --install` (and `make install`) puts in place: both programs,
# the desktop entry and icon of the window program, and glyphmill-cli's
# manual page.
include(GNUInstallDirs)
install(TARGETS glyphmill glyphmill-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/glyphmill.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${GLYPHMILL_ICON_DIR}/glyphmill.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size ${GLYPHMILL_ICON_SIZES})
  install(FILES ${GLYPHMILL_ICON_DIR}/glyphmill-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME glyphmill.png)
endforeach()
if(GLYPHMILL_MAN_PAGE)
  install(FILES ${GLYPHMILL_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
