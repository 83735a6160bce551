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
#
# The server package, zirko-server_<version>_<arch>.deb, comes from the same
# CPack run (component "server", left out of a plain `cmake --install`):
#
#   bin/zirko-site                           the site builder
#   libexec/zirko-server/build               the service's command: builds the site as the service's user
#   libexec/zirko-server/setup, address      nginx's listen line and the client settings from the address
#   lib/systemd/system/zirko-server.{service,timer}   the build, daily
#   share/zirko-server/streams/              the demo streams, made with ffmpeg at build time
#   share/zirko-server/demo/                 the demo's sources and pages the site description builds from
#   share/doc/zirko-server/                  copyright
#   /etc/zirko-server/site.ini               the site description (conffile)
#   /etc/nginx/sites-available/zirko-server  the nginx site (conffile)
# Its install script makes the user zirko-server, the site folder
# /var/lib/zirko-server, /etc/zirko-server/nginx-listen.conf and the client
# settings /etc/xdg/zirko/zirko.conf.d/zirko-server.conf (dist/server/debian/).

include(GNUInstallDirs)
# Everything installed without a component is the program's own package.
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME zirko)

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

# The server: the site builder, its service and timer, the nginx site and the
# site description with the demo's sources, pages and streams.
set(ZIRKO_SERVER_SOURCE ${ZIRKO_DIST_SOURCE}/server)
set(ZIRKO_SERVER_STREAMS ${PROJECT_BINARY_DIR}/server/streams)
find_program(ZIRKO_FFMPEG ffmpeg)
if(ZIRKO_FFMPEG)
  set(ZIRKO_SERVER_PACKAGE ON)
  add_custom_command(OUTPUT ${ZIRKO_SERVER_STREAMS}/.made
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${ZIRKO_SERVER_STREAMS}
    COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/make-demo-media.sh ${ZIRKO_SERVER_STREAMS}
    COMMAND ${CMAKE_COMMAND} -E touch ${ZIRKO_SERVER_STREAMS}/.made
    DEPENDS ${PROJECT_SOURCE_DIR}/scripts/make-demo-media.sh
    COMMENT "Making the demo streams for the server package" VERBATIM)
  add_custom_target(zirko_server_streams ALL DEPENDS ${ZIRKO_SERVER_STREAMS}/.made)
  # What the packages hold is made with zirko_dist, which the package check builds.
  add_dependencies(zirko_dist zirko_server_streams)
  set(_server EXCLUDE_FROM_ALL COMPONENT server)
  if(TARGET zirko-site)
    add_dependencies(zirko_dist zirko-site)
    install(TARGETS zirko-site RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} ${_server})
  endif()
  install(PROGRAMS ${ZIRKO_SERVER_SOURCE}/build ${ZIRKO_SERVER_SOURCE}/setup ${ZIRKO_SERVER_SOURCE}/address
          DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/zirko-server ${_server})
  install(FILES ${ZIRKO_SERVER_SOURCE}/zirko-server.service ${ZIRKO_SERVER_SOURCE}/zirko-server.timer
          DESTINATION lib/systemd/system ${_server})
  install(DIRECTORY ${ZIRKO_SERVER_STREAMS}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/zirko-server/streams
          ${_server} PATTERN .made EXCLUDE)
  # The configuration file is the builder's own.
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/demo/sources ${PROJECT_SOURCE_DIR}/demo/site
          DESTINATION ${CMAKE_INSTALL_DATADIR}/zirko-server/demo ${_server} PATTERN cfg_net.ini EXCLUDE)
  install(FILES ${ZIRKO_DIST_SOURCE}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zirko-server ${_server})
  install(FILES ${ZIRKO_SERVER_SOURCE}/site.ini DESTINATION /etc/zirko-server ${_server})
  install(FILES ${ZIRKO_SERVER_SOURCE}/nginx-site.conf DESTINATION /etc/nginx/sites-available
          RENAME zirko-server ${_server})
else()
  message(WARNING "ffmpeg not found: the server package (its demo streams) is not made")
endif()

# The Debian packages (cpack -G DEB), always for /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zirko)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "ZIRKO! developers <developers@zirko.example>")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL zirko)
if(ZIRKO_SERVER_PACKAGE)
  list(APPEND CPACK_COMPONENTS_ALL server)
endif()
set(CPACK_DEBIAN_ZIRKO_PACKAGE_NAME zirko)
set(CPACK_DEBIAN_SERVER_PACKAGE_NAME zirko-server)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.zirko.example/)
# The first line is the summary.
set(CPACK_DEBIAN_ZIRKO_DESCRIPTION "internet radio, TV and webcam player
ZIRKO! plays internet radio stations, TV channels and webcams in a small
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

# The server package's own fields (a field it does not set is the program's).
set(CPACK_DEBIAN_SERVER_DESCRIPTION "site and web server for ZIRKO! clients
The ZIRKO! server builds the site ZIRKO! reads (its configuration file, the
radio, TV and webcam lists and the channel pages) from a site description,
/etc/zirko-server/site.ini, rebuilds it daily with a systemd timer and serves
it with nginx on 127.0.0.1:47090. Out of the box the site offers the demo's
channels and streams; public playlists and station lists can be added. With
the zirko package installed too, ZIRKO! starts against this server.")
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "nginx, adduser, ${_curl_package} (>= 7.87.0)")
set(CPACK_DEBIAN_SERVER_PACKAGE_RECOMMENDS "")
set(CPACK_DEBIAN_SERVER_PACKAGE_SUGGESTS "zirko")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
    "${ZIRKO_SERVER_SOURCE}/debian/postinst;${ZIRKO_SERVER_SOURCE}/debian/prerm;${ZIRKO_SERVER_SOURCE}/debian/postrm;${ZIRKO_SERVER_SOURCE}/debian/conffiles")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
