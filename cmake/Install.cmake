# Installation in the FHS layout and the Debian package.
#
#   bin/zirko                            launcher: prepares $XDG_DATA_HOME/zirko and starts the program there
#   libexec/zirko/zirko                  the program
#   libexec/zirko/zirko_webengine.so     the web engine module, loaded by the program from beside itself
#   share/applications/zirko.desktop     menu entry
#   share/metainfo/<id>.metainfo.xml     AppStream description
#   share/icons/hicolor/*/apps/zirko.*   icon: SVG and PNGs made from it at build time
#   share/man/man1/zirko.1.gz            manual page
#   share/doc/zirko/                     copyright, an example settings file
#
#   cmake --install build --prefix ~/.local     (or /usr/local)
#   cd build && cpack -G DEB                    zirko_<version>_<arch>.deb for /usr

include(GNUInstallDirs)

set(ZIRKO_DIST_SOURCE ${PROJECT_SOURCE_DIR}/dist)
set(ZIRKO_DIST_BINARY ${PROJECT_BINARY_DIR}/dist)
set(ZIRKO_METAINFO example.zirko.Zirko.metainfo.xml)
set(ZIRKO_ICON_SIZES 16 22 24 32 48 64 128 256)

# The launcher finds the program relative to itself, so the installed tree can be moved.
file(RELATIVE_PATH ZIRKO_LAUNCHER_TO_PROGRAM /${CMAKE_INSTALL_BINDIR} /${CMAKE_INSTALL_LIBEXECDIR}/zirko/zirko)
configure_file(${ZIRKO_DIST_SOURCE}/zirko.in ${ZIRKO_DIST_BINARY}/zirko @ONLY)

find_program(ZIRKO_RSVG_CONVERT rsvg-convert)
find_program(ZIRKO_GZIP gzip REQUIRED)
set(_dist_outputs ${ZIRKO_DIST_BINARY}/zirko.1.gz)
add_custom_command(OUTPUT ${ZIRKO_DIST_BINARY}/zirko.1.gz
  COMMAND ${ZIRKO_GZIP} -9 -n -c ${ZIRKO_DIST_SOURCE}/zirko.1 > ${ZIRKO_DIST_BINARY}/zirko.1.gz
  DEPENDS ${ZIRKO_DIST_SOURCE}/zirko.1 VERBATIM)
if(ZIRKO_RSVG_CONVERT)
  foreach(_size ${ZIRKO_ICON_SIZES})
    set(_png ${ZIRKO_DIST_BINARY}/icons/${_size}x${_size}/zirko.png)
    add_custom_command(OUTPUT ${_png}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${ZIRKO_DIST_BINARY}/icons/${_size}x${_size}
      COMMAND ${ZIRKO_RSVG_CONVERT} -w ${_size} -h ${_size} -o ${_png} ${ZIRKO_DIST_SOURCE}/zirko.svg
      DEPENDS ${ZIRKO_DIST_SOURCE}/zirko.svg VERBATIM)
    list(APPEND _dist_outputs ${_png})
    install(FILES ${_png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${_size}x${_size}/apps)
  endforeach()
else()
  message(WARNING "rsvg-convert (Debian: librsvg2-bin) not found: only the SVG icon is installed")
endif()
# Built with everything, so an install finds them.
add_custom_target(zirko_dist ALL DEPENDS ${_dist_outputs})

install(TARGETS zirko RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/zirko)
install(TARGETS zirko_webengine LIBRARY DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/zirko)
install(PROGRAMS ${ZIRKO_DIST_BINARY}/zirko DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${ZIRKO_DIST_SOURCE}/zirko.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${ZIRKO_DIST_SOURCE}/${ZIRKO_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${ZIRKO_DIST_SOURCE}/zirko.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${ZIRKO_DIST_BINARY}/zirko.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${ZIRKO_DIST_SOURCE}/copyright ${ZIRKO_DIST_SOURCE}/zirko.conf.example
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package (cpack -G DEB), always for /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zirko)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "ZIRKO! developers <developers@zirko.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "internet radio, TV and webcam player")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.zirko.example/)
# The summary above is the first line of the description; this is the rest.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "ZIRKO! plays internet radio stations, TV channels and webcams in a small
borderless window. Channels are picked from lists the program downloads;
web panels show channel information pages and a portal. It hides to the
system tray, offers MPRIS to media keys and sound applets, and writes what
is on air to a file for instant-messenger status plug-ins.")
# Dependencies from the libraries the program and the web engine module link
# (the web engine's helper process comes with its library's).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libmpv, libcurl and the PulseAudio client are loaded at run time, so the
# libraries the program links do not name them: the packages that hold their
# run-time names (libmpv.so.2, libcurl.so.4, libpulse.so.0).
string(REGEX REPLACE "^lib(.*)\\.so\\.([0-9]+)$" "lib\\1\\2" _curl_package "${ZIRKO_LIBCURL_SONAME}")
string(REGEX REPLACE "^lib(.*)\\.so\\.([0-9]+)$" "lib\\1\\2" _pulse_package "${ZIRKO_LIBPULSE_SONAME}")
# libcurl from 7.87.0 on: the downloads set CURLOPT_QUICK_EXIT (7.87.0),
# CURLOPT_PROTOCOLS_STR and CURLOPT_REDIR_PROTOCOLS_STR (7.85.0),
# CURLOPT_PREREQFUNCTION (7.80.0) and call curl_multi_wakeup (7.68.0); an older
# one fails every download rather than run one under fewer rules.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libmpv${ZIRKO_LIBMPV_MAJOR}, ${_curl_package} (>= 7.87.0), ${_pulse_package}")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-comic-neue, qt6-wayland")
include(CPack)
