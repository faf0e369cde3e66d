# Installation and the Debian package, from one set of rules:
#   bin/Vornex7                                      the program
#   share/applications/vornex7.desktop               its desktop entry
#   share/icons/hicolor/scalable/apps/vornex7.svg    its icon, and PNG sizes
#   share/metainfo/<id>.metainfo.xml                 what software centres list
#   share/doc/vornex7/copyright, changelog.gz        the licence and the releases
#   share/lintian/overrides/vornex7                  the one tag Debian's checker may skip
# An installed program keeps its files in each user's own folders; it knows it
# is installed by its desktop entry in ../share/applications beside its bin
# folder (platform/AppFolders.h), so bin and share stay siblings.
include(GNUInstallDirs)

set(VX_DESKTOP_DIR ${CMAKE_CURRENT_LIST_DIR}/desktop)
set(VX_PACKAGE_DIR ${CMAKE_CURRENT_LIST_DIR}/package)
set(VX_PACKAGE_FILES ${CMAKE_BINARY_DIR}/package-files)
install(TARGETS Vornex7 RUNTIME DESTINATION bin)
install(FILES ${VX_DESKTOP_DIR}/vornex7.desktop DESTINATION share/applications)
install(FILES ${VX_DESKTOP_DIR}/vornex7.svg DESTINATION share/icons/hicolor/scalable/apps)
foreach(size 16 32 48 64 128 256)
  install(FILES ${VX_DESKTOP_DIR}/vornex7-${size}.png
          DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME vornex7.png)
endforeach()

# The release is the latest entry of app/package/changelog: its version must be
# the project's, and its date is the release date in the AppStream metadata.
configure_file(${VX_PACKAGE_DIR}/changelog ${VX_PACKAGE_FILES}/changelog COPYONLY)
file(STRINGS ${VX_PACKAGE_FILES}/changelog _vx_changelog)
list(GET _vx_changelog 0 _vx_line)
if(NOT _vx_line MATCHES "^vornex7 \\(([^)]+)\\) ")
  message(FATAL_ERROR "app/package/changelog: the first line is no entry: ${_vx_line}")
elseif(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "app/package/changelog: the latest entry is ${CMAKE_MATCH_1} but the "
                      "project is ${PROJECT_VERSION}; add an entry for this version")
endif()
set(VX_RELEASE_DATE "")
foreach(_vx_line ${_vx_changelog})
  if(_vx_line MATCHES "^ -- .+>  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    set(_vx_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    set(_vx_day ${CMAKE_MATCH_1})
    set(_vx_year ${CMAKE_MATCH_3})
    list(FIND _vx_months ${CMAKE_MATCH_2} _vx_month)
    math(EXPR _vx_month "${_vx_month} + 1")
    if(_vx_month GREATER 0)
      string(LENGTH "${_vx_day}" _vx_len)
      if(_vx_len EQUAL 1)
        set(_vx_day 0${_vx_day})
      endif()
      if(_vx_month LESS 10)
        set(_vx_month 0${_vx_month})
      endif()
      set(VX_RELEASE_DATE ${_vx_year}-${_vx_month}-${_vx_day})
    endif()
    break()
  endif()
endforeach()
if(NOT VX_RELEASE_DATE)
  message(FATAL_ERROR "app/package/changelog: the latest entry has no trailer with a date")
endif()
# Debian wants the changelog compressed at the highest level, without a time stamp.
execute_process(COMMAND gzip -9nc ${VX_PACKAGE_FILES}/changelog
                OUTPUT_FILE ${VX_PACKAGE_FILES}/changelog.gz RESULT_VARIABLE _vx_gzip)
if(NOT _vx_gzip EQUAL 0)
  message(FATAL_ERROR "gzip of the changelog failed: ${_vx_gzip}")
endif()
install(FILES ${VX_PACKAGE_DIR}/copyright ${VX_PACKAGE_FILES}/changelog.gz
        DESTINATION share/doc/vornex7)
install(FILES ${VX_PACKAGE_DIR}/lintian-overrides DESTINATION share/lintian/overrides
        RENAME vornex7)

# The AppStream metadata: its identifier follows the contact's domain; the
# launchable is the desktop entry above, whose name the program relies on.
set(VX_APPSTREAM_ID invalid.vornex7.Vornex7)
configure_file(${VX_DESKTOP_DIR}/vornex7.metainfo.xml.in
               ${VX_PACKAGE_FILES}/${VX_APPSTREAM_ID}.metainfo.xml @ONLY)
install(FILES ${VX_PACKAGE_FILES}/${VX_APPSTREAM_ID}.metainfo.xml DESTINATION share/metainfo)

# The package: `cpack` in the build folder writes vornex7_<version>_<arch>.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vornex7)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Vornex7")
set(CPACK_PACKAGE_CONTACT "Vornex7 developers <developers@vornex7.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "web browser for viewing scanned drawings")
# Lines of the extended description stay under 80 columns; CPack indents them.
set(CPACK_PACKAGE_DESCRIPTION
    "A desktop web browser with a scan mode: it shows scanned drawings, writes
comments into them, captures pages to PDF and keeps the user's drawings, PDF
files and memos in cloud storage.

Each user's settings, downloads, cache and log are kept in that user's own
folders, readable by that user only.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the program links come from dpkg-shlibdeps; these it needs at run
# time without linking them: the platform plug-ins of the window system, the
# engine's resources and locales, a font with Korean letters, the desktop's
# opener for captured PDF files, and libcurl, which the program opens on its
# first transfer (cloud/CurlOnDemand.cpp).
# The program refuses an engine of another major.minor release than the one it
# was built with (engine/GlobalCEFApp.cpp), so the engine is bound to that release:
# ">= 6.4, << 6.5~" for a 6.4 build (the tilde keeps 6.5's pre-releases out).
set(_vx_engine ${Qt6WebEngineCore_VERSION_MAJOR}.${Qt6WebEngineCore_VERSION_MINOR})
if(NOT _vx_engine MATCHES "^[0-9]+\\.[0-9]+$")
  message(FATAL_ERROR "the Qt WebEngine version is unknown: '${Qt6WebEngineCore_VERSION}'")
endif()
math(EXPR _vx_engine_next "${Qt6WebEngineCore_VERSION_MINOR} + 1")
set(_vx_engine_next ${Qt6WebEngineCore_VERSION_MAJOR}.${_vx_engine_next})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6webenginecore6 (>= ${_vx_engine}), libqt6webenginecore6 (<< ${_vx_engine_next}~), \
qt6-qpa-plugins, libqt6webengine6-data, qt6-translations-l10n, fonts-noto-cjk | fonts-nanum, \
xdg-utils, libcurl4")
include(CPack)
