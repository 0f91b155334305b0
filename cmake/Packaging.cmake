# The desktop entry, the icon, the man page, and the Debian package CPack makes of the
# install (make package).

install(FILES ${PROJECT_SOURCE_DIR}/packaging/dplane.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/dplane.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps)
install(FILES ${PROJECT_SOURCE_DIR}/doc/dplane.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dplane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "dplane <dplane@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Stability regions of linear control systems by D-partition, and their modelling")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# The run-time libraries the program links; SDL 2, which it opens only for a
# window (so no tool that reads the links can find it); and the fonts it
# opens by path: the console fonts of its text screens and the DejaVu faces
# of its graphics. The C++ runtime is linked in (app/CMakeLists.txt).
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6, libsdl2-2.0-0, libfreetype6, libpng16-16, zlib1g, libtinfo6, console-setup-linux, fonts-dejavu-core")
include(CPack)
