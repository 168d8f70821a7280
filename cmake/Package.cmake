# `make deb`: the Debian package glyphmill, made by CPack from the install
# rules. Its dependencies are those of the shared libraries the programs
# link (dpkg-shlibdeps) and Qt's window system plugins, which they open at
# run time. What only some inputs need is recommended: the program works
# without it and names the package when such a file comes (Qt's further
# image plugins with libtiff, libheif for HEIC and AVIF photos, the FFmpeg
# libraries for videos).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME glyphmill)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The Glyphmill developers <glyphmill@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "turn pictures into Commodore 64 PETSCII screens")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Glyphmill converts a picture (BMP, JPEG, GIF, PNG, WebP, HEIC, an animated
GIF or a video) into a Commodore 64 text screen: 40 x 25 characters of the
C64 character set in the 16 C64 colours. It saves C64 programs, D64 disk
images, Petmate workspaces, SEQ files, assembler sources and pictures, in a
window or with glyphmill-cli.
.
The C64 character ROM is not included; README.Debian says where to put it.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "qt6-image-formats-plugins, libtiff6, ${GLYPHMILL_OPTIONAL_PACKAGES}")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
