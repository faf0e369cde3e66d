# Installation and the Debian package, from one set of rules:
#   bin/Vornex7                                      the program
#   share/applications/vornex7.desktop               its desktop entry
#   share/icons/hicolor/scalable/apps/vornex7.svg    its icon, and PNG sizes
# An installed program keeps its files in each user's own folders; it knows it
# is installed by its desktop entry in ../share/applications beside its bin
# folder (platform/AppFolders.h), so bin and share stay siblings.
include(GNUInstallDirs)

set(VX_DESKTOP_DIR ${CMAKE_CURRENT_LIST_DIR}/desktop)
install(TARGETS Vornex7 RUNTIME DESTINATION bin)
install(FILES ${VX_DESKTOP_DIR}/vornex7.desktop DESTINATION share/applications)
install(FILES ${VX_DESKTOP_DIR}/vornex7.svg DESTINATION share/icons/hicolor/scalable/apps)
foreach(size 16 32 48 64 128 256)
  install(FILES ${VX_DESKTOP_DIR}/vornex7-${size}.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME vornex7.png)
endforeach()

# The package: `cpack` in the build folder writes vornex7_<version>_<arch>.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vornex7)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Vornex7")
set(CPACK_PACKAGE_CONTACT "Vornex7 developers <developers@vornex7.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "web browser for viewing scanned drawings")
set(CPACK_PACKAGE_DESCRIPTION
    "A desktop web browser with a scan mode: it shows scanned drawings, writes comments \
into them, captures pages to PDF and keeps the user's drawings, PDF files and memos in \
cloud storage.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the program links come from dpkg-shlibdeps; these it needs at run
# time without linking them: the platform plug-ins of the window system, the
# engine's resources and locales, a font with Korean letters, and the desktop's
# opener for captured PDF files.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, libqt6webengine6-data, qt6-translations-l10n, fonts-noto-cjk | fonts-nanum, xdg-utils")
include(CPack)
